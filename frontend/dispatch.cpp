// SPDX-License-Identifier: Apache-2.0
// Dispatch to the one header checker of a media type.
#include "frontend/dispatch.h"

#include <android/log.h>

#include "frontend/codec_table.h"
#include "svcp.h"

int report_no_context() {
    __android_log_print(ANDROID_LOG_ERROR, SVCP_CODEC_LOG_TAG, "codec_vid_check_codec : ctx is NULL");
    return SVCP_NO_CONTEXT;
}

namespace android {

int codec_vid_check_codec(unsigned char* data, unsigned int size, int media_type, void* ctx) {
    if (ctx == nullptr) return report_no_context();
    return svid_check_codec(data, size, media_type, ctx);
}

}  // namespace android

extern "C" int svid_check_codec(unsigned char* data, unsigned int size, int media_type, void* ctx) {
    const VideoCodec* codec = find_video_codec(media_type);
    if (codec == nullptr) return SVCP_OK;
    if (ctx == nullptr) return SVCP_NO_CONTEXT;
    return run_check(*codec, data, size, ctx);
}
