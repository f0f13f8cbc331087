// SPDX-License-Identifier: Apache-2.0
// PPS parse up to pps_extension_flag: tiles, deblocking control and
// scaling_list_data.
#include <gtest/gtest.h>

#include <cstddef>

#include "hevc_syntax.h"

using namespace svcp_test;

namespace {

// Gives a byte view of the context, so that a check can address it by offset and cover ranges
// without going through a field. The offsets passed with it are tied to the layout of
// _SVD_HEVC_CTX and move when a field is added or resized. The pointer is good only while c lives.
const uint8_t* raw(const HevcChecked& c) { return reinterpret_cast<const uint8_t*>(&c.ctx); }

// What follows the branch under test comes out right only when the branch
// read exactly its own bits.
void expect_tail(const HevcChecked& c, const char* what) {
    // These are the values with_tail() sets, so the Pps under test has to start from it. The four
    // elements are coded last before the trailing bits, as 1, 00100, 1, 0. One bit too many or too
    // few read earlier shifts that pattern and at least one of the checks fails. The text in what
    // names the case in the failure message.
    EXPECT_EQ(c->lists_modification_present_flag, 1) << what;
    EXPECT_EQ(c->log2_parallel_merge_level_minus2, 3) << what;
    EXPECT_EQ(c->slice_segment_header_extension_present_flag, 1) << what;
    EXPECT_EQ(c->pps_extension_flag, 0) << what;
}

// The three values differ from the Pps defaults of 0, 2 and 0, so a tail read from the wrong bits
// is unlikely to look right by chance. extension_flag keeps its default 0, which expect_tail()
// checks as the fourth element.
Pps with_tail() {
    Pps p;
    p.lists_modification_present_flag = 1;
    p.log2_parallel_merge_level_minus2 = 3;
    p.slice_segment_header_extension_present_flag = 1;
    return p;
}

// Values near the ends of their ranges are mixed with untouched defaults: fields not set here,
// such as sign_data_hiding_enabled_flag, are compared with what Pps starts with. The signed ones
// show the se(v) mapping, where a positive v becomes code number 2v - 1 and a negative one -2v: 12
// is coded as 23, -12 as 24 and -26 as 52.
TEST(HevcPps, LeadingElementsStoreTheirSignedValues) {
    Pps p = with_tail();
    p.pps_id = 63;
    p.sps_id = 15;
    p.dependent_slice_segments_enabled_flag = 1;
    p.num_extra_slice_header_bits = 5;
    p.num_ref_idx_l0_default_active_minus1 = 14;
    p.init_qp_minus26 = -26;
    p.cb_qp_offset = 12;
    p.cr_qp_offset = -12;
    p.weighted_bipred_flag = 1;
    HevcChecked c = hevc_check_sets(Sps{}, p);
    ASSERT_EQ(c.result, SVCP_OK);
    EXPECT_EQ(c->pps_pic_parameter_set_id, 63);
    EXPECT_EQ(c->pps_seq_parameter_set_id, 15);
    EXPECT_EQ(c->dependent_slice_segments_enabled_flag, 1);
    EXPECT_EQ(c->output_flag_present_flag, 0);
    EXPECT_EQ(c->num_extra_slice_header_bits, 5);
    EXPECT_EQ(c->sign_data_hiding_enabled_flag, 1);
    EXPECT_EQ(c->cabac_init_present_flag, 1);
    EXPECT_EQ(c->num_ref_idx_l0_default_active_minus1, 14);
    EXPECT_EQ(c->num_ref_idx_l1_default_active_minus1, 1);
    EXPECT_EQ(c->init_qp_minus26, -26);
    EXPECT_EQ(c->transform_skip_enabled_flag, 1);
    EXPECT_EQ(c->diff_cu_qp_delta_depth, 1);
    EXPECT_EQ(c->pps_cb_qp_offset, 12);
    EXPECT_EQ(c->pps_cr_qp_offset, -12);
    EXPECT_EQ(c->weighted_bipred_flag, 1);
    EXPECT_EQ(c->entropy_coding_sync_enabled_flag, 1);
    EXPECT_EQ(c->pps_loop_filter_across_slices_enabled_flag, 1);
    expect_tail(c, "leading");
}

TEST(HevcPps, DiffCuQpDeltaDepthOnlyWithCuQpDelta) {
    Pps p = with_tail();
    p.cu_qp_delta_enabled_flag = 0;
    p.diff_cu_qp_delta_depth = 3;  // not written
    // This is the next element coded once the depth is left out. -3 is coded as 00111, so a parse
    // that still read a depth would store 6 there and take the offset from the bits behind it.
    p.cb_qp_offset = -3;
    HevcChecked c = hevc_check_sets(Sps{}, p);
    ASSERT_EQ(c.result, SVCP_OK);
    EXPECT_EQ(c->diff_cu_qp_delta_depth, 0);
    EXPECT_EQ(c->pps_cb_qp_offset, -3);
    expect_tail(c, "cu_qp_delta off");
}

TEST(HevcPps, TileSizesAreStoredOnlyWithExplicitSpacing) {
    Pps none = with_tail();
    HevcChecked c = hevc_check_sets(Sps{}, none);
    ASSERT_EQ(c.result, SVCP_OK);
    // With tiles off no tile element is coded, and the whole range from byte 1062 up to 3114 has
    // to stay as cleared. No inferred value may be written there.
    EXPECT_TRUE(all_zero(raw(c) + 1062, 3114 - 1062));
    expect_tail(c, "no tiles");

    Pps uniform = with_tail();
    uniform.tiles_enabled_flag = true;
    uniform.num_tile_columns_minus1 = 4;
    uniform.num_tile_rows_minus1 = 2;
    uniform.loop_filter_across_tiles_enabled_flag = 1;
    c = hevc_check_sets(Sps{}, uniform);
    ASSERT_EQ(c.result, SVCP_OK);
    EXPECT_EQ(c->num_tile_columns_minus1, 4);
    EXPECT_EQ(c->num_tile_rows_minus1, 2);
    EXPECT_EQ(c->uniform_spacing_flag, 1);
    // Five columns and three rows are stored as counts, but uniform spacing codes no sizes and the
    // parse is not expected to work any out. The 2048 bytes from the start of the column widths
    // stay zero.
    EXPECT_TRUE(all_zero(c->column_width_minus1, 2048));
    EXPECT_EQ(c->loop_filter_across_tiles_enabled_flag, 1);
    expect_tail(c, "uniform");

    Pps explicit_spacing = with_tail();
    explicit_spacing.tiles_enabled_flag = true;
    // Three columns and two rows. The last column and the last row have no coded size, so two
    // widths and one height follow, and the entries behind them are expected to be 0.
    explicit_spacing.num_tile_columns_minus1 = 2;
    explicit_spacing.num_tile_rows_minus1 = 1;
    explicit_spacing.uniform_spacing_flag = false;
    // rbsp() writes these vectors as they stand, without looking at the counts above. Their
    // lengths have to equal the two minus1 values, or all later elements move.
    explicit_spacing.column_width_minus1 = {9, 14};
    explicit_spacing.row_height_minus1 = {7};
    explicit_spacing.loop_filter_across_tiles_enabled_flag = 0;
    c = hevc_check_sets(Sps{}, explicit_spacing);
    ASSERT_EQ(c.result, SVCP_OK);
    EXPECT_EQ(c->uniform_spacing_flag, 0);
    EXPECT_EQ(c->column_width_minus1[0], 9);
    EXPECT_EQ(c->column_width_minus1[1], 14);
    EXPECT_EQ(c->column_width_minus1[2], 0);
    EXPECT_EQ(c->row_height_minus1[0], 7);
    EXPECT_EQ(c->row_height_minus1[1], 0);
    EXPECT_EQ(c->loop_filter_across_tiles_enabled_flag, 0);
    expect_tail(c, "explicit spacing");
}

TEST(HevcPps, TileCountAbove255DrivesTheLoopByItsStoredValue) {
    // num_tile_columns_minus1 = 257 is stored as 1: one column width is read,
    // so the arrays stay in bounds and the reading goes on from there.
    Pps p;
    // A plain Pps without the tail, because the tail cannot be checked here. Only the width 5 is
    // taken as a width. The 6 stays in the stream as 00111 and is read as the flags that follow,
    // so the elements behind it do not match what was set.
    p.tiles_enabled_flag = true;
    p.num_tile_columns_minus1 = 257;
    p.num_tile_rows_minus1 = 0;
    p.uniform_spacing_flag = false;
    p.column_width_minus1 = {5, 6};
    HevcChecked c = hevc_check_sets(Sps{}, p);
    ASSERT_EQ(c.result, SVCP_OK);
    EXPECT_EQ(c->num_tile_columns_minus1, 1);
    EXPECT_EQ(c->column_width_minus1[0], 5);
    EXPECT_EQ(c->column_width_minus1[1], 0);
}

TEST(HevcPps, DeblockingControlStoresItsFlagsAndSignedOffsets) {
    // The rows are control absent, filter disabled, and two with coded offsets of both signs. The
    // expected values are the row itself, so a row whose offsets are not coded needs 0 in beta and
    // tc, and a row without control needs disabled false.
    struct Case {
        bool present, disabled;
        int beta, tc;
    } cases[] = {{false, false, 0, 0}, {true, true, 0, 0}, {true, false, -6, 6}, {true, false, 3, -2}};
    for (const Case& k : cases) {
        Pps p = with_tail();
        p.deblocking_filter_control_present_flag = k.present;
        p.deblocking_filter_override_enabled_flag = k.present ? 1 : 0;
        p.pps_deblocking_filter_disabled_flag = k.disabled;
        p.beta_offset_div2 = k.beta;
        p.tc_offset_div2 = k.tc;
        HevcChecked c = hevc_check_sets(Sps{}, p);
        ASSERT_EQ(c.result, SVCP_OK);
        EXPECT_EQ(c->deblocking_filter_control_present_flag, k.present ? 1 : 0);
        EXPECT_EQ(c->deblocking_filter_override_enabled_flag, k.present ? 1 : 0);
        EXPECT_EQ(c->pps_deblocking_filter_disabled_flag, k.disabled ? 1 : 0);
        EXPECT_EQ(c->pps_beta_offset_div2, k.beta);
        EXPECT_EQ(c->pps_tc_offset_div2, k.tc);
        expect_tail(c, "deblocking");
    }
}

std::vector<ScalingList> predicted_lists() {
    // Twenty lists are six each for sizeId 0 to 2 and two for sizeId 3. The deltas run 0, 1, 2, 3
    // and start again, so neighbouring lists differ and one stored in the next slot is noticed.
    std::vector<ScalingList> lists(20);
    for (size_t i = 0; i < lists.size(); ++i) lists[i].pred_matrix_id_delta = static_cast<uint32_t>(i % 4);
    return lists;
}

TEST(HevcPps, PredictedScalingListsStoreOnlyTheirMatrixIdDelta) {
    Pps p = with_tail();
    p.scaling_list_data_present_flag = true;
    p.scaling_lists = predicted_lists();
    HevcChecked c = hevc_check_sets(Sps{}, p);
    ASSERT_EQ(c.result, SVCP_OK);
    EXPECT_EQ(c->pps_scaling_list_data_present_flag, 1);
    size_t k = 0;
    for (int s = 0; s < 4; ++s)
        for (int m = 0; m < 6; ++m) {
            // The arrays have six slots for each sizeId, but sizeId 3 codes only two lists. k
            // advances only for coded slots and so follows the coding order: [3][1] is list 19 and
            // expects 3, while [3][2] expects 0 and leaves k alone.
            bool coded = s < 3 || m < 2;
            EXPECT_EQ(c->scaling_list_pred_mode_flag[s][m], 0) << s << " " << m;
            EXPECT_EQ(c->scaling_list_pred_matrix_id_delta[s][m], coded ? k++ % 4 : 0) << s << " " << m;
        }
    // One field takes the deltas of all lists, so it shows the last one read. Predicted lists
    // carry none, and it stays 0.
    EXPECT_EQ(c->scaling_list_delta_coef, 0);
    EXPECT_TRUE(all_zero(c->scaling_list_dc_coef_minus8, sizeof c->scaling_list_dc_coef_minus8));
    expect_tail(c, "predicted");
}

TEST(HevcPps, ScalingListsExplicitUpTo32x32) {
    // Every list of sizeId 0, 2 and 3 explicit, sizeId 1 predicted; each
    // explicit list's deltas end in a value that tells it apart.
    std::vector<ScalingList> lists = predicted_lists();
    size_t k = 0;
    // k steps in the loop header, so it also moves past the sizeId 1 lists that are skipped below
    // and keeps matching the coding order.
    for (int s = 0; s < 4; ++s)
        for (int m = 0; m < (s == 3 ? 2 : 6); ++m, ++k) {
            if (s == 1) continue;
            ScalingList& l = lists[k];
            l.pred_mode_flag = 1;
            // Set for sizeId 0 too, where rbsp() does not write it. For sizeId 2 the values run
            // from 13 to 18, for sizeId 3 they are 23 and 24.
            l.dc_coef_minus8 = s * 10 + m - 7;
            // A 4x4 list has 16 coefficients. The larger sizes stop at 64, which is why they need
            // a separate DC value from 16x16 on.
            l.delta_coef.assign(s == 0 ? 16 : 64, 1);
            l.delta_coef.back() = -(s * 10 + m);
        }
    // The last delta of the last list is the final one read, and so the one left in
    // scaling_list_delta_coef. It replaces the -31 set in the loop.
    lists.back().delta_coef.back() = -120;
    Pps p = with_tail();
    p.scaling_list_data_present_flag = true;
    p.scaling_lists = lists;
    HevcChecked c = hevc_check_sets(Sps{}, p);
    ASSERT_EQ(c.result, SVCP_OK);
    for (int m = 0; m < 6; ++m) {
        EXPECT_EQ(c->scaling_list_pred_mode_flag[0][m], 1) << m;
        EXPECT_EQ(c->scaling_list_pred_mode_flag[1][m], 0) << m;
        EXPECT_EQ(c->scaling_list_pred_matrix_id_delta[0][m], 0) << m;
        // The first index is sizeId - 2, since only sizeId 2 and 3 have a DC value: [0] is 16x16
        // and [1] is 32x32.
        EXPECT_EQ(c->scaling_list_dc_coef_minus8[0][m], 20 + m - 7) << m;
    }
    EXPECT_EQ(c->scaling_list_dc_coef_minus8[1][0], 30 - 7);
    EXPECT_EQ(c->scaling_list_dc_coef_minus8[1][1], 31 - 7);
    EXPECT_EQ(c->scaling_list_pred_mode_flag[3][1], 1);
    EXPECT_EQ(c->scaling_list_pred_mode_flag[3][2], 0);  // sizeId 3 has two lists
    EXPECT_EQ(c->scaling_list_delta_coef, -120);
    EXPECT_TRUE(all_zero(raw(c) + 3125, 1));
    EXPECT_TRUE(all_zero(raw(c) + 3198, 24));
    expect_tail(c, "explicit");
}

TEST(HevcPps, PpsWithoutSpsIsStoredYetTheConfigurationFails) {
    // Nothing of the PPS depends on the SPS: its fields are there even though
    // the configuration as a whole is incomplete.
    Pps p = with_tail();
    p.init_qp_minus26 = 25;
    HevcChecked c = hevc_check(hevc_nal(kPpsNut, p.rbsp()));
    EXPECT_EQ(c.result, SVCP_HEVC_ERROR);
    EXPECT_EQ(c->init_qp_minus26, 25);
    expect_tail(c, "alone");
    EXPECT_EQ(c->width, 0u);
}

}  // namespace
