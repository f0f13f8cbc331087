// SPDX-License-Identifier: Apache-2.0
// Capability check: copies the stream facts from the check context into the
// caller's record, then refuses what this chipset's decoder cannot play.  The
// front end looks the media type up and calls the rule its codec row names.
#include <android/log.h>

#include "capability/capability_rules.h"
#include "common/listed.h"
#include "svcp.h"

namespace {

// Baseline, Main and High.
constexpr uint32_t kH264Profiles[] = {66, 77, 100};
// general_profile_idc of Main, Main 10 and Main Still Picture (A.3.2 to A.3.4).
constexpr uint32_t kHevcProfiles[] = {1, 2, 3};

// fmt must take exactly one int, the value that broke the rule; a rule with no number to show logs
// its line directly and returns the same code.
int refuse(const char* fmt, int value) {
    __android_log_print(ANDROID_LOG_INFO, SVCP_SPEC_LOG_TAG, fmt, value);
    return SVCP_SPEC_REFUSED;
}

// The cast from void is unchecked, so Ctx must be the type that the media type's checker filled;
// the codec table row is what pairs the two.
template <typename Ctx>
const Ctx& context(const void* ctx) {
    return *static_cast<const Ctx*>(ctx);
}

}  // namespace

// Fields a copy function does not assign keep what the record held, which is 0 when
// svid_config_parser calls, since it clears the record first.
void copy_mp4v_facts(const void* ctx, android::SVidConfigParserOut* out) {
    const auto& c = context<_SVD_SMP4VD_CTX>(ctx);
    out->width = static_cast<uint32_t>(c.width);
    out->height = static_cast<uint32_t>(c.height);
    out->profile = c.profile;
    out->level = c.level;
    out->sar = c.sar;
    out->data_partitioned = c.data_partitioned;
    out->interlaced = c.interlaced;
}

// The first broken rule decides, so an interlaced stream logs one line and its sprites are not
// looked at. GMC with 0 warping points passes; with 2 it is refused and the line names the 2.
int refuse_mp4v(const void* ctx) {
    const auto& c = context<_SVD_SMP4VD_CTX>(ctx);
    if (c.interlaced != 0) {
        __android_log_print(ANDROID_LOG_INFO, SVCP_SPEC_LOG_TAG, "MPEG4: interlace is not supported.");
        return SVCP_SPEC_REFUSED;
    }
    // Without warping points GMC decodes as plain P-VOPs.
    if (c.sprite_enable == SVCP_SPRITE_GMC && c.no_of_sprite_warping_points != 0)
        return refuse("MPEG4: GMC with %d warping points is not supported in this chipset.",
                      c.no_of_sprite_warping_points);
    return SVCP_OK;
}

void copy_h264_facts(const void* ctx, android::SVidConfigParserOut* out) {
    const auto& c = context<_SVD_H264_CTX>(ctx);
    out->width = c.width;
    out->height = c.height;
    out->profile = c.sps.profile_idc;
    out->level = c.sps.level_idc;
    out->sar = c.sar;
    // A flag of 0 allows field coding without proving that a picture uses it, so interlaced here
    // means the stream may hold fields.
    out->interlaced = c.sps.frame_mbs_only_flag == 0 ? 1 : 0;
}

int refuse_h264(const void* ctx) {
    const auto& c = context<_SVD_H264_CTX>(ctx);
    // listed deduces one T from both the table and the value, so the value has to be made uint32_t
    // to match. Profile 100 is found; 122, High 4:2:2, is not, and is refused.
    if (!listed(kH264Profiles, uint32_t{c.sps.profile_idc}))
        return refuse("H264: not supported profile=%d", c.sps.profile_idc);
    if (c.sps.frame_mbs_only_flag == 0) {
        __android_log_print(ANDROID_LOG_INFO, SVCP_SPEC_LOG_TAG, "H264: interlace is not supported");
        return SVCP_SPEC_REFUSED;
    }
    return SVCP_OK;
}

void copy_wmv_facts(const void* ctx, android::SVidConfigParserOut* out) {
    const auto& c = context<_SVD_WMV_CTX>(ctx);
    out->width = c.width;
    out->height = c.height;
    out->profile = c.profile;
    out->level = 0;
    out->sar = c.sar;
    out->interlaced = c.interlace != 0 ? 1 : 0;
}

int refuse_wmv(const void* ctx) {
    if (context<_SVD_WMV_CTX>(ctx).interlace != 0) {
        __android_log_print(ANDROID_LOG_INFO, SVCP_SPEC_LOG_TAG, "VC1: interlace is not supported in this chipset");
        return SVCP_SPEC_REFUSED;
    }
    return SVCP_OK;
}

void copy_vp8_facts(const void* ctx, android::SVidConfigParserOut* out) {
    const auto& c = context<_SVD_VP8_CTX>(ctx);
    out->width = c.width;
    out->height = c.height;
    out->profile = c.version;
    out->level = 0;
}

void copy_hevc_facts(const void* ctx, android::SVidConfigParserOut* out) {
    const auto& c = context<_SVD_HEVC_CTX>(ctx);
    out->width = c.width;
    out->height = c.height;
    out->profile = c.general_profile_idc;
    out->level = c.general_level_idc;
    out->sar = c.sar;
}

int refuse_hevc(const void* ctx) {
    const auto& c = context<_SVD_HEVC_CTX>(ctx);
    // A general_profile_idc of 2 passes and 4 is refused; compatibility flags are not consulted.
    if (!listed(kHevcProfiles, uint32_t{c.general_profile_idc}))
        return refuse("HEVC: not supported profile=%d", c.general_profile_idc);
    return SVCP_OK;
}

void copy_vp9_facts(const void* ctx, android::SVidConfigParserOut* out) {
    const auto& c = context<_SVD_VP9_CTX>(ctx);
    out->width = c.width;
    out->height = c.height;
    out->profile = c.profile;
    out->level = c.bit_depth;  // the bit-depth code: 0, 1 or 2
}

int refuse_nothing(const void*) { return SVCP_OK; }

// The facts go out before the rules run, so a refused stream still leaves its size and profile
// with the caller. The body is visible in this file alone, so a new pairing in the codec table
// needs its own instantiation below or the link fails.
template <void (*CopyFacts)(const void*, android::SVidConfigParserOut*), int (*Refuse)(const void*)>
int capability(const void* ctx, android::SVidConfigParserOut* out) {
    CopyFacts(ctx, out);
    return Refuse(ctx);
}

// The rows of the codec table.
template int capability<copy_mp4v_facts, refuse_mp4v>(const void*, android::SVidConfigParserOut*);
template int capability<copy_h264_facts, refuse_h264>(const void*, android::SVidConfigParserOut*);
template int capability<copy_wmv_facts, refuse_wmv>(const void*, android::SVidConfigParserOut*);
template int capability<copy_vp8_facts, refuse_nothing>(const void*, android::SVidConfigParserOut*);
template int capability<copy_hevc_facts, refuse_hevc>(const void*, android::SVidConfigParserOut*);
template int capability<copy_vp9_facts, refuse_nothing>(const void*, android::SVidConfigParserOut*);
