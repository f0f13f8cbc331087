// SPDX-License-Identifier: Apache-2.0
// Annex B scan of the H.264 check: start codes, order of the parameter sets,
// which NAL units are read, and the payload bounds handed to the parses.
#include <gtest/gtest.h>

#include "h264_syntax.h"

using namespace svcp_test;

namespace {

bool all_zero(const _SVD_H264_CTX& ctx) {
    const auto* b = reinterpret_cast<const uint8_t*>(&ctx);
    for (size_t i = 0; i < sizeof ctx; ++i)
        if (b[i] != 0) return false;
    return true;
}

std::vector<uint8_t> with_header(std::vector<uint8_t> nal, size_t header_at, uint8_t header) {
    nal[header_at] = header;
    return nal;
}

TEST(H264Scan, NothingToCheckReturnsNoHeaderAndClearsTheContext) {
    const std::vector<std::vector<uint8_t>> inputs = {
        {0x00, 0x00, 0x01, 0x67},        // four bytes
        {0xFF, 0x00, 0x00, 0x01, 0x67},  // header byte is the last byte
        concat({annexb_nal({0x65}, {0x88, 0x84, 0x21}), annexb_nal({0x06}, {0x05, 0x01, 0x80})}),
        {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC},  // no start code at all
    };
    for (const auto& in : inputs) {
        H264Checked c = check_h264(in);
        EXPECT_EQ(c.result, SVCP_NO_HEADER) << in.size();
        EXPECT_TRUE(all_zero(c.ctx)) << in.size();
    }
}

TEST(H264Scan, MissingOrUnusableParameterSetIsAnError) {
    const std::vector<std::vector<uint8_t>> inputs = {
        sps_nal(SpsSyntax{}),
        pps_nal(PpsSyntax{}),
        {0xFF, 0x00, 0x00, 0x01, 0x67, 0x42},  // header byte second-last: a one-byte SPS is read and fails
        concat({{0x00, 0x00, 0x01, 0x68}, annexb_nal({0x65}, {0x88, 0x84})}),  // empty PPS, nothing parsed
    };
    for (const auto& in : inputs) {
        H264Checked c = check_h264(in);
        EXPECT_EQ(c.result, SVCP_H264_ERROR) << in.size();
        EXPECT_EQ(c.ctx.width, 0u);
        EXPECT_EQ(c.ctx.height, 0u);
        EXPECT_EQ(c.ctx.sar, 0u);
    }
}

TEST(H264Scan, FindsParameterSetsInEitherOrderBehindEitherStartCode) {
    const SpsSyntax sps;
    const PpsSyntax pps;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"four-byte start codes", concat({sps_nal(sps, 4), pps_nal(pps, 4)})},
        {"three-byte start codes", concat({sps_nal(sps, 3), pps_nal(pps, 3)})},
        {"PPS first", concat({pps_nal(pps, 3), sps_nal(sps, 4)})},
        {"bytes before the first start code", concat({{0x01, 0x00, 0x00, 0x02, 0xFF}, sps_nal(sps), pps_nal(pps)})},
        {"other NAL units between", concat({annexb_nal({0x09}, {0xF0}), sps_nal(sps), annexb_nal({0x06}, {0x05, 0x80}),
                                            pps_nal(pps), annexb_nal({0x65}, {0x88, 0x80})})},
        {"nal_ref_idc 1", concat({sps_nal(sps, 4, 0x27), pps_nal(pps, 4, 0x28)})},
        {"forbidden_zero_bit set", concat({sps_nal(sps, 4, 0xE7), pps_nal(pps, 4, 0xE8)})},
    };
    for (const Case& c : cases) {
        H264Checked r = check_h264(c.bytes);
        EXPECT_EQ(r.result, SVCP_OK) << c.what;
        EXPECT_EQ(r.ctx.width, 1280u) << c.what;
        EXPECT_EQ(r.ctx.height, 720u) << c.what;
    }
}

