// HEVC picture parameter set (H.265 7.3.2.3) up to pps_extension_present_flag,
// with its scaling_list_data() (7.3.4).  Nothing here depends on the SPS, so
// the PPS may come first in the data.
#include "video/hevc/hevc_parse.h"

namespace hevc {

namespace {

constexpr int kSizeIds = 4;
constexpr int kMatrixIds = 6;
constexpr int kMatrixIds32x32 = 2;
constexpr int kMaxCoefNum = 64;

}  // namespace

void parse_scaling_list_data(_SCMN_BSR* bsr, _SVD_HEVC_CTX* ctx) {
    for (int size_id = 0; size_id < kSizeIds; ++size_id) {
        int matrices = size_id == 3 ? kMatrixIds32x32 : kMatrixIds;
        for (int matrix_id = 0; matrix_id < matrices; ++matrix_id) {
            uint8_t pred_mode_flag = read_u8(bsr, 1);
            ctx->scaling_list_pred_mode_flag[size_id][matrix_id] = pred_mode_flag;
            if (pred_mode_flag == 0) {
                ctx->scaling_list_pred_matrix_id_delta[size_id][matrix_id] = read_ue_u8(bsr);
            } else if (pred_mode_flag == 1) {
                int coef_num = 1 << (4 + (size_id << 1));
                if (coef_num > kMaxCoefNum) coef_num = kMaxCoefNum;
                if (size_id > 1) ctx->scaling_list_dc_coef_minus8[size_id - 2][matrix_id] = read_se_i16(bsr);
                // Only the last scaling_list_delta_coef is kept.
                for (int i = 0; i < coef_num; ++i) ctx->scaling_list_delta_coef = read_se_i16(bsr);
            }
        }
    }
}

void parse_pic_parameter_set(_SCMN_BSR* bsr, _SVD_HEVC_CTX* ctx) {
    ctx->pps_pic_parameter_set_id = read_ue_u8(bsr);
    ctx->pps_seq_parameter_set_id = read_ue_u8(bsr);
    ctx->dependent_slice_segments_enabled_flag = read_u8(bsr, 1);
    ctx->output_flag_present_flag = read_u8(bsr, 1);
    ctx->num_extra_slice_header_bits = read_u8(bsr, 3);
    ctx->sign_data_hiding_enabled_flag = read_u8(bsr, 1);
    ctx->cabac_init_present_flag = read_u8(bsr, 1);
    ctx->num_ref_idx_l0_default_active_minus1 = read_ue_u8(bsr);
    ctx->num_ref_idx_l1_default_active_minus1 = read_ue_u8(bsr);
    ctx->init_qp_minus26 = read_se_i8(bsr);
    ctx->constrained_intra_pred_flag = read_u8(bsr, 1);
    ctx->transform_skip_enabled_flag = read_u8(bsr, 1);
    ctx->cu_qp_delta_enabled_flag = read_u8(bsr, 1);
    if (ctx->cu_qp_delta_enabled_flag == 1) ctx->diff_cu_qp_delta_depth = read_ue_u8(bsr);
    ctx->pps_cb_qp_offset = read_se_i8(bsr);
    ctx->pps_cr_qp_offset = read_se_i8(bsr);
    ctx->pps_slice_chroma_qp_offsets_present_flag = read_u8(bsr, 1);
    ctx->weighted_pred_flag = read_u8(bsr, 1);
    ctx->weighted_bipred_flag = read_u8(bsr, 1);
    ctx->transquant_bypass_enabled_flag = read_u8(bsr, 1);
    ctx->tiles_enabled_flag = read_u8(bsr, 1);
    ctx->entropy_coding_sync_enabled_flag = read_u8(bsr, 1);

    if (ctx->tiles_enabled_flag == 1) {
        ctx->num_tile_columns_minus1 = read_ue_u8(bsr);
        ctx->num_tile_rows_minus1 = read_ue_u8(bsr);
        ctx->uniform_spacing_flag = read_u8(bsr, 1);
        if (ctx->uniform_spacing_flag == 0) {
            // The 8-bit stored counts drive the loops: at most 254 of the
            // 1024 entries are written.
            for (int i = 0; i < ctx->num_tile_columns_minus1; ++i) ctx->column_width_minus1[i] = read_ue_u8(bsr);
            for (int i = 0; i < ctx->num_tile_rows_minus1; ++i) ctx->row_height_minus1[i] = read_ue_u8(bsr);
        }
        ctx->loop_filter_across_tiles_enabled_flag = read_u8(bsr, 1);
    }

    ctx->pps_loop_filter_across_slices_enabled_flag = read_u8(bsr, 1);
    ctx->deblocking_filter_control_present_flag = read_u8(bsr, 1);
    if (ctx->deblocking_filter_control_present_flag == 1) {
        ctx->deblocking_filter_override_enabled_flag = read_u8(bsr, 1);
        ctx->pps_deblocking_filter_disabled_flag = read_u8(bsr, 1);
        if (ctx->pps_deblocking_filter_disabled_flag == 0) {
            ctx->pps_beta_offset_div2 = read_se_i8(bsr);
            ctx->pps_tc_offset_div2 = read_se_i8(bsr);
        }
    }

    ctx->pps_scaling_list_data_present_flag = read_u8(bsr, 1);
    if (ctx->pps_scaling_list_data_present_flag == 1) parse_scaling_list_data(bsr, ctx);

    ctx->lists_modification_present_flag = read_u8(bsr, 1);
    ctx->log2_parallel_merge_level_minus2 = read_ue_u8(bsr);
    ctx->slice_segment_header_extension_present_flag = read_u8(bsr, 1);
    ctx->pps_extension_flag = read_u8(bsr, 1);
}

}  // namespace hevc
