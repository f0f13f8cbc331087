// SPDX-License-Identifier: Apache-2.0
// What a worker may use: address space, descriptors, stack, no core dump,
// and, where the kernel allows it, no socket, no program and no process.
#ifndef SVCP_TOOLS_PROBE_ISOLATION_WORKER_LIMITS_H
#define SVCP_TOOLS_PROBE_ISOLATION_WORKER_LIMITS_H

#include <cstdint>
#include <string>

namespace probe {

// What a worker could set, as it tells the audit when it starts.
struct WorkerLimits {
    bool address_space = false;
    bool seccomp = false;
    std::string address_space_problem;  // why not, when not
    std::string seccomp_problem;
};

WorkerLimits limit_worker(uint64_t max_memory);

// The seccomp filter of a worker (seccomp_filter.cpp): socket calls,
// execve and process creation fail with EACCES; threads are still made.
bool deny_sockets_and_exec(std::string& problem);

// "1 GiB", "512 MiB", "1500 B": the words of a memory size.
std::string memory_text(uint64_t bytes);

// "30 s", "0.5 s".
std::string seconds_text(double seconds);

}  // namespace probe

#endif
