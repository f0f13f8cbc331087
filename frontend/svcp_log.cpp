// SPDX-License-Identifier: Apache-2.0
// Log function for the caller's own modules; the library itself never calls it.
#include <android/log.h>

#include <cstdarg>

#include "svcp.h"

namespace {

int priority_for(int level) {
    switch (level) {
    case SVCP_LOG_ERROR: return ANDROID_LOG_ERROR;
    case SVCP_LOG_WARN: return ANDROID_LOG_WARN;
    case SVCP_LOG_INFO: return ANDROID_LOG_INFO;
    default: return ANDROID_LOG_VERBOSE;
    }
}

}  // namespace

void svcp_log(int level, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    __android_log_vprint(priority_for(level), SVCP_LOG_TAG, format, ap);
    va_end(ap);
}