TEST(H264Scan, RejectedSpsLeavesTheSearchOpenForTheNext) {
    SpsSyntax unsupported;
    unsupported.profile_idc = 88;  // Extended
    SpsSyntax damaged;             // rejected after its aspect ratio was stored
    damaged.vui_parameters_present_flag = true;
    damaged.aspect_ratio_info_present_flag = true;
    damaged.aspect_ratio_idc = 4;
    damaged.bitstream_restriction_flag = true;
    damaged.max_bytes_per_pic_denom = 17;
    SpsSyntax good;
    good.pic_width_in_mbs_minus1 = 119;
    good.pic_height_in_map_units_minus1 = 67;

    H264Checked c = check_h264(concat({sps_nal(unsupported), sps_nal(damaged), pps_nal(PpsSyntax{}), sps_nal(good)}));
    ASSERT_EQ(c.result, SVCP_OK);
    EXPECT_EQ(c.ctx.width, 1920u);
    EXPECT_EQ(c.ctx.height, 1088u);
    // The accepted SPS has no VUI: the rejected one's aspect_ratio_idc is stale.
    EXPECT_EQ(c.ctx.sps.aspect_ratio_idc, 4u);
    EXPECT_EQ(c.ctx.sar, 0u);
}

TEST(H264Scan, ParameterSetAfterAnAcceptedOneIsNotRead) {
    SpsSyntax second;
    second.pic_width_in_mbs_minus1 = 119;
    PpsSyntax second_pps;
    second_pps.pic_parameter_set_id = 5;
    H264Checked c =
        check_h264(concat({sps_nal(SpsSyntax{}), sps_nal(second), pps_nal(PpsSyntax{}), pps_nal(second_pps)}));
    ASSERT_EQ(c.result, SVCP_OK);
    EXPECT_EQ(c.ctx.width, 1280u);
    EXPECT_EQ(c.ctx.sps.pic_width_in_mbs_minus1, 79u);
    EXPECT_EQ(c.ctx.pps.pic_parameter_set_id, 0u);
}

// An empty SPS or PPS is skipped, and the start code right behind its header
// byte is still found.
TEST(H264Scan, ParameterSetRightAfterAnEmptyOneIsFound) {
    const std::vector<uint8_t> empty_sps = {0x00, 0x00, 0x01, 0x67};
    const std::vector<uint8_t> empty_pps = {0x00, 0x00, 0x01, 0x68};
    const std::vector<std::vector<uint8_t>> inputs = {
        concat({empty_sps, sps_nal(SpsSyntax{}, 3), pps_nal(PpsSyntax{}, 3)}),
        concat({sps_nal(SpsSyntax{}, 3), empty_pps, pps_nal(PpsSyntax{}, 3)}),
        concat({empty_sps, empty_pps, sps_nal(SpsSyntax{}, 4), pps_nal(PpsSyntax{}, 4)}),
    };
    for (const auto& in : inputs) {
        H264Checked c = check_h264(in);
        EXPECT_EQ(c.result, SVCP_OK);
        EXPECT_EQ(c.ctx.width, 1280u);
    }
}

// A Baseline PPS ends after redundant_pic_cnt_present_flag.  The zero bytes
// that follow it (the first byte of a four-byte start code, trailing zeros)
// must not be taken for transform_8x8_mode_flag and the rest of the tail.
TEST(H264Scan, ZeroBytesEndingAPayloadAreNotRbspData) {
    PpsSyntax pps;
    pps.chroma_qp_index_offset = 3;
    const std::vector<uint8_t> slice = annexb_nal({0x65}, {0x88, 0x84, 0x00, 0x21}, 4);
    const std::vector<std::vector<uint8_t>> inputs = {
        concat({sps_nal(SpsSyntax{}), pps_nal(pps)}),
        concat({sps_nal(SpsSyntax{}), pps_nal(pps), slice}),
        concat({pps_nal(pps), sps_nal(SpsSyntax{})}),
        concat({sps_nal(SpsSyntax{}), pps_nal(pps), {0x00, 0x00, 0x00}}),
    };
    for (const auto& in : inputs) {
        H264Checked c = check_h264(in);
        ASSERT_EQ(c.result, SVCP_OK);
        EXPECT_EQ(c.ctx.pps.transform_8x8_mode_flag, 0u);
        EXPECT_EQ(c.ctx.pps.pic_scaling_matrix_present_flag, 0u);
        EXPECT_EQ(c.ctx.pps.second_chroma_qp_index_offset, 3);
    }
}

