// SPDX-License-Identifier: Apache-2.0
#include "isolation/worker_limits.h"

#include <sys/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace probe {
namespace {

// A worker holds its socket, the file it reads and stdio; libavformat opens
// nothing more for a file read through a descriptor.
constexpr rlim_t kMaxDescriptors = 32;

// Deep recursion in a demuxer ends in SIGSEGV on this stack, one file lost.
constexpr rlim_t kMaxStack = 8u << 20;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The hard limit too, so the worker cannot raise it again.
bool lower(int resource, rlim_t most) {
    struct rlimit r {};
    if (getrlimit(resource, &r) != 0) return false;
    if (r.rlim_cur == RLIM_INFINITY || r.rlim_cur > most) r.rlim_cur = most;
    r.rlim_max = r.rlim_cur;
    return setrlimit(resource, &r) == 0;
}

// A root audit's worker would hold CAP_DAC_OVERRIDE, CAP_SYS_PTRACE, ...:
// none is left, in any set.  The bounding set goes first, while
// CAP_SETPCAP is still held (an unprivileged worker has nothing to drop).
bool drop_capabilities(std::string& problem) {
    for (cap_value_t c = 0; c < static_cast<cap_value_t>(cap_max_bits()); ++c)
        if (CAP_IS_SUPPORTED(c)) cap_drop_bound(c);
    cap_reset_ambient();
    cap_t none = cap_init();
    bool ok = none && cap_set_proc(none) == 0;
    if (!ok) problem = std::string("capset: ") + std::strerror(errno);
    if (none) cap_free(none);
    return ok;
}

}  // namespace

void protect_audit() {
    // LeakSanitizer's check at exit traces the process, which one that is
    // not dumpable refuses to a user without CAP_SYS_PTRACE.
    if (!kAddressSanitizer) prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

WorkerLimits limit_worker(uint64_t max_memory) {
    WorkerLimits w;
    lower(RLIMIT_CORE, 0);  // a crash on a hostile file leaves no copy of it
    lower(RLIMIT_NOFILE, kMaxDescriptors);
    lower(RLIMIT_STACK, kMaxStack);
    if (kAddressSanitizer) {
        w.address_space_problem = "AddressSanitizer reserves terabytes of address space";
    } else if (!lower(RLIMIT_AS, static_cast<rlim_t>(max_memory))) {
        w.address_space_problem = std::string("setrlimit: ") + std::strerror(errno);
    } else {
        w.address_space = true;
    }
    // Landlock and seccomp both need it; a worker runs no program anyway.
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    w.capabilities_dropped = drop_capabilities(w.capabilities_problem);
    w.landlock = deny_file_system(w.landlock_problem);
    w.seccomp = allow_only_demuxing(w.seccomp_problem);  // last: it shuts the calls above
    return w;
}

std::string memory_text(uint64_t bytes) {
    static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    unsigned unit = 0;
    while (unit + 1 < sizeof kUnits / sizeof kUnits[0] && bytes >= 1024 && bytes % 1024 == 0) {
        bytes /= 1024;
        ++unit;
    }
    return std::to_string(bytes) + " " + kUnits[unit];
}

std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}

}  // namespace probe
