// SPDX-License-Identifier: Apache-2.0
#include "log_capture.h"

#include <cstdarg>
#include <cstdio>

namespace differential {
namespace {

// The driver calls the library from one thread only.
std::string g_lines;

}  // namespace

std::string take_logged_lines() {
    std::string lines;
    // The swap hands over the text and leaves g_lines empty, so no line is returned twice.
    lines.swap(g_lines);
    return lines;
}

}  // namespace differential

extern "C" __attribute__((visibility("default"))) int __android_log_vprint(int prio, const char* tag, const char* fmt,
                                                                           va_list ap) {
    char text[1024];
    // Text past 1023 characters is cut off here, while n still counts the full length.
    int n = std::vsnprintf(text, sizeof text, fmt ? fmt : "", ap);
    // After a formatting error the buffer's content can't be relied on, so the line keeps only its
    // priority and tag.
    if (n < 0) text[0] = '\0';
    differential::g_lines += std::to_string(prio) + "/" + (tag ? tag : "(null)") + ": " + text + "\n";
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