// The same Baseline PPS as x264 wrote it, followed by the encoder's own SPS
// behind a four-byte start code.
TEST(H264Scan, X264BaselinePpsBeforeAFourByteStartCodeKeepsItsTail) {
    H264Checked c = check_h264(read_fixture("h264/baseline_1280x720_pps_first.264"));
    ASSERT_EQ(c.result, SVCP_OK);
    EXPECT_EQ(c.ctx.pps.chroma_qp_index_offset, -2);
    EXPECT_EQ(c.ctx.pps.transform_8x8_mode_flag, 0u);
    EXPECT_EQ(c.ctx.pps.pic_scaling_matrix_present_flag, 0u);
    EXPECT_EQ(c.ctx.pps.second_chroma_qp_index_offset, -2);
    EXPECT_EQ(c.ctx.width, 1280u);
}

// Emulation prevention inside the payload, at every bit alignment relative
// to the 32-bit refills (seq_parameter_set_id shifts everything after it).
TEST(H264Scan, EmulationPreventionBytesAreDroppedAtEveryAlignment) {
    for (uint32_t id = 0; id < 32; ++id) {
        SpsSyntax sps;
        sps.seq_parameter_set_id = id;
        sps.vui_parameters_present_flag = true;
        sps.aspect_ratio_info_present_flag = true;
        sps.aspect_ratio_idc = 255;
        sps.sar_width = 0;  // 00 00 00 03: escaped
        sps.sar_height = 3;
        sps.timing_info_present_flag = true;
        sps.num_units_in_tick = 1;  // 00 00 00 01: escaped
        sps.time_scale = 0x00030000;
        sps.bitstream_restriction_flag = true;
        sps.max_num_reorder_frames = 2;
        sps.max_dec_frame_buffering = 3;
        std::vector<uint8_t> nal = sps_nal(sps);
        ASSERT_GT(nal.size(), sps.rbsp().size() + 5) << "no emulation prevention byte in the payload";

        H264Checked c = check_h264(concat({nal, pps_nal(PpsSyntax{})}));
        ASSERT_EQ(c.result, SVCP_OK) << id;
        EXPECT_EQ(c.ctx.sps.seq_parameter_set_id, id);
        EXPECT_EQ(c.ctx.sar, 3u) << id;
        EXPECT_EQ(c.ctx.sps.num_units_in_tick, 1u) << id;
        EXPECT_EQ(c.ctx.sps.time_scale, 0x00030000u) << id;
        EXPECT_EQ(c.ctx.sps.max_dec_frame_buffering, 3u) << id;
    }
}

TEST(H264Scan, ThreeByteAfterASingleZeroOrAtThePayloadStartIsData) {
    // pic_parameter_set_id 24580 codes as 00 03 ...: 14 leading zeros and
    // info bits 0b10000000000101; a 03 behind one zero is no emulation
    // prevention byte.
    PpsSyntax pps;
    pps.pic_parameter_set_id = 24580;
    std::vector<uint8_t> nal = pps_nal(pps);
    ASSERT_EQ(nal[5], 0x00);
    ASSERT_EQ(nal[6], 0x03);
    H264Checked c = check_h264(concat({sps_nal(SpsSyntax{}), nal}));
    ASSERT_EQ(c.result, SVCP_OK);
    EXPECT_EQ(c.ctx.pps.pic_parameter_set_id, static_cast<uint8_t>(24580));
    EXPECT_EQ(c.ctx.pps.chroma_qp_index_offset, -2);

    // profile_idc 3 as the first payload byte is data, not a dropped byte.
    std::vector<uint8_t> sps3 = with_header(sps_nal(SpsSyntax{}), 5, 0x03);
    EXPECT_EQ(check_h264(concat({sps3, pps_nal(PpsSyntax{})})).ctx.sps.profile_idc, 3u);
}

TEST(H264Scan, PayloadEndingInAnEmulationPreventionByteIsReadToItsEndOnly) {
    // The last byte of the buffer is a 03 behind two zeros; the PPS reads up
    // to it through the more-data test, and nothing past it may be loaded.
    const std::vector<uint8_t> tail = {0x00, 0x00, 0x03};
    const std::vector<std::vector<uint8_t>> inputs = {
        concat({pps_nal(PpsSyntax{}), sps_nal(SpsSyntax{}), tail}),
        concat({sps_nal(SpsSyntax{}), pps_nal(PpsSyntax{}), tail}),
    };
    for (const auto& in : inputs) {
        H264Checked c = check_h264(in);
        EXPECT_EQ(c.result, SVCP_OK);
        EXPECT_EQ(c.ctx.width, 1280u);
    }
}

}  // namespace
