// SPDX-License-Identifier: Apache-2.0
// Dispatch of a media type to its row of the codec table: the header checker
// and the capability check.
#include "frontend/dispatch.h"

#include <android/log.h>

#include "frontend/codec_table.h"
#include "svcp.h"

// Returns the error code as well as logging, so that a caller can leave with it in one statement.
int report_no_context() {
    __android_log_print(ANDROID_LOG_ERROR, SVCP_CODEC_LOG_TAG, "codec_vid_check_codec : ctx is NULL");
    return SVCP_NO_CONTEXT;
}

namespace android {

// A null context is reported before the media type is looked at, so it gives SVCP_NO_CONTEXT even
// for a type without a row.
int codec_vid_check_codec(unsigned char* data, unsigned int size, int media_type, void* ctx) {
    if (ctx == nullptr) return report_no_context();
    return svid_check_codec(data, size, media_type, ctx);
}

// The header checker must have filled out->ctx first, as the facts are copied from it. The context
// stays the caller's to free.
int spec_vid_check_spec(int media_type, SVidConfigParserOut* out) {
    const VideoCodec* codec = find_video_codec(media_type);
    if (codec == nullptr) return SVCP_MEDIA_TYPE_UNSUPPORTED;
    return codec->check_capability(out->ctx, out);
}

int spec_vid_check_mediatype_a(int media_type) {
    if (find_video_codec(media_type) != nullptr) return SVCP_OK;
    __android_log_print(ANDROID_LOG_WARN, SVCP_SPEC_LOG_TAG, "not supported media type a(%d)", media_type);
    return SVCP_MEDIA_TYPE_UNSUPPORTED;
}

}  // namespace android

extern "C" int svid_check_codec(unsigned char* data, unsigned int size, int media_type, void* ctx) {
    const VideoCodec* codec = find_video_codec(media_type);
    // Tested ahead of the context: a type without a row is passed over with SVCP_OK, where
    // spec_vid_check_spec returns an error.
    if (codec == nullptr) return SVCP_OK;
    if (ctx == nullptr) return SVCP_NO_CONTEXT;
    return run_check(*codec, data, size, ctx);
}
