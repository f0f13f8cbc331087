// SPDX-License-Identifier: Apache-2.0
#include <sched.h>
#include <seccomp.h>

#include <cerrno>
#include <cstring>

#include "isolation/worker_limits.h"

namespace probe {

bool deny_sockets_and_exec(std::string& problem) {
    scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ALLOW);
    if (!ctx) {
        problem = "seccomp_init failed";
        return false;
    }
    // The worker's own socket is open already: sending and receiving on it
    // stay allowed, making or reaching any other does not.
    const int denied[] = {SCMP_SYS(socket), SCMP_SYS(socketpair), SCMP_SYS(connect), SCMP_SYS(bind),
                          SCMP_SYS(listen), SCMP_SYS(accept),     SCMP_SYS(accept4), SCMP_SYS(execve),
                          SCMP_SYS(execveat), SCMP_SYS(fork),     SCMP_SYS(vfork)};
    int rc = 0;
    for (int call : denied)
        if (rc == 0) rc = seccomp_rule_add(ctx, SCMP_ACT_ERRNO(EACCES), call, 0);
    // clone makes a process unless CLONE_THREAD is set; clone3 hides its
    // flags in memory, so it reports itself missing and the C library falls
    // back to clone.
    if (rc == 0)
        rc = seccomp_rule_add(ctx, SCMP_ACT_ERRNO(EACCES), SCMP_SYS(clone), 1,
                              SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0));
    if (rc == 0) rc = seccomp_rule_add(ctx, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0);
    if (rc == 0) rc = seccomp_load(ctx);
    seccomp_release(ctx);
    if (rc != 0) problem = std::string("seccomp: ") + std::strerror(-rc);
    return rc == 0;
}

}  // namespace probe
