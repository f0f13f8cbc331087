// SPDX-License-Identifier: Apache-2.0
// Bit depth, chroma format and colour description read from the parameter
// sets and the VP9 key frame, where the container says nothing of its pixels
// (they decide what a remedy keeps).
#include <gtest/gtest.h>

#include <algorithm>

#include "bit_writer.h"
#include "checker_harness.h"
#include "heap_buffer.h"
#include "media/picture_format.h"
#include "tests/vp9/vp9_syntax.h"

using svcp_test::annexb_nal;
using svcp_test::BitWriter;
using svcp_test::fourcc;

namespace {

// What a sequence parameter set below says beside its bit depth and chroma format.
struct SpsExtras {
    bool colour = false;  // a VUI with colour_primaries 9, transfer_characteristics 16, matrix_coeffs 9
    bool scaling_matrix = false;
    unsigned poc_type = 0;
    unsigned ref_pic_sets = 0;  // HEVC: short-term sets, each after the first predicted from the one before
    bool damaged_delta = false;  // H.264: the first list's delta_scale far outside -128..127, the rest 0
};

// aspect_ratio_info (Extended_SAR), no overscan_info, video_signal_type with BT.2020 and PQ.
void write_colour_vui(BitWriter& w) {
    w.flag(true).u(8, 255).u(16, 4).u(16, 3).flag(false).flag(true).u(3, 5).flag(false).flag(true);
    w.u(8, 9).u(8, 16).u(8, 9);
}

// seq_parameter_set_data() (7.3.2.1.1).
std::vector<uint8_t> h264_sps(unsigned profile_idc, unsigned chroma_format_idc, unsigned bit_depth_minus8,
                              SpsExtras x = {}) {
    BitWriter w;
    w.u(8, profile_idc).u(8, 0).u(8, 40).ue(0);
    if (profile_idc >= 100) {
        w.ue(chroma_format_idc);
        if (chroma_format_idc == 3) w.flag(false);
        w.ue(bit_depth_minus8).ue(bit_depth_minus8).flag(false).flag(x.scaling_matrix);
        if (x.scaling_matrix)  // the first list given, with deltas down to the end early; the rest default
            for (int i = 0; i < (chroma_format_idc != 3 ? 8 : 12); ++i) {
                w.flag(i == 0);
                if (i == 0 && x.damaged_delta) {
                    w.se(-2147483647);
                    for (int j = 1; j < 16; ++j) w.se(0);
                } else if (i == 0) {
                    w.se(8).se(-3).se(-13);  // 16, 13, then 0: the rest repeat the last
                }
            }
    }
    w.ue(0).ue(x.poc_type);
    if (x.poc_type == 0) w.ue(2);
    if (x.poc_type == 1) w.flag(false).se(-1).se(2).ue(2).se(4).se(-4);
    w.ue(4).flag(false).ue(19).ue(14).flag(false).flag(true).flag(true).flag(true);
    w.ue(0).ue(0).ue(0).ue(4).flag(x.colour);  // frame_crop offsets, vui_parameters_present_flag
    if (x.colour) write_colour_vui(w);
    return annexb_nal({0x67}, w.trailing_bits().data());
}

// A High profile SPS whose chroma_format_idc is an Exp-Golomb code of 32
// leading zeros: no value of ue(v), so the SPS says nothing of its pixels.
std::vector<uint8_t> h264_sps_overlong_code() {
    BitWriter w;
    w.u(8, 100).u(8, 0).u(8, 40).ue(0).u(32, 0).u(1, 1).u(32, 0x5555AAAA).ue(0).ue(0);
    return annexb_nal({0x67}, w.trailing_bits().data());
}

// seq_parameter_set_rbsp() (7.3.2.2), with sps_max_sub_layers_minus1
// sub-layers whose profile and level are present.  The all-zero
// general_profile_compatibility flags and reserved bits bring
// emulation_prevention_three_byte into the NAL unit.
std::vector<uint8_t> hevc_sps(unsigned chroma_format_idc, unsigned bit_depth_minus8, unsigned sub_layers_minus1,
                              bool conformance_window, SpsExtras x = {}) {
    BitWriter w;
    w.u(4, 0).u(3, sub_layers_minus1).flag(true);
    w.u(2, 0).flag(false).u(5, 4).u(32, 0).u(4, 0).u(43, 0).u(1, 0).u(8, 120);  // general profile, level
    for (unsigned i = 0; i < sub_layers_minus1; ++i) w.flag(true).flag(true);
    if (sub_layers_minus1 > 0)
        for (unsigned i = sub_layers_minus1; i < 8; ++i) w.u(2, 0);
    for (unsigned i = 0; i < sub_layers_minus1; ++i) w.u(32, 0).u(32, 0).u(24, 0).u(8, 90);
    w.ue(0).ue(chroma_format_idc);
    if (chroma_format_idc == 3) w.flag(false);
    w.ue(1920).ue(1080).flag(conformance_window);
    if (conformance_window) w.ue(0).ue(0).ue(0).ue(4);
    w.ue(bit_depth_minus8).ue(bit_depth_minus8).ue(4).flag(true);  // log2_max_pic_order_cnt_lsb_minus4 4
    for (unsigned i = 0; i <= sub_layers_minus1; ++i) w.ue(4).ue(2).ue(0);
    w.ue(0).ue(3).ue(0).ue(3).ue(1).ue(1).flag(x.scaling_matrix);
    if (x.scaling_matrix) {
        w.flag(true);  // sps_scaling_list_data_present_flag
        for (int size_id = 0; size_id < 4; ++size_id)
            for (int matrix_id = 0; matrix_id < 6; matrix_id += size_id == 3 ? 3 : 1) {
                bool given = matrix_id == 0;
                w.flag(given);
                if (!given) {
                    w.ue(1);
                    continue;
                }
                if (size_id > 1) w.se(8);
                for (int i = 0; i < std::min(64, 1 << (4 + (size_id << 1))); ++i) w.se(i % 3 - 1);
            }
    }
    w.flag(true).flag(true).flag(true).u(4, 7).u(4, 7).ue(0).ue(1).flag(false);  // amp, sao, pcm
    w.ue(x.ref_pic_sets);
    for (unsigned i = 0; i < x.ref_pic_sets; ++i) {
        if (i > 0) {  // predicted from set i - 1 (NumDeltaPocs 3): three of its four entries kept
            w.flag(true).flag(false).ue(0);
            for (unsigned j = 0; j <= 3; ++j) {
                bool used = j == 0, use_delta = j != 2;
                w.flag(used);
                if (!used) w.flag(use_delta);
            }
            continue;
        }
        w.ue(2).ue(1).ue(0).flag(true).ue(1).flag(true).ue(0).flag(false);  // three pictures
    }
    w.flag(true).ue(1).u(8, 16).flag(true);  // long_term_ref_pics_present_flag, one lt_ref_pic_poc_lsb_sps
    w.flag(true).flag(true).flag(x.colour);  // temporal MVP, strong intra smoothing, vui_parameters_present_flag
    if (x.colour) write_colour_vui(w);
    return annexb_nal({0x42, 0x01}, w.trailing_bits().data());
}

// A VP9 key frame's uncompressed header (6.2) with this color_config.
std::vector<uint8_t> vp9_key_frame(unsigned profile, bool twelve_bit, unsigned color_space, unsigned sx, unsigned sy) {
    svcp_test::Vp9Header h;
    h.profile = profile;
    h.ten_or_twelve_bit = twelve_bit;
    h.color_space = color_space;
    h.subsampling_x = sx;
    h.subsampling_y = sy;
    return h.bytes();
}

TEST(PictureFormat, ReadsDepthChromaAndColourFromTheParameterSets) {
    struct Case {
        const char* what;
        std::string codec;
        std::vector<uint8_t> bytes;
        int bit_depth;
        const char* chroma;
        int transfer_characteristics = -1;  // with colour_primaries and matrix_coeffs 9 (BT.2020)
    } cases[] = {
        {"H.264 Main: 8-bit 4:2:0 without the fields", "h264", h264_sps(77, 0, 0), 8, "4:2:0"},
        {"H.264 High 4:2:2 10-bit", "h264", h264_sps(122, 2, 2), 10, "4:2:2"},
        {"H.264 High 4:4:4", "h264", h264_sps(244, 3, 0), 8, "4:4:4"},
        {"HEVC 4:2:2 10-bit", "hevc", hevc_sps(2, 2, 0, false), 10, "4:2:2"},
        {"HEVC 4:4:4, a conformance window", "hevc", hevc_sps(3, 0, 0, true), 8, "4:4:4"},
        {"HEVC two sub-layers", "hevc", hevc_sps(1, 2, 1, true), 10, "4:2:0"},
        {"H.264 High 10, a VUI with PQ", "h264", h264_sps(110, 1, 2, {true, false, 0, 0}), 10, "4:2:0", 16},
        {"H.264 High, a scaling matrix, POC type 1", "h264", h264_sps(100, 1, 0, {true, true, 1, 0}), 8, "4:2:0", 16},
        {"H.264 Main, POC type 2, no VUI", "h264", h264_sps(77, 0, 0, {false, false, 2, 0}), 8, "4:2:0"},
        {"H.264 High, a scaling list's delta_scale out of range", "h264",
         h264_sps(100, 1, 0, {true, true, 0, 0, true}), 8, "4:2:0", 16},
        {"HEVC, predicted reference picture sets, PQ", "hevc", hevc_sps(1, 2, 0, false, {true, false, 0, 3}), 10,
         "4:2:0", 16},
        {"HEVC, a scaling list, two sub-layers, PQ", "hevc", hevc_sps(1, 0, 1, true, {true, true, 0, 1}), 8, "4:2:0",
         16},
        {"VP9 profile 0", "vp9", vp9_key_frame(0, false, 1, 1, 1), 8, "4:2:0"},
        {"VP9 profile 1 4:2:2", "vp9", vp9_key_frame(1, false, 1, 1, 0), 8, "4:2:2"},
        {"VP9 profile 2 12-bit", "vp9", vp9_key_frame(2, true, 2, 1, 1), 12, "4:2:0"},
        {"VP9 profile 3 RGB", "vp9", vp9_key_frame(3, false, 7, 0, 0), 10, "4:4:4"},
        {"VP9 cut in its sync code", "vp9", {0x82, 0x49}, 0, ""},
        {"no SPS", "h264", annexb_nal({0x68}, {0xCE, 0x38, 0x80}), 0, ""},
        {"H.264 chroma_format_idc longer than 32 bits", "h264", h264_sps_overlong_code(), 0, ""},
        {"a codec it does not read", "mpeg4", {0, 0, 1, 0xB0, 1}, 0, ""},
    };
    for (const Case& c : cases) {
        probe::PictureFormat f = probe::picture_format(c.codec, c.bytes);
        EXPECT_EQ(f.bit_depth, c.bit_depth) << c.what;
        EXPECT_EQ(f.bit_depth_chroma, c.bit_depth) << c.what;  // the builders code one depth for both
        EXPECT_EQ(f.chroma_format, c.chroma) << c.what;
        EXPECT_EQ(f.transfer_characteristics, c.transfer_characteristics) << c.what;
        int bt2020 = c.transfer_characteristics < 0 ? -1 : 9;
        EXPECT_EQ(f.colour_primaries, bt2020) << c.what;
        EXPECT_EQ(f.matrix_coeffs, bt2020) << c.what;
    }
}

TEST(PictureFormat, ReadsChromaFormatAndBothDepthsOfEncoderOutput) {
    struct Case {
        const char* fixture;
        const char* chroma;
        int bit_depth;
    } cases[] = {
        {"hevc/main422_10_1280x720.bin", "4:2:2", 10}, {"hevc/main444_1280x720.bin", "4:4:4", 8},
        {"hevc/main10_1920x1080.bin", "4:2:0", 10},    {"hevc/main_1280x720.bin", "4:2:0", 8},
        {"hevc/main_temporal_layers.bin", "4:2:0", 8},  // sub-layers in profile_tier_level
    };
    for (const Case& c : cases) {
        probe::PictureFormat f = probe::picture_format("hevc", svcp_test::read_fixture(c.fixture));
        EXPECT_EQ(f.chroma_format, c.chroma) << c.fixture;
        EXPECT_EQ(f.bit_depth, c.bit_depth) << c.fixture;
        EXPECT_EQ(f.bit_depth_chroma, c.bit_depth) << c.fixture;
    }
    std::vector<uint8_t> cut = svcp_test::read_fixture("hevc/main422_10_1280x720.bin");
    cut.resize(cut.size() / 3);  // the VPS and the start of the SPS
    probe::PictureFormat f = probe::picture_format("hevc", cut);
    EXPECT_EQ(f.bit_depth, 0);
    EXPECT_EQ(f.chroma_format, "");
}

}  // namespace
