#include "sweep_targets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

#include "checker_harness.h"
#include "svcp.h"

namespace svcp_test {
namespace {

using svcp_test::fourcc;

const std::vector<int> kEntryVideoCodes = {SVCP_OK,         SVCP_VP8_NO_INPUT, SVCP_NO_HEADER, SVCP_NO_CONTEXT,
                                           SVCP_H264_ERROR, SVCP_MP4V_ERROR,   SVCP_WMV_ERROR, SVCP_REFUSED,
                                           SVCP_VP8_ERROR,  SVCP_HEVC_ERROR,   SVCP_VP9_ERROR};
const std::vector<int> kDispatchCodes = {SVCP_OK,         SVCP_VP8_NO_INPUT, SVCP_NO_HEADER, SVCP_NO_CONTEXT,
                                         SVCP_H264_ERROR, SVCP_MP4V_ERROR,   SVCP_WMV_ERROR, SVCP_VP8_ERROR,
                                         SVCP_HEVC_ERROR, SVCP_VP9_ERROR};
const std::vector<int> kAudioCodes = {SVCP_OK, SVCP_AUD_UNSUPPORTED, SVCP_AUD_TOO_SHORT, SVCP_AUD_NO_DATA};

// A checker called directly, in a context allocated as the entry point
// allocates it.
template <typename Ctx, typename Size>
SweepTarget checker(const char* name, int media_type, int (*check)(unsigned char*, Size, Ctx*),
                    std::vector<int> documented, bool signed_size = false, bool tests_null_data = false) {
    return {name,
            [=](unsigned char* data, unsigned int size) {
                auto* ctx = static_cast<Ctx*>(chk_alloc_ctx(media_type));
                int r = check(data, static_cast<Size>(size), ctx);
                if constexpr (std::is_same_v<Ctx, _SVD_H264_CTX>) {
                    EXPECT_EQ(ctx->pps.slice_group_id, nullptr) << "slice-group id array left behind";
                }
                chk_free_ctx(ctx);
                return r;
            },
            documented, signed_size, tests_null_data};
}

SweepTarget video_entry(const char* fourcc_name, unsigned int fourcc, bool signed_size = false) {
    return {std::string("svid_config_parser/") + fourcc_name,
            [=](unsigned char* data, unsigned int size) {
                SConfigParserIn in{data, size, fourcc | 0x80000000u};
                android::SVidConfigParserOut out;
                std::memset(&out, 0xA5, sizeof out);
                int r = svid_config_parser(&in, &out);
                EXPECT_EQ(out.ctx, nullptr);
                EXPECT_EQ(out.fourcc_flag, 0x80000000u);
                EXPECT_EQ(in.fourcc, fourcc);
                for (uint32_t w : out.reserved) EXPECT_EQ(w, 0u);
                return r;
            },
            kEntryVideoCodes, signed_size, /*tests_null_data=*/true};
}

SweepTarget dispatch(int media_type, bool signed_size = false) {
    return {"codec_vid_check_codec/" + std::to_string(media_type),
            [=](unsigned char* data, unsigned int size) {
                void* ctx = chk_alloc_ctx(media_type);
                int r = android::codec_vid_check_codec(data, size, media_type, ctx);
                chk_free_ctx(ctx);
                return r;
            },
            kDispatchCodes, signed_size};
}

SweepTarget audio_entry(const char* fourcc_name, unsigned int fourcc) {
    return {std::string("saud_config_parser/") + fourcc_name,
            [=](unsigned char* data, unsigned int size) {
                SConfigParserIn in{data, size, fourcc | 0x80000000u};
                android::SAudConfigParserOut out;
                std::memset(&out, 0xA5, sizeof out);
                int r = saud_config_parser(&in, &out);
                EXPECT_EQ(in.fourcc, fourcc | 0x80000000u) << "the audio entry leaves its input alone";
                for (uint32_t w : out.reserved) EXPECT_EQ(w, 0u);
                return r;
            },
            kAudioCodes, /*signed_size=*/false, /*tests_null_data=*/true};
}

SweepTarget audio_reader(const char* name, int (*read)(unsigned char*, unsigned int, android::SAudConfigParserOut*),
                         std::vector<int> documented) {
    return {name,
            [=](unsigned char* data, unsigned int size) {
                android::SAudConfigParserOut out{};
                return read(data, size, &out);
            },
            documented, /*signed_size=*/false, /*tests_null_data=*/true};
}

}  // namespace

const std::vector<SweepTarget>& sweep_targets() {
    static const std::vector<SweepTarget> targets = {
        checker("svd_h264_check", SVCP_MT_H264, svd_h264_check, {SVCP_OK, SVCP_NO_HEADER, SVCP_H264_ERROR}),
        checker("svd_hevc_check", SVCP_MT_HEVC, svd_hevc_check, {SVCP_OK, SVCP_NO_HEADER, SVCP_HEVC_ERROR}),
        checker("svd_mp4v_check", SVCP_MT_MPEG4, svd_mp4v_check,
                {SVCP_OK, SVCP_NO_HEADER, SVCP_MP4V_UNSUPPORTED, SVCP_MP4V_MALFORMED}, /*signed_size=*/true),
        checker("svd_wmv9_check", SVCP_MT_VC1, svd_wmv9_check, {SVCP_OK, SVCP_NO_HEADER, SVCP_WMV_ERROR}),
        checker("svd_vp8_check", SVCP_MT_VP8, svd_vp8_check, {SVCP_OK, SVCP_VP8_NO_INPUT, SVCP_NO_HEADER},
                /*signed_size=*/true, /*tests_null_data=*/true),
        checker("svd_vp9_check", SVCP_MT_VP9, svd_vp9_check,
                {SVCP_OK, SVCP_VP9_TOO_SHORT, SVCP_SIZE_MISMATCH, SVCP_VP9_UNUSABLE}, /*signed_size=*/true,
                /*tests_null_data=*/true),
        video_entry("avc1", fourcc("avc1")),
        video_entry("hvc1", fourcc("hvc1")),
        video_entry("mp4v", fourcc("mp4v"), true),
        video_entry("WVC1", fourcc("WVC1")),
        video_entry("WMV3", fourcc("WMV3")),
        video_entry("VP80", fourcc("VP80"), true),
        video_entry("VP90", fourcc("VP90"), true),
        dispatch(SVCP_MT_H264),
        dispatch(SVCP_MT_HEVC),
        dispatch(SVCP_MT_MPEG4, true),
        dispatch(SVCP_MT_WMV3),
        dispatch(SVCP_MT_VP8, true),
        dispatch(SVCP_MT_VP9, true),
        audio_entry("mp4a", fourcc("mp4a")),
        audio_entry("WMA2", fourcc("WMA2")),
        audio_entry("cook", fourcc("cook")),
        audio_reader("get_aud_info_aac", android::get_aud_info_aac, kAudioCodes),
        audio_reader("get_aud_info_wma", android::get_aud_info_wma, kAudioCodes),
        audio_reader("get_aud_info_ra", android::get_aud_info_ra, {SVCP_OK, SVCP_AUD_TOO_SHORT, SVCP_AUD_NO_DATA}),
    };
    return targets;
}

}  // namespace svcp_test
