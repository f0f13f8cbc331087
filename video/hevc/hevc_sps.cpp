// HEVC sequence parameter set (H.265 7.3.2.2) with its profile_tier_level
// (7.3.3), read up to the sub-layer ordering information: the elements the
// capability check and the displayed size need.
#include "video/hevc/hevc_parse.h"

namespace hevc {

namespace {

// Entries of the per-sub-layer arrays: sub-layers 0..6.
constexpr uint32_t kSubLayerEntries = 7;
constexpr uint32_t kMaxSubLayersMinus1 = 7;
constexpr uint32_t kReservedZero2BitsLast = 7;
constexpr int kCompatibilityFlags = 32;

}  // namespace

void parse_profile_tier_level(_SCMN_BSR* bsr, _SVD_HEVC_CTX* ctx, uint32_t max_sub_layers_minus1) {
    ctx->general_profile_space = read_u8(bsr, 2);
    ctx->general_tier_flag = read_u8(bsr, 1);
    ctx->general_profile_idc = read_u8(bsr, 5);
    for (int j = 0; j < kCompatibilityFlags; ++j) ctx->general_profile_compatibility_flag[j] = read_u8(bsr, 1);
    ctx->general_progressive_source_flag = read_u8(bsr, 1);
    ctx->general_interlaced_source_flag = read_u8(bsr, 1);
    ctx->general_non_packed_constraint_flag = read_u8(bsr, 1);
    ctx->general_frame_only_constraint_flag = read_u8(bsr, 1);
    ctx->general_reserved_zero_44bits = read_reserved_zero_44bits(bsr);
    ctx->general_level_idc = read_u8(bsr, 8);

    if (max_sub_layers_minus1 == 0) return;
    // The loops run to max - 1 <= 6, inside the seven-entry arrays.
    for (uint32_t i = 0; i < max_sub_layers_minus1; ++i) {
        ctx->sub_layer_profile_present_flag[i] = read_u8(bsr, 1);
        ctx->sub_layer_level_present_flag[i] = read_u8(bsr, 1);
    }
    for (uint32_t i = max_sub_layers_minus1; i <= kReservedZero2BitsLast; ++i)
        ctx->reserved_zero_2bits[i] = read_u8(bsr, 2);

    for (uint32_t i = 0; i < max_sub_layers_minus1; ++i) {
        if (ctx->sub_layer_profile_present_flag[i] == 1) {
            ctx->sub_layer_profile_space[i] = read_u8(bsr, 2);
            ctx->sub_layer_tier_flag[i] = read_u8(bsr, 1);
            ctx->sub_layer_profile_idc[i] = read_u8(bsr, 5);
            for (int j = 0; j < kCompatibilityFlags; ++j)
                ctx->sub_layer_profile_compatibility_flag[i][j] = read_u8(bsr, 1);
            ctx->sub_layer_progressive_source_flag[i] = read_u8(bsr, 1);
            ctx->sub_layer_interlaced_source_flag[i] = read_u8(bsr, 1);
            ctx->sub_layer_non_packed_constraint_flag[i] = read_u8(bsr, 1);
            ctx->sub_layer_frame_only_constraint_flag[i] = read_u8(bsr, 1);
            ctx->sub_layer_reserved_zero_44bits[i] = read_reserved_zero_44bits(bsr);
        }
        if (ctx->sub_layer_level_present_flag[i] == 1) ctx->sub_layer_level_idc[i] = read_u8(bsr, 8);
    }
}

void parse_seq_parameter_set(_SCMN_BSR* bsr, _SVD_HEVC_CTX* ctx) {
    ctx->sps_video_parameter_set_id = read_u8(bsr, 4);
    ctx->sps_max_sub_layers_minus1 = read_u8(bsr, 3);
    // u(3) from the payload's first byte, which is always there: 0..7.  The
    // bound still stands here since the value drives every sub-layer loop.
    uint32_t max = ctx->sps_max_sub_layers_minus1;
    if (max > kMaxSubLayersMinus1) max = kMaxSubLayersMinus1;
    ctx->sps_temporal_id_nesting_flag = read_u8(bsr, 1);

    parse_profile_tier_level(bsr, ctx, max);

    ctx->sps_seq_parameter_set_id = read_ue_u8(bsr);
    ctx->chroma_format_idc = read_ue_u8(bsr);
    if (ctx->chroma_format_idc == 3) ctx->separate_colour_plane_flag = read_u8(bsr, 1);
    ctx->pic_width_in_luma_samples = read_ue(bsr);
    ctx->pic_height_in_luma_samples = read_ue(bsr);

    ctx->conformance_window_flag = static_cast<uint16_t>(read_u(bsr, 1));
    if (ctx->conformance_window_flag == 1) {
        ctx->conf_win_left_offset = read_ue_u16(bsr);
        ctx->conf_win_right_offset = read_ue_u16(bsr);
        ctx->conf_win_top_offset = read_ue_u16(bsr);
        ctx->conf_win_bottom_offset = read_ue_u16(bsr);
    }
    ctx->bit_depth_luma_minus8 = read_ue_u8(bsr);
    ctx->bit_depth_chroma_minus8 = read_ue_u8(bsr);
    ctx->log2_max_pic_order_cnt_lsb_minus4 = read_ue_u8(bsr);

    ctx->sps_sub_layer_ordering_info_present_flag = read_u8(bsr, 1);
    // Without the flag only the highest sub-layer's entry is coded; nothing
    // is inferred for the others.
    uint32_t first = ctx->sps_sub_layer_ordering_info_present_flag == 1 ? 0 : max;
    for (uint32_t i = first; i <= max; ++i) {
        uint32_t max_dec_pic_buffering_minus1 = read_ue(bsr);
        uint32_t max_num_reorder_pics = read_ue(bsr);
        uint32_t max_latency_increase_plus1 = read_ue(bsr);
        // A damaged sps_max_sub_layers_minus1 of 7 codes an eighth entry that
        // the seven-entry arrays have no room for: it is read and dropped.
        if (i >= kSubLayerEntries) continue;
        ctx->sps_max_dec_pic_buffering_minus1[i] = static_cast<uint8_t>(max_dec_pic_buffering_minus1);
        ctx->sps_max_num_reorder_pics[i] = static_cast<uint8_t>(max_num_reorder_pics);
        ctx->sps_max_latency_increase_plus1[i] = max_latency_increase_plus1;
    }
}

}  // namespace hevc
