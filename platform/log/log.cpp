// SPDX-License-Identifier: Apache-2.0
// Host log: one line per message on stderr, in logcat's brief form
// ("I/MM_SPEC_CHK: H264: not supported profile=110").
#include <android/log.h>

#include <cstdio>

namespace {

char priority_letter(int prio) {
    static const char kLetters[] = "??VDIWEFS";
    return (prio >= 0 && prio <= ANDROID_LOG_SILENT) ? kLetters[prio] : '?';
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int __android_log_vprint(int prio, const char* tag, const char* fmt,
                                                                           va_list ap) {
    char text[1024];
    text[0] = '\0';
    int n = fmt ? std::vsnprintf(text, sizeof text, fmt, ap) : 0;
    if (n < 0) return n;
    // One fprintf so that lines from concurrent threads never interleave.
    return std::fprintf(stderr, "%c/%s: %s\n", priority_letter(prio), tag ? tag : "", text);
}

extern "C" __attribute__((visibility("default"))) int __android_log_print(int prio, const char* tag, const char* fmt,
                                                                          ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = __android_log_vprint(prio, tag, fmt, ap);
    va_end(ap);
    return n;
}
