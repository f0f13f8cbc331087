// SPDX-License-Identifier: Apache-2.0
#include "media/libav_messages.h"

#include <cstdarg>
#include <cstdio>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace probe {
namespace {

// Holds one message per thread between libav's log callback, which fills first_error only while it
// is empty, and take_media_library_message, which swaps it out and so lets the next error be kept.
thread_local std::string first_error;

void keep_first_error(void*, int level, const char* format, va_list args) {
    // Levels grow as severity falls, so anything above AV_LOG_ERROR is a warning or lesser
    // message.
    if (level > AV_LOG_ERROR || !first_error.empty()) return;
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
    first_error = line;
}

}  // namespace

void hold_media_library_messages() { av_log_set_callback(keep_first_error); }

std::string take_media_library_message() {
    std::string m;
    m.swap(first_error);
    return m;
}

std::string av_error_text(int err) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, text, sizeof text);
    return text;
}

}  // namespace probe
