// SPDX-License-Identifier: Apache-2.0
// How many CPUs this process may keep busy: its affinity mask (taskset,
// cpusets) and its cgroup's CPU quota (containers), not the machine's cores.
#ifndef SVCP_TOOLS_PROBE_WALK_CPU_BUDGET_H
#define SVCP_TOOLS_PROBE_WALK_CPU_BUDGET_H

#include <cstddef>
#include <string>

namespace probe {

// At least 1.
unsigned usable_cpus();

// The workers of an audit: those asked for, or one per usable CPU when 0,
// and no more than the files (at least 1).
unsigned worker_count(unsigned requested, size_t files);

// CPUs a quota stands for, rounded up, or 0 for no limit: cgroup v2's
// cpu.max ("max 100000", "150000 100000"), or v1's cfs_quota_us and
// cfs_period_us put in the same form ("-1 100000").
unsigned cpus_of_quota(const std::string& cpu_max);

}  // namespace probe

#endif
