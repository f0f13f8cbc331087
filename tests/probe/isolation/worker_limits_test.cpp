// SPDX-License-Identifier: Apache-2.0
// The words of a worker's limits.
#include <gtest/gtest.h>

#include <cstdint>

#include "isolation/worker_limits.h"

namespace {

// Byte counts keep a unit that divides them evenly, so 1536 MiB does not become 1.5 GiB, and
// seconds drop needless decimals.
TEST(LimitWords, SayTheSizeAndTimeAsGiven) {
    EXPECT_EQ(probe::memory_text(uint64_t{1} << 30), "1 GiB");
    EXPECT_EQ(probe::memory_text(uint64_t{1536} << 20), "1536 MiB");
    EXPECT_EQ(probe::memory_text(1500), "1500 B");
    EXPECT_EQ(probe::seconds_text(30), "30 s");
    EXPECT_EQ(probe::seconds_text(0.5), "0.5 s");
}

}  // namespace
