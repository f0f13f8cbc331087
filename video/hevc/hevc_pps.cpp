// SPDX-License-Identifier: Apache-2.0
// HEVC picture parameter set (H.265 7.3.2.3) up to pps_extension_present_flag,
// with its scaling_list_data() (7.3.4).  Nothing here depends on the SPS, so
// the PPS may come first in the data.
#include "video/hevc/hevc_parse.h"

namespace hevc {

namespace {

constexpr int kSizeIds = 4;
constexpr int kMatrixIds = 6;
constexpr int kMatrixIds32x32 = 2;
// Upper limit on the coefficients coded for one matrix, so the 16x16 and 32x32 sizes carry no more
// of them than 8x8 does.
constexpr int kMaxCoefNum = 64;

}  // namespace

// Walks the matrices in coded order, size by size, six for each of the first three sizes and two
// for the last. The values go into the context as coded; no scaling matrix is built from them.
int parse_scaling_list_data(BitReader& r, _SVD_HEVC_CTX* ctx) {
    for (int size_id = 0; size_id < kSizeIds; ++size_id) {
        int matrices = size_id == 3 ? kMatrixIds32x32 : kMatrixIds;
        for (int matrix_id = 0; matrix_id < matrices; ++matrix_id) {
            uint8_t& pred_mode_flag = ctx->scaling_list_pred_mode_flag[size_id][matrix_id];
            u(r, pred_mode_flag, 1);
            // The stored flag is tested for 0 and for 1 separately because a read past the end
            // stores the all-ones value, which matches neither: such a matrix then reads nothing
            // more.
            if (pred_mode_flag == 0) {
                ue(r, ctx->scaling_list_pred_matrix_id_delta[size_id][matrix_id]);
            } else if (pred_mode_flag == 1) {
                // size_id 0 to 3 gives 16, 64, 256 and 1024 coefficients; the limit below cuts the
                // last two to 64.
                int coef_num = 1 << (4 + (size_id << 1));
                if (coef_num > kMaxCoefNum) coef_num = kMaxCoefNum;
                // Only the two largest sizes code a DC coefficient, so their rows are stored from
                // 0: size_id 2 goes to row 0 and size_id 3 to row 1.
                if (size_id > 1) se(r, ctx->scaling_list_dc_coef_minus8[size_id - 2][matrix_id]);
                // Only the last scaling_list_delta_coef is kept.
                for (int i = 0; i < coef_num; ++i) se(r, ctx->scaling_list_delta_coef);
            }
        }
    }
    return SVCP_OK;
}

namespace {

#define SVCP_PPS_PART __attribute__((always_inline)) inline

// pps_pic_parameter_set_id .. entropy_coding_sync_enabled_flag: the ids and
// the coding tools.
SVCP_PPS_PART void parse_pps_coding_tools(BitReader& r, _SVD_HEVC_CTX* ctx) {
    ue(r, ctx->pps_pic_parameter_set_id);
    ue(r, ctx->pps_seq_parameter_set_id);
    u(r, ctx->dependent_slice_segments_enabled_flag, 1);
    u(r, ctx->output_flag_present_flag, 1);
    u(r, ctx->num_extra_slice_header_bits, 3);
    u(r, ctx->sign_data_hiding_enabled_flag, 1);
    u(r, ctx->cabac_init_present_flag, 1);
    ue(r, ctx->num_ref_idx_l0_default_active_minus1);
    ue(r, ctx->num_ref_idx_l1_default_active_minus1);
    se(r, ctx->init_qp_minus26);
    u(r, ctx->constrained_intra_pred_flag, 1);
    u(r, ctx->transform_skip_enabled_flag, 1);
    u(r, ctx->cu_qp_delta_enabled_flag, 1);
    // The depth takes up bits only when the flag is 1; reading it regardless would shift every
    // later element.
    if (ctx->cu_qp_delta_enabled_flag == 1) ue(r, ctx->diff_cu_qp_delta_depth);
    se(r, ctx->pps_cb_qp_offset);
    se(r, ctx->pps_cr_qp_offset);
    u(r, ctx->pps_slice_chroma_qp_offsets_present_flag, 1);
    u(r, ctx->weighted_pred_flag, 1);
    u(r, ctx->weighted_bipred_flag, 1);
    u(r, ctx->transquant_bypass_enabled_flag, 1);
    u(r, ctx->tiles_enabled_flag, 1);
    u(r, ctx->entropy_coding_sync_enabled_flag, 1);
}

// num_tile_columns_minus1 .. loop_filter_across_tiles_enabled_flag.
SVCP_PPS_PART void parse_pps_tiles(BitReader& r, _SVD_HEVC_CTX* ctx) {
    ue(r, ctx->num_tile_columns_minus1);
    ue(r, ctx->num_tile_rows_minus1);
    u(r, ctx->uniform_spacing_flag, 1);
    if (ctx->uniform_spacing_flag == 0) {
        // The 8-bit stored counts drive the loops: at most 254 of the
        // 1024 entries are written.
        for (int i = 0; i < ctx->num_tile_columns_minus1; ++i) ue(r, ctx->column_width_minus1[i]);
        // The last column and the last row have no coded size, so num_tile_rows_minus1 = 2 means
        // three rows but two heights read here.
        for (int i = 0; i < ctx->num_tile_rows_minus1; ++i) ue(r, ctx->row_height_minus1[i]);
    }
    u(r, ctx->loop_filter_across_tiles_enabled_flag, 1);
}

// pps_loop_filter_across_slices_enabled_flag and the deblocking control.
SVCP_PPS_PART void parse_pps_deblocking(BitReader& r, _SVD_HEVC_CTX* ctx) {
    u(r, ctx->pps_loop_filter_across_slices_enabled_flag, 1);
    u(r, ctx->deblocking_filter_control_present_flag, 1);
    // Without the control flag none of the elements below is in the stream, and their fields are
    // left untouched.
    if (ctx->deblocking_filter_control_present_flag != 1) return;
    u(r, ctx->deblocking_filter_override_enabled_flag, 1);
    u(r, ctx->pps_deblocking_filter_disabled_flag, 1);
    if (ctx->pps_deblocking_filter_disabled_flag == 0) {
        se(r, ctx->pps_beta_offset_div2);
        se(r, ctx->pps_tc_offset_div2);
    }
}

// lists_modification_present_flag .. pps_extension_present_flag.
SVCP_PPS_PART void parse_pps_tail(BitReader& r, _SVD_HEVC_CTX* ctx) {
    u(r, ctx->lists_modification_present_flag, 1);
    ue(r, ctx->log2_parallel_merge_level_minus2);
    u(r, ctx->slice_segment_header_extension_present_flag, 1);
    // Reading ends with this flag; extension data behind it is left in the payload.
    u(r, ctx->pps_extension_flag, 1);
}

#undef SVCP_PPS_PART

}  // namespace

// The parts share one reader, each starting at the bit where the one before stopped, so their
// order is the syntax order and cannot change. The tiles flag tested next is stored by the first
// part.
int parse_pic_parameter_set(BitReader& r, _SVD_HEVC_CTX* ctx) {
    parse_pps_coding_tools(r, ctx);
    if (ctx->tiles_enabled_flag == 1) parse_pps_tiles(r, ctx);
    parse_pps_deblocking(r, ctx);
    u(r, ctx->pps_scaling_list_data_present_flag, 1);
    if (ctx->pps_scaling_list_data_present_flag == 1) parse_scaling_list_data(r, ctx);
    parse_pps_tail(r, ctx);
    return SVCP_OK;
}

}  // namespace hevc
