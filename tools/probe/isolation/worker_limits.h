// SPDX-License-Identifier: Apache-2.0
// What a worker may use: address space, descriptors, stack, no core dump,
// no capability, and, where the kernel allows it, no file system (Landlock)
// and no system call beyond those demuxing a descriptor needs (seccomp).
#ifndef SVCP_TOOLS_PROBE_ISOLATION_WORKER_LIMITS_H
#define SVCP_TOOLS_PROBE_ISOLATION_WORKER_LIMITS_H

#include <cstdint>
#include <string>

namespace probe {

// What a worker could set, as it tells the audit when it starts.
struct WorkerLimits {
    bool address_space = false;
    bool capabilities_dropped = false;
    bool landlock = false;
    bool seccomp = false;
    std::string address_space_problem;  // why not, when not
    std::string capabilities_problem;
    std::string landlock_problem;
    std::string seccomp_problem;
};

WorkerLimits limit_worker(uint64_t max_memory);

// The audit process made not dumpable, before it starts a worker: no
// process of its user (a worker least of all) may trace it or read its
// memory, and the workers inherit it.  Not in a build with
// AddressSanitizer, whose leak check traces the process.
void protect_audit();

// The worker's Landlock domain (landlock_ruleset.cpp): every file-system
// right and TCP right the kernel knows is denied, and no signal or
// abstract socket leaves the worker.
bool deny_file_system(std::string& problem);

// The worker's seccomp filter (seccomp_filter.cpp), an allowlist: reads of
// descriptors already open, memory, threads, clocks, its own signals and
// its socket to the audit; every other call fails with EPERM.
bool allow_only_demuxing(std::string& problem);

// "1 GiB", "512 MiB", "1500 B": the words of a memory size.
std::string memory_text(uint64_t bytes);

// "30 s", "0.5 s".
std::string seconds_text(double seconds);

}  // namespace probe

#endif
