// SPDX-License-Identifier: Apache-2.0
// libx264 parameter sets (tests/data/h264/gen.sh): the check reports what the
// encoder was asked for, and every truncation of them fails cleanly.
#include <gtest/gtest.h>

#include <string>

#include "h264_syntax.h"

using namespace svcp_test;

namespace {

// Runs the H.264 check over encoder-made fixtures and compares what it reports with a table of
// expected values. The table drives two tests: one checks each whole file against its row, the
// other feeds the check each prefix of the same files. Two further tests take one fixture each and
// look deeper, at HRD and timing data in the SPS and at scaling lists in the PPS. A new row is
// therefore covered by the truncation test as well.
struct EncoderCase {
    const char* file;
    int result;
    // sar packs the width into the upper 16 bits and the height into the lower 16, so 16:11 is
    // 0x0010000B. level_idc is ten times the level number: 31 is level 3.1.
    uint32_t profile_idc, level_idc, width, height, sar;
    uint8_t frame_mbs_only_flag, chroma_format_idc;
};

const EncoderCase kEncoderCases[] = {
    {"baseline_1280x720.264", SVCP_OK, 66, 31, 1280, 720, 0x00010001, 1, 1},
    {"baseline_1280x720_pps_first.264", SVCP_OK, 66, 31, 1280, 720, 0x00010001, 1, 1},
    {"main_854x480.264", SVCP_OK, 77, 30, 854, 480, 0x00010001, 1, 1},
    {"high_1920x1080.264", SVCP_OK, 100, 40, 1920, 1080, 0x00010001, 1, 1},
    {"high10_1280x720.264", SVCP_OK, 110, 31, 1280, 720, 0x00010001, 1, 1},
    {"high422_1280x720.264", SVCP_OK, 122, 31, 1280, 720, 0x00010001, 1, 2},
    {"main_1920x1080i.264", SVCP_OK, 77, 40, 1920, 1080, 0x00010001, 0, 1},
    {"high_sar_16_11.264", SVCP_OK, 100, 30, 720, 576, 0x0010000B, 1, 1},
    {"high_sar_4_3.264", SVCP_OK, 100, 30, 720, 576, 0x00040003, 1, 1},
    {"high_sar_7_5.264", SVCP_OK, 100, 30, 720, 576, 0x00070005, 1, 1},
    {"high_hrd.264", SVCP_OK, 100, 30, 640, 360, 0x00010001, 1, 1},
    {"high_cqm.264", SVCP_OK, 100, 30, 640, 360, 0x00010001, 1, 1},
    // High 4:4:4 Predictive is not among the profiles this parse accepts.
    {"high444_1280x720.264", SVCP_H264_ERROR, 244, 0, 0, 0, 0, 0, 0},
};

TEST(H264EncoderOutput, ReportsWhatTheEncoderWasAskedFor) {
    for (const EncoderCase& e : kEncoderCases) {
        H264Checked c = check_h264(read_fixture(std::string("h264/") + e.file));
        // A wrong result ends the test here, since the fields below mean little after it.
        ASSERT_EQ(c.result, e.result) << e.file;
        // Profile and size are compared for the rejected row too: profile_idc 244 must still be
        // readable in the context while width and height stay 0.
        EXPECT_EQ(c.ctx.sps.profile_idc, e.profile_idc) << e.file;
        EXPECT_EQ(c.ctx.width, e.width) << e.file;
        EXPECT_EQ(c.ctx.height, e.height) << e.file;
        // The remaining zeros in a rejected row are fillers, not expectations, so they are not
        // compared.
        if (e.result != SVCP_OK) continue;
        EXPECT_EQ(c.ctx.sps.level_idc, e.level_idc) << e.file;
        EXPECT_EQ(c.ctx.sar, e.sar) << e.file;
        EXPECT_EQ(c.ctx.sps.frame_mbs_only_flag, e.frame_mbs_only_flag) << e.file;
        EXPECT_EQ(c.ctx.sps.chroma_format_idc, e.chroma_format_idc) << e.file;
    }
}

TEST(H264EncoderOutput, HrdAndTimingInformationAreReadThrough) {
    H264Checked c = check_h264(read_fixture("h264/high_hrd.264"));
    ASSERT_EQ(c.result, SVCP_OK);
    EXPECT_EQ(c.ctx.sps.nal_hrd_parameters_present_flag, 1u);
    EXPECT_EQ(c.ctx.sps.timing_info_present_flag, 1u);
    EXPECT_EQ(c.ctx.sps.num_units_in_tick, 1u);
    EXPECT_EQ(c.ctx.sps.time_scale, 50u);
    // This flag is coded behind the timing and HRD fields, so a wrong HRD length would shift it.
    EXPECT_EQ(c.ctx.sps.bitstream_restriction_flag, 1u);
}

// x264 sends the custom 8x8 matrices (raster ramps 6.. and 9..) in the PPS
// and leaves the 4x4 ones, equal to the default, not present.
TEST(H264EncoderOutput, PpsScalingListsHoldTheEncodersMatrices) {
    H264Checked c = check_h264(read_fixture("h264/high_cqm.264"));
    ASSERT_EQ(c.result, SVCP_OK);
    const _SVD_H264_PPS& pps = c.ctx.pps;
    EXPECT_EQ(pps.transform_8x8_mode_flag, 1u);
    EXPECT_EQ(pps.pic_scaling_matrix_present_flag, 1u);
    // Flags 0 to 5 belong to the 4x4 lists, 6 and 7 to the two 8x8 lists.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(pps.pic_scaling_list_present_flag[i], 0u) << i;
    EXPECT_EQ(pps.pic_scaling_list_present_flag[6], 1u);
    EXPECT_EQ(pps.pic_scaling_list_present_flag[7], 1u);
    for (int k = 0; k < 64; ++k) {
        EXPECT_EQ(pps.ScalingList8x8[0][k], 6 + k) << k;
        EXPECT_EQ(pps.ScalingList8x8[1][k], 9 + k) << k;
    }
    EXPECT_EQ(pps.UseDefaultScalingMatrix8x8Flag[0], 0u);
    // Coded right after the lists, so it also shows that they were consumed to their exact end.
    EXPECT_EQ(pps.second_chroma_qp_index_offset, -2);
    EXPECT_EQ(c.ctx.sps.seq_scaling_matrix_present_flag, 0u);
}

// Cut at every byte: 0, 2 or -104, never a read past the cut (the sanitizer
// build sees one) and never a size reported without both parameter sets.
TEST(H264EncoderOutput, EveryTruncationFailsCleanly) {
    for (const EncoderCase& e : kEncoderCases) {
        const std::vector<uint8_t> full = read_fixture(std::string("h264/") + e.file);
        // Both ends are included: n = 0 is an empty input and n = full.size() the whole file.
        for (size_t n = 0; n <= full.size(); ++n) {
            HeapBuffer buf(full, n);
            // The context gets no values here, yet its fields are read after every result, so the
            // check has to set them on each return path.
            _SVD_H264_CTX ctx;
            int r = svd_h264_check(buf.data(), buf.size(), &ctx);
            ASSERT_TRUE(r == SVCP_OK || r == SVCP_NO_HEADER || r == SVCP_H264_ERROR) << e.file << " " << n << ": " << r;
            EXPECT_EQ(ctx.pps.slice_group_id, nullptr);
            if (r != SVCP_OK) {
                EXPECT_EQ(ctx.width, 0u) << e.file << " " << n;
                EXPECT_EQ(ctx.sar, 0u) << e.file << " " << n;
            }
        }
    }
}

}  // namespace
