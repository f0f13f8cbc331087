// Dispatch to the one header checker of a media type.  A checker's own
// negative value never leaves here: the codec family's code replaces it.
#include <android/log.h>

#include "frontend/media_type.h"
#include "svcp.h"

namespace android {

int codec_vid_check_codec(unsigned char* data, unsigned int size, int media_type, void* ctx) {
    if (ctx == nullptr) {
        __android_log_print(ANDROID_LOG_ERROR, "MM_CODEC_CHK", "codec_vid_check_codec : ctx is NULL");
        return SVCP_NO_CONTEXT;
    }
    return svid_check_codec(data, size, media_type, ctx);
}

}  // namespace android

namespace {

int family_result(int result, int family_code) {
    return result < 0 ? family_code : result;
}

}  // namespace

extern "C" int svid_check_codec(unsigned char* data, unsigned int size, int media_type, void* ctx) {
    if (!is_video_media_type(media_type)) return SVCP_OK;
    if (ctx == nullptr) return SVCP_NO_CONTEXT;

    switch (media_type) {
    case SVCP_MT_MPEG4:
        // svd_mp4v_check takes a signed size; the checker tests it below 5.
        return family_result(svd_mp4v_check(data, static_cast<int>(size), static_cast<_SVD_SMP4VD_CTX*>(ctx)),
                             SVCP_MP4V_ERROR);
    case SVCP_MT_H264:
        return family_result(svd_h264_check(data, size, static_cast<_SVD_H264_CTX*>(ctx)), SVCP_H264_ERROR);
    case SVCP_MT_VC1:
    case SVCP_MT_WMV3:
        return family_result(svd_wmv9_check(data, size, static_cast<_SVD_WMV_CTX*>(ctx)), SVCP_WMV_ERROR);
    case SVCP_MT_VP8:
        return family_result(svd_vp8_check(data, size, static_cast<_SVD_VP8_CTX*>(ctx)), SVCP_VP8_ERROR);
    case SVCP_MT_HEVC:
        return family_result(svd_hevc_check(data, size, static_cast<_SVD_HEVC_CTX*>(ctx)), SVCP_HEVC_ERROR);
    default:  // SVCP_MT_VP9
        return family_result(svd_vp9_check(data, size, static_cast<_SVD_VP9_CTX*>(ctx)), SVCP_VP9_ERROR);
    }
}
