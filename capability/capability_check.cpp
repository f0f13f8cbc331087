// Capability check: copies the stream facts from the check context into the
// caller's record, then refuses what this chipset's decoder cannot play.
#include <android/log.h>

#include "frontend/media_type.h"
#include "svcp.h"

namespace {

constexpr char kTag[] = "MM_SPEC_CHK";

bool h264_profile_supported(uint32_t profile_idc) {
    // Baseline, Main and High only.
    static constexpr uint32_t kProfiles[] = {66, 77, 100};
    for (uint32_t p : kProfiles)
        if (p == profile_idc) return true;
    return false;
}

int refuse(const char* fmt, int value) {
    __android_log_print(ANDROID_LOG_INFO, kTag, fmt, value);
    return SVCP_SPEC_REFUSED;
}

int check_mp4v(const _SVD_SMP4VD_CTX& c, android::SVidConfigParserOut* out) {
    out->width = static_cast<uint32_t>(c.width);
    out->height = static_cast<uint32_t>(c.height);
    out->profile = c.profile;
    out->level = c.level;
    out->sar = c.sar;
    out->data_partitioned = c.data_partitioned;
    out->interlaced = c.interlaced;
    if (c.interlaced != 0) {
        __android_log_print(ANDROID_LOG_INFO, kTag, "MPEG4: interlace is not supported.");
        return SVCP_SPEC_REFUSED;
    }
    // sprite_enable 2 is GMC; without warping points it decodes as P-VOPs.
    if (c.sprite_enable == 2 && c.no_of_sprite_warping_points != 0)
        return refuse("MPEG4: GMC with %d warping points is not supported in this chipset.",
                      c.no_of_sprite_warping_points);
    return SVCP_OK;
}

int check_h264(const _SVD_H264_CTX& c, android::SVidConfigParserOut* out) {
    out->width = c.width;
    out->height = c.height;
    out->profile = c.sps.profile_idc;
    out->level = c.sps.level_idc;
    out->sar = c.sar;
    out->interlaced = c.sps.frame_mbs_only_flag == 0 ? 1 : 0;
    if (!h264_profile_supported(c.sps.profile_idc))
        return refuse("H264: not supported profile=%d", c.sps.profile_idc);
    if (c.sps.frame_mbs_only_flag == 0) {
        __android_log_print(ANDROID_LOG_INFO, kTag, "H264: interlace is not supported");
        return SVCP_SPEC_REFUSED;
    }
    return SVCP_OK;
}

int check_wmv(const _SVD_WMV_CTX& c, android::SVidConfigParserOut* out) {
    out->width = c.width;
    out->height = c.height;
    out->profile = c.profile;
    out->level = 0;
    out->sar = c.sar;
    out->interlaced = c.interlace != 0 ? 1 : 0;
    if (c.interlace != 0) {
        __android_log_print(ANDROID_LOG_INFO, kTag, "VC1: interlace is not supported in this chipset");
        return SVCP_SPEC_REFUSED;
    }
    return SVCP_OK;
}

int check_vp8(const _SVD_VP8_CTX& c, android::SVidConfigParserOut* out) {
    out->width = c.width;
    out->height = c.height;
    out->profile = c.version;
    out->level = 0;
    return SVCP_OK;
}

int check_hevc(const _SVD_HEVC_CTX& c, android::SVidConfigParserOut* out) {
    out->width = c.width;
    out->height = c.height;
    out->profile = c.general_profile_idc;
    out->level = c.general_level_idc;
    out->sar = c.sar;
    // Main, Main 10 and Main Still Picture.
    if (c.general_profile_idc < 1 || c.general_profile_idc > 3)
        return refuse("HEVC: not supported profile=%d", c.general_profile_idc);
    return SVCP_OK;
}

int check_vp9(const _SVD_VP9_CTX& c, android::SVidConfigParserOut* out) {
    out->width = c.width;
    out->height = c.height;
    out->profile = c.profile;
    out->level = c.bit_depth;
    return SVCP_OK;
}

}  // namespace

namespace android {

int spec_vid_check_spec(int media_type, SVidConfigParserOut* out) {
    const void* ctx = out->ctx;
    switch (media_type) {
    case SVCP_MT_MPEG4: return check_mp4v(*static_cast<const _SVD_SMP4VD_CTX*>(ctx), out);
    case SVCP_MT_H264: return check_h264(*static_cast<const _SVD_H264_CTX*>(ctx), out);
    case SVCP_MT_VC1:
    case SVCP_MT_WMV3: return check_wmv(*static_cast<const _SVD_WMV_CTX*>(ctx), out);
    case SVCP_MT_VP8: return check_vp8(*static_cast<const _SVD_VP8_CTX*>(ctx), out);
    case SVCP_MT_HEVC: return check_hevc(*static_cast<const _SVD_HEVC_CTX*>(ctx), out);
    case SVCP_MT_VP9: return check_vp9(*static_cast<const _SVD_VP9_CTX*>(ctx), out);
    default: return SVCP_MEDIA_TYPE_UNSUPPORTED;
    }
}

int spec_vid_check_mediatype_a(int media_type) {
    if (is_video_media_type(media_type)) return SVCP_OK;
    __android_log_print(ANDROID_LOG_WARN, kTag, "not supported media type a(%d)", media_type);
    return SVCP_MEDIA_TYPE_UNSUPPORTED;
}

}  // namespace android
