// SPDX-License-Identifier: Apache-2.0
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "isolation/worker_limits.h"

namespace probe {
namespace {

// struct landlock_ruleset_attr as it grew: file-system rights, then TCP
// rights, then scopes (abstract UNIX sockets, signals).  An older kernel
// takes the longer record when the fields it lacks are zero.
struct RulesetAttr {
    uint64_t handled_access_fs = 0;
    uint64_t handled_access_net = 0;
    uint64_t scoped = 0;
};

constexpr unsigned kCreateRulesetVersion = 1u << 0;  // LANDLOCK_CREATE_RULESET_VERSION

int create_ruleset(const RulesetAttr* attr, size_t size, unsigned flags) {
    return static_cast<int>(syscall(SYS_landlock_create_ruleset, attr, size, flags));
}

// Each kind of right is a run of bits from bit 0, one more with each ABI:
// the widest run this kernel takes is every right it knows, so the worker
// is denied those a kernel newer than this code adds as well.
void widest(RulesetAttr& attr, uint64_t RulesetAttr::*field) {
    for (unsigned bits = 64; bits > 0; --bits) {
        attr.*field = bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
        int fd = create_ruleset(&attr, sizeof attr, 0);
        if (fd >= 0) {
            close(fd);
            return;
        }
    }
    attr.*field = 0;
}

}  // namespace

bool deny_file_system(std::string& problem) {
#ifndef SYS_landlock_create_ruleset
    problem = "Landlock: not known to this build's kernel headers";
    return false;
#else
    int abi = create_ruleset(nullptr, 0, kCreateRulesetVersion);
    if (abi < 1) {
        problem = std::string("Landlock: ") + std::strerror(errno);
        return false;
    }
    // No rule is added: every path the ruleset handles is refused, for
    // reading as for writing, and no TCP port is bound or reached, no
    // signal leaves the worker.
    RulesetAttr attr;
    widest(attr, &RulesetAttr::handled_access_fs);
    widest(attr, &RulesetAttr::handled_access_net);
    widest(attr, &RulesetAttr::scoped);
    int fd = create_ruleset(&attr, sizeof attr, 0);
    if (fd < 0) {
        problem = std::string("Landlock: ") + std::strerror(errno);
        return false;
    }
    bool ok = syscall(SYS_landlock_restrict_self, fd, 0) == 0;
    if (!ok) problem = std::string("Landlock: ") + std::strerror(errno);
    close(fd);
    return ok;
#endif
}

}  // namespace probe
