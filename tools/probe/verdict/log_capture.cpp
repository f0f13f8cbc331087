// SPDX-License-Identifier: Apache-2.0
#include "verdict/log_capture.h"

#include <android/log.h>

#include <cstdio>

namespace probe {
namespace {

// Per thread: the audit mode calls the library from several threads at once.
thread_local std::vector<LoggedLine> t_lines;

}  // namespace

// The swap leaves this thread's store empty, so ask_library calls this once before the parser to
// drop stale lines and again after it to collect that call's own.
std::vector<LoggedLine> take_logged_lines() {
    std::vector<LoggedLine> lines;
    lines.swap(t_lines);
    return lines;
}

std::string brief_form(const LoggedLine& line) {
    // Indexed by priority: 4 gives 'I', and 0 and 1 give '?'. The range check keeps a priority
    // outside 0 to 8 from reading past the letters.
    static const char kLetters[] = "??VDIWEFS";
    char letter = (line.priority >= 0 && line.priority <= ANDROID_LOG_SILENT) ? kLetters[line.priority] : '?';
    return std::string(1, letter) + "/" + line.tag + ": " + line.text;
}

}  // namespace probe

extern "C" __attribute__((visibility("default"))) int __android_log_vprint(int prio, const char* tag, const char* fmt,
                                                                           va_list ap) {
    // A longer message is kept cut to 1023 characters, though the full length is returned; a null
    // format stores an empty line.
    char text[1024] = "";
    int n = fmt ? std::vsnprintf(text, sizeof text, fmt, ap) : 0;
    // A formatting error stores no line.
    if (n < 0) return n;
    probe::t_lines.push_back({prio, tag ? tag : "", text});
    return n;
}

extern "C" __attribute__((visibility("default"))) int __android_log_print(int prio, const char* tag, const char* fmt,
                                                                          ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = __android_log_vprint(prio, tag, fmt, ap);
    va_end(ap);
    return n;
}
