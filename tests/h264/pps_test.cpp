// SPDX-License-Identifier: Apache-2.0
// Picture parameter set: the range tests, the slice-group data, and the
// optional tail behind the more-data test.
#include <gtest/gtest.h>

#include <functional>

#include "h264_syntax.h"

using namespace svcp_test;

namespace {

// Checks how picture parameter sets are read by varying one PPS at a time behind a default SPS, so
// that a failure points to the PPS. Two tests run tables whose setters change a fresh default
// PpsSyntax before check_pps codes and checks it, then compare the verdict and, for slice groups,
// the stored fields. The other two cover the optional tail: whether it is found at shifting bit
// positions, and how many scaling lists it holds. In the table tests slice_group_id must be null
// afterwards, whether the PPS was accepted or not.
H264Checked check_pps(const PpsSyntax& pps) { return check_h264(config(SpsSyntax{}, pps)); }

// set should change no more than the case needs: the other fields keep accepted defaults, so a
// rejection can be put down to the named value.
struct RangeCase {
    const char* what;
    std::function<void(PpsSyntax&)> set;
    bool accepted;
};

TEST(H264Pps, RangeTestsRejectAtTheBound) {
    const RangeCase cases[] = {
        {"seq_parameter_set_id 31 (not matched to the SPS)", [](PpsSyntax& p) { p.seq_parameter_set_id = 31; }, true},
        {"seq_parameter_set_id 32", [](PpsSyntax& p) { p.seq_parameter_set_id = 32; }, false},
        {"num_slice_groups_minus1 7",
         [](PpsSyntax& p) {
             p.num_slice_groups_minus1 = 7;
             // Map type 1 carries no data of its own, so the group count is tested alone. The
             // default type 0 would also need eight run lengths.
             p.slice_group_map_type = 1;
         },
         true},
        {"num_slice_groups_minus1 8",
         [](PpsSyntax& p) {
             p.num_slice_groups_minus1 = 8;
             p.slice_group_map_type = 1;
         },
         false},
        {"slice_group_map_type 7",
         [](PpsSyntax& p) {
             // Without a second slice group the map type is not coded at all, and the 7 would
             // never reach the check.
             p.num_slice_groups_minus1 = 1;
             p.slice_group_map_type = 7;
         },
         false},
        {"num_ref_idx_l0_default_active_minus1 31", [](PpsSyntax& p) { p.num_ref_idx_l0_default_active_minus1 = 31; },
         true},
        {"num_ref_idx_l0_default_active_minus1 32", [](PpsSyntax& p) { p.num_ref_idx_l0_default_active_minus1 = 32; },
         false},
        {"num_ref_idx_l1_default_active_minus1 31", [](PpsSyntax& p) { p.num_ref_idx_l1_default_active_minus1 = 31; },
         true},
        {"num_ref_idx_l1_default_active_minus1 32", [](PpsSyntax& p) { p.num_ref_idx_l1_default_active_minus1 = 32; },
         false},
        {"weighted_bipred_idc 2",
         [](PpsSyntax& p) {
             p.weighted_pred_flag = true;
             // The field is two bits wide, so 3 is the one value that can be coded and must be
             // refused.
             p.weighted_bipred_idc = 2;
         },
         true},
        {"weighted_bipred_idc 3", [](PpsSyntax& p) { p.weighted_bipred_idc = 3; }, false},
        {"pic_init_qp_minus26 -26", [](PpsSyntax& p) { p.pic_init_qp_minus26 = -26; }, true},
        {"pic_init_qp_minus26 25", [](PpsSyntax& p) { p.pic_init_qp_minus26 = 25; }, true},
        {"pic_init_qp_minus26 26", [](PpsSyntax& p) { p.pic_init_qp_minus26 = 26; }, false},
        {"pic_init_qp_minus26 -27", [](PpsSyntax& p) { p.pic_init_qp_minus26 = -27; }, false},
        // Cut to its 8-bit field before the test: 256 + 20 is stored as 20.
        {"pic_init_qp_minus26 276", [](PpsSyntax& p) { p.pic_init_qp_minus26 = 276; }, true},
        {"pic_init_qs_minus26 26", [](PpsSyntax& p) { p.pic_init_qs_minus26 = 26; }, false},
        {"pic_init_qs_minus26 -26", [](PpsSyntax& p) { p.pic_init_qs_minus26 = -26; }, true},
        {"chroma_qp_index_offset 12", [](PpsSyntax& p) { p.chroma_qp_index_offset = 12; }, true},
        {"chroma_qp_index_offset -12", [](PpsSyntax& p) { p.chroma_qp_index_offset = -12; }, true},
        {"chroma_qp_index_offset 13", [](PpsSyntax& p) { p.chroma_qp_index_offset = 13; }, false},
        {"chroma_qp_index_offset -13", [](PpsSyntax& p) { p.chroma_qp_index_offset = -13; }, false},
        {"second_chroma_qp_index_offset is not range-tested",
         [](PpsSyntax& p) {
             // The second offset is written only as part of the tail. Its value of 40 is far
             // outside the -12 to 12 allowed for the first offset, yet it is accepted.
             p.tail = true;
             p.second_chroma_qp_index_offset = 40;
         },
         true},
    };
    for (const RangeCase& c : cases) {
        PpsSyntax pps;
        c.set(pps);
        H264Checked r = check_pps(pps);
        EXPECT_EQ(r.result, c.accepted ? SVCP_OK : SVCP_H264_ERROR) << c.what;
        EXPECT_EQ(r.ctx.pps.slice_group_id, nullptr) << c.what;
    }
}

TEST(H264Pps, SliceGroupDataIsReadAsItsMapTypeCodesIt) {
    struct Case {
        const char* what;
        std::function<void(PpsSyntax&)> set;
        bool accepted;
        // Run for accepted cases; null where the result alone is the point.
        std::function<void(const _SVD_H264_PPS&)> expect;
    };
    const Case cases[] = {
        {"type 0 run lengths",
         [](PpsSyntax& p) {
             p.num_slice_groups_minus1 = 7;
             p.slice_group_map_type = 0;
             // Eight groups need eight run lengths. The last, 300, does not fit in a byte, so a
             // narrower field would show.
             p.run_length_minus1 = {1, 2, 3, 4, 5, 6, 7, 300};
         },
         true,
         [](const _SVD_H264_PPS& p) {
             EXPECT_EQ(p.run_length_minus1[0], 1u);
             EXPECT_EQ(p.run_length_minus1[7], 300u);
         }},
        {"type 2 rectangles",
         [](PpsSyntax& p) {
             p.num_slice_groups_minus1 = 2;
             p.slice_group_map_type = 2;
             // Three groups take two rectangles, as the last group is whatever they leave over.
             // The second has both corners at 5, which shows that equal corners are accepted.
             p.top_left = {0, 5};
             p.bottom_right = {4, 5};
         },
         true,
         [](const _SVD_H264_PPS& p) {
             EXPECT_EQ(p.top_left[1], 5u);
             EXPECT_EQ(p.bottom_right[0], 4u);
         }},
        {"type 2 bottom_right above top_left",
         [](PpsSyntax& p) {
             p.num_slice_groups_minus1 = 1;
             p.slice_group_map_type = 2;
             p.top_left = {6};
             p.bottom_right = {5};
         },
         false, nullptr},
        {"type 4 change rate",
         [](PpsSyntax& p) {
             p.num_slice_groups_minus1 = 1;
             p.slice_group_map_type = 4;
             p.slice_group_change_rate_minus1 = 99;
         },
         true,
         [](const _SVD_H264_PPS& p) {
             // rbsp() writes this flag as 1 for types 3 to 5.
             EXPECT_EQ(p.slice_group_change_direction_flag, 1u);
             EXPECT_EQ(p.slice_group_change_rate_minus1, 99u);
         }},
        {"type 6 ids within both bounds",
         [](PpsSyntax& p) {
             p.num_slice_groups_minus1 = 2;
             p.slice_group_map_type = 6;
             p.pic_size_in_map_units_minus1 = 5;
             p.slice_group_id = {0, 1, 2, 2, 1, 0};
         },
         true, [](const _SVD_H264_PPS& p) { EXPECT_EQ(p.pic_size_in_map_units_minus1, 5u); }},
        {"type 6 id above num_slice_groups_minus1",
         [](PpsSyntax& p) {
             p.num_slice_groups_minus1 = 2;
             p.slice_group_map_type = 6;
             p.pic_size_in_map_units_minus1 = 5;
             // Three groups use 2-bit ids, so 3 can be coded although the highest group is 2.
             p.slice_group_id = {0, 1, 3, 0, 0, 0};
         },
         false, nullptr},
        {"type 6 one map unit, id 0",
         [](PpsSyntax& p) {
             p.num_slice_groups_minus1 = 1;
             p.slice_group_map_type = 6;
             p.pic_size_in_map_units_minus1 = 0;
             p.slice_group_id = {0};
         },
         true, nullptr},
        {"type 6 one map unit, id 1 above pic_size_in_map_units_minus1",
         [](PpsSyntax& p) {
             p.num_slice_groups_minus1 = 1;
             p.slice_group_map_type = 6;
             p.pic_size_in_map_units_minus1 = 0;
             // Id 1 is within the group bound, since num_slice_groups_minus1 is 1, but exceeds
             // pic_size_in_map_units_minus1, which is 0. The second bound alone causes the
             // rejection.
             p.slice_group_id = {1};
         },
         false, nullptr},
        {"type 6 eight groups use 3-bit ids",
         [](PpsSyntax& p) {
             p.num_slice_groups_minus1 = 7;
             p.slice_group_map_type = 6;
             p.pic_size_in_map_units_minus1 = 9;
             p.slice_group_id = {7, 6, 5, 4, 3, 2, 1, 0, 7, 7};
             // This offset follows the ten 3-bit ids. Reading them with another width would shift
             // it away from 5.
             p.chroma_qp_index_offset = 5;
         },
         true, [](const _SVD_H264_PPS& p) { EXPECT_EQ(p.chroma_qp_index_offset, 5); }},
        {"type 6 ids run out with the payload",
         [](PpsSyntax& p) {
             p.num_slice_groups_minus1 = 1;
             p.slice_group_map_type = 6;
             // Announces 8001 ids while two are written, so the read must stop at the end of the
             // payload and fail, and the id array must still be released.
             p.pic_size_in_map_units_minus1 = 8000;
             p.slice_group_id = {0, 1};
         },
         false, nullptr},
    };
    for (const Case& c : cases) {
        PpsSyntax pps;
        c.set(pps);
        H264Checked r = check_pps(pps);
        EXPECT_EQ(r.result, c.accepted ? SVCP_OK : SVCP_H264_ERROR) << c.what;
        // The id array never outlives the parse (the leak checker of the
        // sanitizer build sees a missed release).
        EXPECT_EQ(r.ctx.pps.slice_group_id, nullptr) << c.what;
        if (c.accepted && c.expect) c.expect(r.ctx.pps);
    }
}

// The tail of the PPS, absent and present, with its last bits at every bit
// alignment relative to the reader's refills (pic_parameter_set_id shifts it).
TEST(H264Pps, MoreDataTestFindsTheTailAtEveryAlignment) {
    // The id is coded with a length that grows with its value, from 1 bit for 0 to 13 bits for 69,
    // and moves everything behind it.
    for (uint32_t id = 0; id < 70; ++id) {
        PpsSyntax plain;
        plain.pic_parameter_set_id = id;
        plain.chroma_qp_index_offset = 4;
        H264Checked a = check_pps(plain);
        ASSERT_EQ(a.result, SVCP_OK) << id;
        EXPECT_EQ(a.ctx.pps.transform_8x8_mode_flag, 0u) << id;
        EXPECT_EQ(a.ctx.pps.pic_scaling_matrix_present_flag, 0u) << id;
        // Without a tail the second offset takes the value of the first. The 4 set above tells
        // this apart from a field left at 0 and from the default of -2.
        EXPECT_EQ(a.ctx.pps.second_chroma_qp_index_offset, 4) << id;

        // The copy keeps the id and the first offset of 4, so a result of -3 can come only from
        // the tail.
        PpsSyntax tailed = plain;
        tailed.tail = true;
        tailed.transform_8x8_mode_flag = true;
        tailed.second_chroma_qp_index_offset = -3;
        H264Checked b = check_pps(tailed);
        ASSERT_EQ(b.result, SVCP_OK) << id;
        EXPECT_EQ(b.ctx.pps.transform_8x8_mode_flag, 1u) << id;
        EXPECT_EQ(b.ctx.pps.pic_scaling_matrix_present_flag, 0u) << id;
        EXPECT_EQ(b.ctx.pps.second_chroma_qp_index_offset, -3) << id;
    }
}

TEST(H264Pps, ScalingListsSixOrEightByTransform8x8Mode) {
    PpsSyntax p;
    p.tail = true;
    p.pic_scaling_matrix_present_flag = true;
    // 8 - 8 = 0 at the first entry ends the list at once and selects the default matrix.
    p.scaling_list[0] = {true, {-8}};
    p.scaling_list[5] = {true, std::vector<int32_t>(16, 0)};
    p.scaling_list[5].delta_scale[0] = 4;  // 12 everywhere
    p.second_chroma_qp_index_offset = 7;
    for (bool t8x8 : {false, true}) {
        p.transform_8x8_mode_flag = t8x8;
        // List 7 is coded only in the 8x8 pass. Its 64 zero deltas leave the scale at the starting
        // value of 8.
        p.scaling_list[7] = {t8x8, std::vector<int32_t>(64, 0)};
        H264Checked c = check_pps(p);
        ASSERT_EQ(c.result, SVCP_OK) << t8x8;
        EXPECT_EQ(c.ctx.pps.UseDefaultScalingMatrix4x4Flag[0], 1u);
        // The default is only flagged: the list itself holds the starting scale 8 throughout, not
        // the default matrix.
        EXPECT_EQ(c.ctx.pps.ScalingList4x4[0][15], 8u);
        EXPECT_EQ(c.ctx.pps.ScalingList4x4[5][9], 12u);
        EXPECT_EQ(c.ctx.pps.pic_scaling_list_present_flag[7], t8x8 ? 1u : 0u);
        // List 7 is stored as the second 8x8 list, index 1. When it is not coded, its entries are
        // 0.
        EXPECT_EQ(c.ctx.pps.ScalingList8x8[1][63], t8x8 ? 8u : 0u);
        // Coded behind the lists, so a reader that took the wrong number of list flags would miss
        // the 7.
        EXPECT_EQ(c.ctx.pps.second_chroma_qp_index_offset, 7) << t8x8;
    }
}

}  // namespace
