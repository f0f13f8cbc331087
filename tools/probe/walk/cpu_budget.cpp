// SPDX-License-Identifier: Apache-2.0
#include "walk/cpu_budget.h"

#include <sched.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace probe {
namespace {

// Works out how many worker processes to run from the CPU affinity mask and the CPU quotas of the
// process's cgroups. usable_cpus takes the smaller of the two. For the quotas, the process's group
// is looked up in /proc/self/cgroup and the limit at each level up to the root goes as text to
// cpus_of_quota. A file that cannot be read gives an empty line here, which parses as no limit.
std::string first_line(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The cgroup of this process for a hierarchy: v2's "0::/path", or the v1
// line whose controller list holds "cpu".
std::string own_cgroup(bool v2) {
    std::ifstream in("/proc/self/cgroup");
    for (std::string line; std::getline(in, line);) {
        // Without a first colon, a + 1 wraps to 0 and b means nothing; the next line drops such a
        // line.
        size_t a = line.find(':'), b = line.find(':', a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        std::string controllers = line.substr(a + 1, b - a - 1);
        bool match = v2 ? line.compare(0, a, "0") == 0 && controllers.empty()
                        : ("," + controllers + ",").find(",cpu,") != std::string::npos;
        if (match) return line.substr(b + 1);
    }
    return "";
}

// The smallest quota on the way from the process's cgroup to the root: a
// parent's quota binds its children too.
unsigned quota_cpus() {
    // 0 means no limit found yet; take skips a 0 and otherwise keeps the minimum.
    unsigned limit = 0;
    auto take = [&limit](unsigned n) {
        if (n && (!limit || n < limit)) limit = n;
    };
    for (bool v2 : {true, false}) {
        std::string group = own_cgroup(v2);
        if (group.empty()) continue;
        for (;;) {
            if (v2) {
                take(cpus_of_quota(first_line("/sys/fs/cgroup" + group + "/cpu.max")));
            } else {
                for (const char* mount : {"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct"}) {
                    std::string dir = mount + group;
                    take(cpus_of_quota(first_line(dir + "/cpu.cfs_quota_us") + " " +
                                       first_line(dir + "/cpu.cfs_period_us")));
                }
            }
            // The root is read before the loop ends: "/a/b" is tried as "/a/b", "/a" and "/".
            if (group == "/" || group.empty()) break;
            size_t slash = group.find_last_of('/');
            group = slash == 0 ? "/" : group.substr(0, slash);
        }
    }
    return limit;
}

}  // namespace

unsigned cpus_of_quota(const std::string& cpu_max) {
    std::istringstream in(cpu_max);
    long long quota = 0, period = 0;
    if (!(in >> quota >> period) || quota <= 0 || period <= 0) return 0;  // "max", "-1", unreadable
    // "150000 100000" gives 249999 / 100000 = 2.
    return static_cast<unsigned>(std::max(1LL, (quota + period - 1) / period));
}

unsigned usable_cpus() {
    unsigned n = 0;
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) n = static_cast<unsigned>(CPU_COUNT(&set));
    // Used when the mask could not be had; this call may return 0 itself, hence the floor of 1 at
    // the end.
    if (n == 0) n = std::thread::hardware_concurrency();
    unsigned quota = quota_cpus();
    if (quota && quota < n) n = quota;
    return std::max(1u, n);
}

unsigned worker_count(unsigned requested, size_t files) {
    unsigned jobs = requested ? requested : usable_cpus();
    return static_cast<unsigned>(std::min<size_t>(jobs, std::max<size_t>(files, 1)));
}

}  // namespace probe
