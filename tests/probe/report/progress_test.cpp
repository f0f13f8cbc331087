// SPDX-License-Identifier: Apache-2.0
// The audit's progress line fitted to the terminal.
#include <gtest/gtest.h>

#include <string>

#include "report/progress.h"
#include "report/text_safety.h"

namespace {

TEST(ProgressLine, FitsTheTerminalDroppingTheBarFirst) {
    for (size_t columns : {200u, 80u, 50u, 30u, 20u, 12u, 1u}) {
        std::string line = probe::progress_line(1234, 2000, 10.0, columns);
        // The line stays one short of the width; a single column can't, so there one character is
        // allowed.
        EXPECT_LT(line.size(), columns > 1 ? columns : 2u) << columns << ": " << line;
    }
    EXPECT_EQ(
        probe::progress_line(1000, 2000, 10.0, 200),
        std::string("[") + std::string(20, '#') + std::string(20, '.') + "] 1000/2000 files  100 files/s  0:10 left");
    // The text alone is 39 characters, the most that 40 columns allow. Its 0:10 is the 1000 files
    // left at 100 a second.
    EXPECT_EQ(probe::progress_line(1000, 2000, 10.0, 40), "1000/2000 files  100 files/s  0:10 left");
    EXPECT_EQ(probe::progress_line(3, 2000, 0.0, 80).find("files/s"), std::string::npos);  // no rate yet
}

}  // namespace
