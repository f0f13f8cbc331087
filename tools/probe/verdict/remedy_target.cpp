// SPDX-License-Identifier: Apache-2.0
#include "verdict/remedy_target.h"

#include "svcp.h"
#include "verdict/library_call.h"
#include "verdict/log_capture.h"
#include "verdict/verdict.h"

namespace probe {
namespace {

// Per family, best first: a higher bit depth before a lower one, 4:2:0
// throughout (what every decoder of the family plays).
struct Candidate {
    int media_type;
    unsigned profile;  // profile_idc, general_profile_idc, VP9 profile
    RemedyTarget target;
};
constexpr Candidate kCandidates[] = {
    {SVCP_MT_H264, 110, {"h264", "avc1", "libx264 -profile:@ high10 -pix_fmt:@ yuv420p10le", 10}},
    {SVCP_MT_H264, 100, {"h264", "avc1", "libx264 -profile:@ high -pix_fmt:@ yuv420p", 8}},
    {SVCP_MT_HEVC, 2, {"hevc", "hvc1", "libx265 -profile:@ main10 -pix_fmt:@ yuv420p10le", 10}},
    {SVCP_MT_HEVC, 1, {"hevc", "hvc1", "libx265 -profile:@ main -pix_fmt:@ yuv420p", 8}},
    {SVCP_MT_VP9, 2, {"vp9", "VP90", "libvpx-vp9 -profile:@ 2 -pix_fmt:@ yuv420p10le", 10}},
    {SVCP_MT_VP9, 0, {"vp9", "VP90", "libvpx-vp9 -pix_fmt:@ yuv420p", 8}},
    {SVCP_MT_VP8, 0, {"vp8", "VP80", "libvpx -pix_fmt:@ yuv420p", 8}},
    {SVCP_MT_MPEG4, 0, {"mpeg4", "mp4v", "mpeg4 -q:@ 3 -pix_fmt:@ yuv420p", 8}},
};

// The family's own encoder, or H.264's where there is none at hand.
int encoded_as(int media_type) {
    for (const Candidate& c : kCandidates)
        if (c.media_type == media_type) return media_type;
    return SVCP_MT_H264;
}

// Progressive 4:2:0 at the given profile and depth, in the context record
// the family's header check fills.
int check_facts(int media_type, unsigned profile, int bit_depth) {
    android::SVidConfigParserOut out{};
    auto ask = [&](auto& ctx) {
        out.ctx = &ctx;
        return android::spec_vid_check_spec(media_type, &out);
    };
    uint8_t depth_minus8 = static_cast<uint8_t>(bit_depth - 8);
    switch (media_type) {
    case SVCP_MT_H264: {
        _SVD_H264_CTX ctx{};
        ctx.sps.profile_idc = static_cast<uint8_t>(profile);
        ctx.sps.chroma_format_idc = 1;
        ctx.sps.bit_depth_luma_minus8 = ctx.sps.bit_depth_chroma_minus8 = depth_minus8;
        ctx.sps.frame_mbs_only_flag = 1;
        return ask(ctx);
    }
    case SVCP_MT_HEVC: {
        _SVD_HEVC_CTX ctx{};
        ctx.general_profile_idc = static_cast<uint8_t>(profile);
        ctx.chroma_format_idc = 1;
        ctx.bit_depth_luma_minus8 = ctx.bit_depth_chroma_minus8 = depth_minus8;
        ctx.general_progressive_source_flag = 1;
        return ask(ctx);
    }
    case SVCP_MT_VP9: {
        _SVD_VP9_CTX ctx{};
        ctx.profile = static_cast<uint8_t>(profile);
        ctx.bit_depth = static_cast<uint8_t>((bit_depth - 8) / 2);  // 0: 8, 1: 10, 2: 12 bits
        return ask(ctx);
    }
    case SVCP_MT_VP8: {
        _SVD_VP8_CTX ctx{};
        return ask(ctx);
    }
    case SVCP_MT_MPEG4: {
        _SVD_SMP4VD_CTX ctx{};
        ctx.profile = ctx.level = 0x03;  // Simple Profile, level 3: progressive, no sprites
        return ask(ctx);
    }
    default: return SVCP_MEDIA_TYPE_UNSUPPORTED;
    }
}

}  // namespace

bool capability_check_passes(int media_type, unsigned profile, int bit_depth) {
    take_logged_lines();  // a stream's own lines are taken already
    int result = check_facts(media_type, profile, bit_depth);
    take_logged_lines();  // a refusal's line belongs to no stream
    return result == SVCP_OK;
}

bool remedy_target(int media_type, int source_bit_depth, RemedyTarget& out) {
    int family = encoded_as(media_type);
    for (const Candidate& c : kCandidates) {
        if (c.media_type != family || (c.target.bit_depth > 8 && c.target.bit_depth > source_bit_depth)) continue;
        if (!header_check_plays(family, c.profile) || !capability_check_passes(family, c.profile, c.target.bit_depth))
            continue;
        out = c.target;
        return true;
    }
    return false;
}

}  // namespace probe
