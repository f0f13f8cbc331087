// SPDX-License-Identifier: Apache-2.0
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

int parse_profile_tier_level(BitReader& r, _SVD_HEVC_CTX* ctx, uint32_t max_sub_layers_minus1) {
    u(r, ctx->general_profile_space, 2);
    u(r, ctx->general_tier_flag, 1);
    u(r, ctx->general_profile_idc, 5);
    for (int j = 0; j < kCompatibilityFlags; ++j) u(r, ctx->general_profile_compatibility_flag[j], 1);
    u(r, ctx->general_progressive_source_flag, 1);
    u(r, ctx->general_interlaced_source_flag, 1);
    u(r, ctx->general_non_packed_constraint_flag, 1);
    u(r, ctx->general_frame_only_constraint_flag, 1);
    ctx->general_reserved_zero_44bits = read_reserved_zero_44bits(r);
    u(r, ctx->general_level_idc, 8);

    if (max_sub_layers_minus1 == 0) return SVCP_OK;
    // The loops run to max - 1 <= 6, inside the seven-entry arrays.
    for (uint32_t i = 0; i < max_sub_layers_minus1; ++i) {
        u(r, ctx->sub_layer_profile_present_flag[i], 1);
        u(r, ctx->sub_layer_level_present_flag[i], 1);
    }
    for (uint32_t i = max_sub_layers_minus1; i <= kReservedZero2BitsLast; ++i) u(r, ctx->reserved_zero_2bits[i], 2);

    for (uint32_t i = 0; i < max_sub_layers_minus1; ++i) {
        if (ctx->sub_layer_profile_present_flag[i] == 1) {
            u(r, ctx->sub_layer_profile_space[i], 2);
            u(r, ctx->sub_layer_tier_flag[i], 1);
            u(r, ctx->sub_layer_profile_idc[i], 5);
            for (int j = 0; j < kCompatibilityFlags; ++j) u(r, ctx->sub_layer_profile_compatibility_flag[i][j], 1);
            u(r, ctx->sub_layer_progressive_source_flag[i], 1);
            u(r, ctx->sub_layer_interlaced_source_flag[i], 1);
            u(r, ctx->sub_layer_non_packed_constraint_flag[i], 1);
            u(r, ctx->sub_layer_frame_only_constraint_flag[i], 1);
            ctx->sub_layer_reserved_zero_44bits[i] = read_reserved_zero_44bits(r);
        }
        if (ctx->sub_layer_level_present_flag[i] == 1) u(r, ctx->sub_layer_level_idc[i], 8);
    }
    return SVCP_OK;
}

namespace {

#define SVCP_SPS_PART __attribute__((always_inline)) inline

// sps_video_parameter_set_id .. sps_temporal_id_nesting_flag; returns the
// sub-layer count the loops below run to.
SVCP_SPS_PART uint32_t parse_sps_head(BitReader& r, _SVD_HEVC_CTX* ctx) {
    u(r, ctx->sps_video_parameter_set_id, 4);
    u(r, ctx->sps_max_sub_layers_minus1, 3);
    // u(3) from the payload's first byte, which the scan never hands over
    // empty: 0..7, and the clamp does not fire.  It stands because the value
    // drives every sub-layer loop below, and a reader over nothing would
    // store the all-ones value, 255.
    uint32_t max = ctx->sps_max_sub_layers_minus1;
    if (max > kMaxSubLayersMinus1) max = kMaxSubLayersMinus1;
    u(r, ctx->sps_temporal_id_nesting_flag, 1);
    return max;
}

// sps_seq_parameter_set_id .. the conformance window: the picture format.
SVCP_SPS_PART void parse_sps_picture_format(BitReader& r, _SVD_HEVC_CTX* ctx) {
    ue(r, ctx->sps_seq_parameter_set_id);
    ue(r, ctx->chroma_format_idc);
    if (ctx->chroma_format_idc == 3) u(r, ctx->separate_colour_plane_flag, 1);
    ue(r, ctx->pic_width_in_luma_samples);
    ue(r, ctx->pic_height_in_luma_samples);

    u(r, ctx->conformance_window_flag, 1);
    if (ctx->conformance_window_flag == 1) {
        ue(r, ctx->conf_win_left_offset);
        ue(r, ctx->conf_win_right_offset);
        ue(r, ctx->conf_win_top_offset);
        ue(r, ctx->conf_win_bottom_offset);
    }
}

// bit_depth_luma_minus8 .. log2_max_pic_order_cnt_lsb_minus4.
SVCP_SPS_PART void parse_sps_bit_depths(BitReader& r, _SVD_HEVC_CTX* ctx) {
    ue(r, ctx->bit_depth_luma_minus8);
    ue(r, ctx->bit_depth_chroma_minus8);
    ue(r, ctx->log2_max_pic_order_cnt_lsb_minus4);
}

// sps_sub_layer_ordering_info_present_flag and the entries it codes.
SVCP_SPS_PART void parse_sub_layer_ordering_info(BitReader& r, _SVD_HEVC_CTX* ctx, uint32_t max) {
    u(r, ctx->sps_sub_layer_ordering_info_present_flag, 1);
    // Without the flag only the highest sub-layer's entry is coded; nothing
    // is inferred for the others.
    uint32_t first = ctx->sps_sub_layer_ordering_info_present_flag == 1 ? 0 : max;
    for (uint32_t i = first; i <= max; ++i) {
        if (i >= kSubLayerEntries) {
            // A damaged sps_max_sub_layers_minus1 of 7 codes an eighth entry
            // that the seven-entry arrays have no room for: it is read and
            // dropped.
            read_ue(r);  // sps_max_dec_pic_buffering_minus1
            read_ue(r);  // sps_max_num_reorder_pics
            read_ue(r);  // sps_max_latency_increase_plus1
            continue;
        }
        ue(r, ctx->sps_max_dec_pic_buffering_minus1[i]);
        ue(r, ctx->sps_max_num_reorder_pics[i]);
        ue(r, ctx->sps_max_latency_increase_plus1[i]);
    }
}

#undef SVCP_SPS_PART

}  // namespace

int parse_seq_parameter_set(BitReader& r, _SVD_HEVC_CTX* ctx) {
    const uint32_t max_sub_layers_minus1 = parse_sps_head(r, ctx);
    parse_profile_tier_level(r, ctx, max_sub_layers_minus1);
    parse_sps_picture_format(r, ctx);
    parse_sps_bit_depths(r, ctx);
    parse_sub_layer_ordering_info(r, ctx, max_sub_layers_minus1);
    return SVCP_OK;
}

}  // namespace hevc
