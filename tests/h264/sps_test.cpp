// SPDX-License-Identifier: Apache-2.0
// Sequence parameter set: the range tests, the scaling lists, and the
// derivation of the reported size and sample aspect ratio.
#include <gtest/gtest.h>

#include <functional>

#include "h264_syntax.h"
#include "video/h264/h264_parse.h"

using namespace svcp_test;

namespace {

// Two routes are tested. The H264Sps tests fill an SpsSyntax, turn it into a configuration with a
// default PPS, run check_h264 and look at the result code and the context it filled. The
// H264Derive tests skip the bitstream: they fill the parsed _SVD_H264_SPS by hand and call the
// derivation functions directly, so they can combine values freely. Most checks are table driven,
// and each row starts from a fresh structure, so no row depends on the one before. A setter that
// assigns high() or with_restriction() replaces the whole structure and so must do that before it
// sets a field.
SpsSyntax high() {
    SpsSyntax s;
    s.profile_idc = 100;
    return s;
}

// Both flags are needed: the bitstream restriction elements lie inside the VUI, and are coded only
// when their own flag is set too. Without either one, an out-of-range denominator or motion vector
// length would never reach the checker.
SpsSyntax with_restriction() {
    SpsSyntax s;
    s.vui_parameters_present_flag = true;
    s.bitstream_restriction_flag = true;
    return s;
}

struct RangeCase {
    const char* what;
    // Edits a default SpsSyntax in place. Rows for the chroma format and bit depths start from
    // high(), because those elements are coded only for the high profiles.
    std::function<void(SpsSyntax&)> set;
    // False stands for SVCP_H264_ERROR exactly, so a row that fails with some other code does not
    // count as rejected.
    bool accepted;
};

// Each bound from both sides, through the whole check with a good PPS.
TEST(H264Sps, RangeTestsRejectAtTheBound) {
    // clang-format off
    const RangeCase cases[] = {
        {"profile_idc 66", [](SpsSyntax& s) { s.profile_idc = 66; }, true},
        {"profile_idc 77", [](SpsSyntax& s) { s.profile_idc = 77; }, true},
        {"profile_idc 100", [](SpsSyntax& s) { s.profile_idc = 100; }, true},
        {"profile_idc 110", [](SpsSyntax& s) { s.profile_idc = 110; }, true},
        {"profile_idc 122", [](SpsSyntax& s) { s.profile_idc = 122; }, true},
        {"profile_idc 144", [](SpsSyntax& s) { s.profile_idc = 144; }, true},
        {"profile_idc 88", [](SpsSyntax& s) { s.profile_idc = 88; }, false},
        {"profile_idc 118", [](SpsSyntax& s) { s.profile_idc = 118; }, false},
        {"profile_idc 244", [](SpsSyntax& s) { s.profile_idc = 244; }, false},
        {"chroma_format_idc 3", [](SpsSyntax& s) { s = high(); s.chroma_format_idc = 3; s.separate_colour_plane_flag = true; }, true},
        {"chroma_format_idc 4", [](SpsSyntax& s) { s = high(); s.chroma_format_idc = 4; }, false},
        {"bit_depth_luma_minus8 4", [](SpsSyntax& s) { s = high(); s.bit_depth_luma_minus8 = 4; }, true},
        {"bit_depth_luma_minus8 5", [](SpsSyntax& s) { s = high(); s.bit_depth_luma_minus8 = 5; }, false},
        {"bit_depth_chroma_minus8 4", [](SpsSyntax& s) { s = high(); s.bit_depth_chroma_minus8 = 4; }, true},
        {"bit_depth_chroma_minus8 5", [](SpsSyntax& s) { s = high(); s.bit_depth_chroma_minus8 = 5; }, false},
        {"log2_max_frame_num_minus4 12", [](SpsSyntax& s) { s.log2_max_frame_num_minus4 = 12; }, true},
        {"log2_max_frame_num_minus4 13", [](SpsSyntax& s) { s.log2_max_frame_num_minus4 = 13; }, false},
        {"pic_order_cnt_type 3", [](SpsSyntax& s) { s.pic_order_cnt_type = 3; }, false},
        {"log2_max_pic_order_cnt_lsb_minus4 12", [](SpsSyntax& s) { s.pic_order_cnt_type = 0; s.log2_max_pic_order_cnt_lsb_minus4 = 12; }, true},
        {"log2_max_pic_order_cnt_lsb_minus4 13", [](SpsSyntax& s) { s.pic_order_cnt_type = 0; s.log2_max_pic_order_cnt_lsb_minus4 = 13; }, false},
        {"num_ref_frames_in_pic_order_cnt_cycle 16", [](SpsSyntax& s) { s.pic_order_cnt_type = 1; s.offset_for_ref_frame.assign(16, -3); }, true},
        {"num_ref_frames_in_pic_order_cnt_cycle 17", [](SpsSyntax& s) { s.pic_order_cnt_type = 1; s.offset_for_ref_frame.assign(17, -3); }, false},
        // Cut to its 8-bit field before the test: 257 is stored as 1.
        {"num_ref_frames_in_pic_order_cnt_cycle 257", [](SpsSyntax& s) { s.pic_order_cnt_type = 1; s.num_ref_frames_in_pic_order_cnt_cycle_override = 257; s.offset_for_ref_frame = {5}; }, true},
        {"max_num_ref_frames 16", [](SpsSyntax& s) { s.max_num_ref_frames = 16; }, true},
        {"max_num_ref_frames 17", [](SpsSyntax& s) { s.max_num_ref_frames = 17; }, false},
        {"aspect_ratio_idc 16", [](SpsSyntax& s) { s.vui_parameters_present_flag = s.aspect_ratio_info_present_flag = true; s.aspect_ratio_idc = 16; }, true},
        {"aspect_ratio_idc 17", [](SpsSyntax& s) { s.vui_parameters_present_flag = s.aspect_ratio_info_present_flag = true; s.aspect_ratio_idc = 17; }, false},
        {"aspect_ratio_idc 254", [](SpsSyntax& s) { s.vui_parameters_present_flag = s.aspect_ratio_info_present_flag = true; s.aspect_ratio_idc = 254; }, false},
        {"cpb_cnt_minus1 31", [](SpsSyntax& s) { s.vui_parameters_present_flag = s.nal_hrd_parameters_present_flag = true; s.hrd.cpb_cnt_minus1 = 31; }, true},
        {"cpb_cnt_minus1 32", [](SpsSyntax& s) { s.vui_parameters_present_flag = s.nal_hrd_parameters_present_flag = true; s.hrd.cpb_cnt_minus1 = 32; }, false},
        {"vcl cpb_cnt_minus1 32", [](SpsSyntax& s) { s.vui_parameters_present_flag = s.vcl_hrd_parameters_present_flag = true; s.hrd.cpb_cnt_minus1 = 32; }, false},
        {"max_bytes_per_pic_denom 16", [](SpsSyntax& s) { s = with_restriction(); s.max_bytes_per_pic_denom = 16; }, true},
        {"max_bytes_per_pic_denom 17", [](SpsSyntax& s) { s = with_restriction(); s.max_bytes_per_pic_denom = 17; }, false},
        {"max_bits_per_mb_denom 16", [](SpsSyntax& s) { s = with_restriction(); s.max_bits_per_mb_denom = 16; }, true},
        {"max_bits_per_mb_denom 17", [](SpsSyntax& s) { s = with_restriction(); s.max_bits_per_mb_denom = 17; }, false},
        {"log2_max_mv_length_horizontal 17", [](SpsSyntax& s) { s = with_restriction(); s.log2_max_mv_length_horizontal = 17; }, false},
        {"log2_max_mv_length_vertical 17", [](SpsSyntax& s) { s = with_restriction(); s.log2_max_mv_length_vertical = 17; }, false},
        {"max_dec_frame_buffering = max_num_reorder_frames", [](SpsSyntax& s) { s = with_restriction(); s.max_num_reorder_frames = 4; s.max_dec_frame_buffering = 4; s.max_num_ref_frames = 4; }, true},
        {"max_dec_frame_buffering < max_num_reorder_frames", [](SpsSyntax& s) { s = with_restriction(); s.max_num_reorder_frames = 4; s.max_dec_frame_buffering = 3; s.max_num_ref_frames = 1; }, false},
        {"max_dec_frame_buffering < max_num_ref_frames", [](SpsSyntax& s) { s = with_restriction(); s.max_num_ref_frames = 4; s.max_dec_frame_buffering = 3; }, false},
    };
    // clang-format on
    for (const RangeCase& c : cases) {
        // Built anew for each row, so that an out-of-range value from one row cannot decide the
        // result of the next.
        SpsSyntax sps;
        c.set(sps);
        // The PPS is the default one in every row, which leaves the SPS edit as the only
        // difference between an accepted and a rejected configuration.
        H264Checked r = check_h264(config(sps, PpsSyntax{}));
        EXPECT_EQ(r.result, c.accepted ? SVCP_OK : SVCP_H264_ERROR) << c.what;
    }
}

TEST(H264Sps, StoresTheElementsItReads) {
    SpsSyntax s = high();
    // constraint_set0_flag is the highest of four bits: 0x5 is 0101, which gives set0 = 0, set1 =
    // 1, set2 = 0 and set3 = 1.
    s.constraint_flags = 0x5;  // constraint_set1_flag, constraint_set3_flag
    s.level_idc = 41;
    s.seq_parameter_set_id = 7;
    s.chroma_format_idc = 2;
    s.bit_depth_luma_minus8 = 2;
    // Type 1 is the one that codes the three offset elements below; with type 0 or 2 they would
    // not be in the bitstream.
    s.pic_order_cnt_type = 1;
    // Negative here and in the cycle list, positive next to it, so that a wrong sign mapping of
    // the signed codes shows up.
    s.offset_for_non_ref_pic = -5;
    s.offset_for_top_to_bottom_field = 9;
    // The cycle count is not set on its own: it follows from the three entries, and is expected
    // back as 3.
    s.offset_for_ref_frame = {1, -2, 3};
    s.max_num_ref_frames = 4;
    s.vui_parameters_present_flag = true;
    s.video_signal_type_present_flag = true;
    s.chroma_loc_info_present_flag = true;
    s.nal_hrd_parameters_present_flag = true;
    s.vcl_hrd_parameters_present_flag = true;
    // Three CPB entries, in both the NAL and the VCL parameters. The reader has to step over each
    // entry in full, or the restriction values after them come out wrong.
    s.hrd.cpb_cnt_minus1 = 2;
    s.bitstream_restriction_flag = true;
    s.max_num_reorder_frames = 2;
    // Has to be at least max_num_reorder_frames (2) and max_num_ref_frames (4), or the check
    // rejects the SPS; 4 is the smallest value that passes.
    s.max_dec_frame_buffering = 4;
    H264Checked c = check_h264(config(s, PpsSyntax{}));
    ASSERT_EQ(c.result, SVCP_OK);
    const _SVD_H264_SPS& sps = c.ctx.sps;
    EXPECT_EQ(sps.constraint_set0_flag, 0u);
    EXPECT_EQ(sps.constraint_set1_flag, 1u);
    EXPECT_EQ(sps.constraint_set3_flag, 1u);
    EXPECT_EQ(sps.level_idc, 41u);
    EXPECT_EQ(sps.seq_parameter_set_id, 7u);
    EXPECT_EQ(sps.chroma_format_idc, 2u);
    EXPECT_EQ(sps.bit_depth_luma_minus8, 2u);
    EXPECT_EQ(sps.offset_for_non_ref_pic, -5);
    EXPECT_EQ(sps.offset_for_top_to_bottom_field, 9);
    EXPECT_EQ(sps.num_ref_frames_in_pic_order_cnt_cycle, 3u);
    EXPECT_EQ(sps.offset_for_ref_frame[2], 3);
    EXPECT_EQ(sps.max_num_ref_frames, 4u);
    EXPECT_EQ(sps.video_signal_type_present_flag, 1u);
    EXPECT_EQ(sps.nal_hrd_parameters_present_flag, 1u);
    EXPECT_EQ(sps.vcl_hrd_parameters_present_flag, 1u);
    EXPECT_EQ(sps.max_num_reorder_frames, 2u);
    EXPECT_EQ(sps.max_dec_frame_buffering, 4u);
    EXPECT_EQ(c.ctx.height, 720u);
}

// A list that is present holds its values in raster order; one that
// signals the default holds 8 everywhere with its flag set; one that is not
// present keeps the cleared context's zeros (no fall-back rule).
TEST(H264Sps, ScalingListsAreStoredInRasterOrderWithoutFallBack) {
    // The scaling matrix flag is coded only for the high profiles, so the default profile would
    // not carry any list.
    SpsSyntax s = high();
    s.chroma_format_idc = 3;  // still eight lists, not twelve
    s.seq_scaling_matrix_present_flag = true;
    // List 0: scan index j holds 8 + j.
    s.scaling_list[0] = {true, std::vector<int32_t>(16, 1)};
    // The first delta is added to a starting value of 8. Zero keeps index 0 at 8, and the fifteen
    // deltas of 1 then count up to 23 at index 15.
    s.scaling_list[0].delta_scale[0] = 0;
    // 8 - 8 = 0 as the first value signals the default matrix. The list ends there, so one delta
    // is all that is coded.
    s.scaling_list[1] = {true, {-8}};
    s.scaling_list[6] = {true, std::vector<int32_t>(64, 0)};  // 16 everywhere
    // 8 + 8 = 16 at index 0, and the 63 zero deltas repeat it. Lists 0 to 5 are the 4x4 ones; 6
    // and 7 are stored as 8x8 lists 0 and 1.
    s.scaling_list[6].delta_scale[0] = 8;
    s.scaling_list[7] = {true, {-8}};
    H264Checked c = check_h264(config(s, PpsSyntax{}));
    ASSERT_EQ(c.result, SVCP_OK);
    const _SVD_H264_SPS& sps = c.ctx.sps;
    // Zig-zag scan index to raster position: index 2 is position 4, the first column of the second
    // row, so ScalingList4x4[0][4] must hold 8 + 2 = 10. Distinct values make any swapped pair
    // visible.
    const uint8_t scan4[16] = {0, 1, 4, 8, 5, 2, 3, 6, 9, 12, 13, 10, 7, 11, 14, 15};
    for (int j = 0; j < 16; ++j) EXPECT_EQ(sps.ScalingList4x4[0][scan4[j]], 8 + j) << j;
    EXPECT_EQ(sps.UseDefaultScalingMatrix4x4Flag[0], 0u);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(sps.ScalingList4x4[1][k], 8u);
    EXPECT_EQ(sps.UseDefaultScalingMatrix4x4Flag[1], 1u);
    // List 2 was never set, so its present flag is 0 and nothing is copied from list 1, although
    // the standard's fall-back rule would do so.
    for (int k = 0; k < 16; ++k) EXPECT_EQ(sps.ScalingList4x4[2][k], 0u);
    EXPECT_EQ(sps.seq_scaling_list_present_flag[2], 0u);
    // All 64 entries are equal, so the comparison needs no 8x8 scan table.
    for (int k = 0; k < 64; ++k) EXPECT_EQ(sps.ScalingList8x8[0][k], 16u);
    EXPECT_EQ(sps.UseDefaultScalingMatrix8x8Flag[1], 1u);
    EXPECT_EQ(sps.ScalingList8x8[1][63], 8u);
    // The elements after the lists were found where they are.
    EXPECT_EQ(c.ctx.width, 1280u);
    EXPECT_EQ(c.ctx.height, 720u);
}

TEST(H264Sps, ScalingListDeltaWrapsModulo256) {
    SpsSyntax s = high();
    s.seq_scaling_matrix_present_flag = true;
    // 8 - 9 + 256 = 255, then 255 + 2 = 1 (mod 256), then kept by 0 deltas.
    s.scaling_list[0] = {true, {-9, 2}};
    // Neither 255 nor 1 is zero, so the list does not end early and needs all sixteen deltas; the
    // fourteen added zeros supply the rest.
    s.scaling_list[0].delta_scale.resize(16, 0);
    H264Checked c = check_h264(config(s, PpsSyntax{}));
    ASSERT_EQ(c.result, SVCP_OK);
    EXPECT_EQ(c.ctx.sps.ScalingList4x4[0][0], 255u);
    // Positions 0, 1 and 15 are the same in zig-zag and raster order, so these three can be read
    // without mapping.
    EXPECT_EQ(c.ctx.sps.ScalingList4x4[0][1], 1u);
    EXPECT_EQ(c.ctx.sps.ScalingList4x4[0][15], 1u);
}

struct SizeCase {
    const char* what;
    // Both count in units of 16 samples, less one: 79 gives 80 * 16 = 1280 columns and 44 gives 45
    // * 16 = 720 rows.
    uint16_t width_mbs_minus1, height_map_units_minus1;
    // With frame_mbs_only_flag 0 a map unit covers two macroblock rows: 33 gives 34 * 16 * 2 =
    // 1088. The same flag doubles the vertical crop unit.
    uint8_t frame_mbs_only_flag, chroma_format_idc;
    // In crop units, not samples. For 4:2:0 a unit is 2 columns by 2 rows, or 4 rows when fields
    // are allowed: 1088 - 4 * 2 and 1088 - 2 * 4 both give 1080. For 4:2:2 it is 2 by 1, and for
    // 4:4:4 and monochrome 1 by 1.
    uint16_t left, right, top, bottom;  // frame_cropping_flag 1 when any is set
    // When the crop takes the whole width or height, the coded size is expected: (4 + 4) * 4 = 32
    // rows leaves nothing of a 32-row frame, so 16 x 32 is reported.
    uint32_t width, height;
};

TEST(H264Derive, PictureSizeIsTheCroppedFrame) {
    // clang-format off
    const SizeCase cases[] = {
        {"720p, no cropping", 79, 44, 1, 1, 0, 0, 0, 0, 1280, 720},
        {"1080p, 4:2:0 bottom crop", 119, 67, 1, 1, 0, 0, 0, 4, 1920, 1080},
        {"1080i: frame height, field crop unit", 119, 33, 0, 1, 0, 0, 0, 2, 1920, 1080},
        {"854 x 480, right crop", 53, 29, 1, 1, 0, 5, 0, 0, 854, 480},
        {"4:2:2 crops rows singly", 119, 67, 1, 2, 0, 0, 0, 8, 1920, 1080},
        {"4:4:4 crops columns singly", 79, 44, 1, 3, 3, 3, 0, 0, 1274, 720},
        {"monochrome", 79, 44, 1, 0, 1, 1, 1, 1, 1278, 718},
        {"largest coded size", 0xFFFF, 0xFFFF, 0, 1, 0, 0, 0, 0, 1048576, 2097152},
        // A rectangle that leaves nothing: the coded size, never a wrapped one.
        {"horizontal crop = width", 79, 44, 1, 1, 320, 320, 0, 0, 1280, 720},
        {"vertical crop > height", 79, 44, 1, 1, 0, 0, 0xFFFF, 0xFFFF, 1280, 720},
        {"field crop unit exceeds frame", 0, 0, 0, 1, 0, 0, 4, 4, 16, 32},
    };
    // clang-format on
    for (const SizeCase& c : cases) {
        _SVD_H264_SPS sps{};
        sps.pic_width_in_mbs_minus1 = c.width_mbs_minus1;
        sps.pic_height_in_map_units_minus1 = c.height_map_units_minus1;
        sps.frame_mbs_only_flag = c.frame_mbs_only_flag;
        sps.chroma_format_idc = c.chroma_format_idc;
        // Follows from the offsets, so a row of four zeros also covers the path without cropping.
        sps.frame_cropping_flag = (c.left | c.right | c.top | c.bottom) != 0;
        sps.frame_crop_left_offset = c.left;
        sps.frame_crop_right_offset = c.right;
        sps.frame_crop_top_offset = c.top;
        sps.frame_crop_bottom_offset = c.bottom;
        PictureSize size = h264::derive_picture_size(sps);
        EXPECT_EQ(size.width, c.width) << c.what;
        EXPECT_EQ(size.height, c.height) << c.what;
    }
}

// If the stale offset were applied, 4 units of 2 rows would come off and the height would be 712.
TEST(H264Derive, CropOffsetsWithoutFrameCroppingFlagAreIgnored) {
    _SVD_H264_SPS sps{};
    sps.pic_width_in_mbs_minus1 = 79;
    sps.pic_height_in_map_units_minus1 = 44;
    sps.frame_mbs_only_flag = 1;
    sps.chroma_format_idc = 1;
    sps.frame_crop_bottom_offset = 4;  // left by an earlier, rejected SPS
    EXPECT_EQ(h264::derive_picture_size(sps).height, 720u);
}

TEST(H264Derive, SampleAspectRatioFromTableE1OrExplicit) {
    struct Case {
        uint8_t vui, info, idc;
        // Used only with idc 255, the explicit ratio; for the other values the ratio comes from
        // the table.
        uint16_t sar_width, sar_height;
        // Width in the upper 16 bits, height in the lower: idc 2 is 12:11, so 0x000C000B, and idc
        // 13 is 160:99, so 0x00A00063. Zero means that no ratio is given.
        uint32_t sar;
    };
    // clang-format off
    const Case cases[] = {
        {0, 1, 4, 0, 0, 0},  // no VUI: stale aspect ratio fields are not used
        {1, 0, 4, 0, 0, 0},
        {1, 1, 0, 0, 0, 0},
        {1, 1, 1, 0, 0, 0x00010001},
        {1, 1, 2, 0, 0, 0x000C000B},
        {1, 1, 13, 0, 0, 0x00A00063},
        {1, 1, 14, 0, 0, 0x00040003},
        {1, 1, 15, 0, 0, 0x00030002},
        {1, 1, 16, 0, 0, 0x00020001},
        {1, 1, 255, 4, 3, 0x00040003},
        {1, 1, 255, 0xFFFF, 0xFFFF, 0xFFFFFFFF},
    };
    // clang-format on
    for (const Case& c : cases) {
        _SVD_H264_SPS sps{};
        sps.vui_parameters_present_flag = c.vui;
        sps.aspect_ratio_info_present_flag = c.info;
        sps.aspect_ratio_idc = c.idc;
        sps.sar_width = c.sar_width;
        sps.sar_height = c.sar_height;
        // Widened to int because a uint8_t would be streamed as a character and leave the failing
        // row unreadable.
        EXPECT_EQ(h264::derive_sample_aspect_ratio(sps), c.sar) << int{c.idc};
    }
}

}  // namespace
