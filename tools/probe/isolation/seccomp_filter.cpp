// SPDX-License-Identifier: Apache-2.0
#include <fcntl.h>
#include <sched.h>
#include <seccomp.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "isolation/worker_limits.h"

namespace probe {
namespace {

// The descriptor a worker talks to the audit on (worker_pool.cpp).
constexpr int kWorkerSocket = 3;

// What demuxing a descriptor, the library's call and the reply need: reads
// and seeks of descriptors already open, memory, threads of this process,
// clocks and the process's own signals.  Nothing here takes a name.
const int kAllowed[] = {
    SCMP_SYS(read), SCMP_SYS(pread64), SCMP_SYS(readv), SCMP_SYS(preadv), SCMP_SYS(write), SCMP_SYS(writev),
    SCMP_SYS(lseek), SCMP_SYS(close), SCMP_SYS(fstat), SCMP_SYS(dup), SCMP_SYS(dup3),
    // Memory.
    SCMP_SYS(brk), SCMP_SYS(mmap), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(mprotect), SCMP_SYS(madvise),
    // Threads of this process (clone below) and their waits.
    SCMP_SYS(futex), SCMP_SYS(set_robust_list), SCMP_SYS(get_robust_list), SCMP_SYS(rseq), SCMP_SYS(set_tid_address),
    SCMP_SYS(sched_yield), SCMP_SYS(sched_getaffinity), SCMP_SYS(gettid), SCMP_SYS(getpid), SCMP_SYS(getppid),
    SCMP_SYS(arch_prctl), SCMP_SYS(membarrier),
    // Clocks.
    SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres), SCMP_SYS(gettimeofday), SCMP_SYS(time),
    SCMP_SYS(clock_nanosleep), SCMP_SYS(nanosleep),
    // Signal actions, masks and returns; sending is below.
    SCMP_SYS(rt_sigaction), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn), SCMP_SYS(sigaltstack),
    SCMP_SYS(restart_syscall),
    // Limits read, not raised; randomness; the end.
    SCMP_SYS(getrlimit), SCMP_SYS(getrandom), SCMP_SYS(getuid), SCMP_SYS(geteuid), SCMP_SYS(getgid),
    SCMP_SYS(getegid), SCMP_SYS(exit), SCMP_SYS(exit_group),
};

// fcntl's commands on a descriptor's own flags; not F_SETOWN or F_SETSIG,
// which would have the kernel signal another process (the audit: SIGIO
// ends it) on the worker's behalf.
const int kFcntlCommands[] = {F_GETFD, F_SETFD, F_GETFL, F_SETFL, F_DUPFD, F_DUPFD_CLOEXEC};

// The calls of the worker's socket: the requests and their descriptors in,
// the replies out, on that socket alone.
const int kSocketCalls[] = {SCMP_SYS(recvmsg), SCMP_SYS(recvfrom), SCMP_SYS(sendmsg), SCMP_SYS(sendto)};

// Argument `arg` equal to `value` (SCMP_A0's two-argument form leaves a
// field to the compiler).
scmp_arg_cmp equal(unsigned arg, scmp_datum_t value) {
    scmp_arg_cmp c{};
    c.arg = arg;
    c.op = SCMP_CMP_EQ;
    c.datum_a = value;
    c.datum_b = 0;
    return c;
}

}  // namespace

bool allow_only_demuxing(std::string& problem) {
    // Anything else fails with EPERM: libavformat and the C library take a
    // failed call (iconv's module, the CPU count from /sys) as a feature
    // missing, where a killed worker would cost the file its row.
    scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (!ctx) {
        problem = "seccomp_init failed";
        return false;
    }
    const scmp_datum_t self = static_cast<scmp_datum_t>(getpid());
    // A call in another architecture's numbering (int 0x80) is no slip.
    int rc = seccomp_attr_set(ctx, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS);
    // Every call a worker makes passes the filter: a binary search of the
    // allowed numbers, not a walk down the list.
    if (rc == 0) rc = seccomp_attr_set(ctx, SCMP_FLTATR_CTL_OPTIMIZE, 2);
    for (int call : kAllowed)
        if (rc == 0) rc = seccomp_rule_add(ctx, SCMP_ACT_ALLOW, call, 0);
    for (int command : kFcntlCommands)
        if (rc == 0) rc = seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(fcntl), 1, equal(1, command));
    for (int call : kSocketCalls)
        if (rc == 0) rc = seccomp_rule_add(ctx, SCMP_ACT_ALLOW, call, 1, equal(0, kWorkerSocket));
    // clone makes a thread of this process, never a process; clone3 hides
    // its flags in memory, so it reports itself missing and the C library
    // falls back to clone.
    if (rc == 0)
        rc = seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1,
                              SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD));
    if (rc == 0) rc = seccomp_rule_add(ctx, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0);
    // Signals to itself only (abort(), a sanitizer's report): kill and
    // tgkill of this process, no other.
    if (rc == 0) rc = seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(kill), 1, equal(0, self));
    if (rc == 0) rc = seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1, equal(0, self));
    // Its own limits read (a new limit of null), never set.
    if (rc == 0)
        rc = seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 2, equal(0, 0), equal(2, 0));
    if (rc == 0) rc = seccomp_load(ctx);
    seccomp_release(ctx);
    if (rc != 0) problem = std::string("seccomp: ") + std::strerror(-rc);
    return rc == 0;
}

}  // namespace probe
