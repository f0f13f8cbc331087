// SPDX-License-Identifier: Apache-2.0
#include "log_capture.h"

#include <android/log.h>

#include <cstdio>
#include <mutex>
#include <ostream>

namespace svcp_test {
namespace {

// Formats each Android log call into one process-wide list that tests read as a copy and empty
// when they need a fresh start. The print form forwards to the vprint form, which is where lines
// are appended. One mutex covers appending, copying and clearing.
std::mutex& log_mutex() {
    static std::mutex m;
    return m;
}
// Returns the list unguarded, so the caller must hold log_mutex() for as long as it uses the
// reference.
std::vector<LogLine>& log_lines() {
    static std::vector<LogLine> lines;
    return lines;
}

}  // namespace

std::vector<LogLine> logged_lines() {
    std::lock_guard<std::mutex> lock(log_mutex());
    return log_lines();
}

void clear_log() {
    std::lock_guard<std::mutex> lock(log_mutex());
    log_lines().clear();
}

void PrintTo(const LogLine& l, std::ostream* os) { *os << l.priority << "/" << l.tag << ": " << l.text; }

}  // namespace svcp_test

extern "C" __attribute__((visibility("default"))) int __android_log_vprint(int prio, const char* tag, const char* fmt,
                                                                           va_list ap) {
    // vsnprintf cuts longer messages to 1023 characters and a terminator.
    char text[1024];
    std::vsnprintf(text, sizeof text, fmt, ap);
    std::lock_guard<std::mutex> lock(svcp_test::log_mutex());
    svcp_test::log_lines().push_back({prio, tag, text});
    return 1;
}

extern "C" __attribute__((visibility("default"))) int __android_log_print(int prio, const char* tag, const char* fmt,
                                                                          ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = __android_log_vprint(prio, tag, fmt, ap);
    va_end(ap);
    return n;
}
