// SPDX-License-Identifier: Apache-2.0
// The test executable defines the Android log calls itself, in front of
// liblog.so, and keeps every line the library writes.
#ifndef SVCP_TESTS_LOG_CAPTURE_H
#define SVCP_TESTS_LOG_CAPTURE_H

#include <iosfwd>
#include <string>
#include <vector>

namespace svcp_test {

struct LogLine {
    int priority;
    std::string tag;
    std::string text;
    bool operator==(const LogLine& o) const { return priority == o.priority && tag == o.tag && text == o.text; }
};

// Lines logged since the last clear_log().
std::vector<LogLine> logged_lines();
void clear_log();
void PrintTo(const LogLine& line, std::ostream* os);

}  // namespace svcp_test

#endif
