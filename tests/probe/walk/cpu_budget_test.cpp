// SPDX-License-Identifier: Apache-2.0
// The CPU quota of a cgroup, as the audit counts the CPUs it may use.
#include <gtest/gtest.h>

#include <string>

#include "walk/cpu_budget.h"

namespace {

TEST(CpuQuota, RoundsUpAndReadsNoLimitAsZero) {
    struct Case {
        const char* cpu_max;
        unsigned cpus;
    } cases[] = {
        {"max 100000", 0},   {"-1 100000", 0}, {"200000 100000", 2}, {"150000 100000", 2},
        {"50000 100000", 1}, {"", 0},          {"100000", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(probe::cpus_of_quota(c.cpu_max), c.cpus) << c.cpu_max;
    EXPECT_GE(probe::usable_cpus(), 1u);
}

}  // namespace
