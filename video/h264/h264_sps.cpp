// SPDX-License-Identifier: Apache-2.0
// seq_parameter_set_data() (7.3.2.1.1) with vui_parameters() (E.1.1) and
// hrd_parameters() (E.1.2).  Every value is cut to the width of its field and
// the range test looks at the stored value.  Parsing stops after the VUI.
#include <stddef.h>

#include "common/listed.h"
#include "video/h264/h264_parse.h"

namespace h264 {

namespace {

constexpr uint8_t kAcceptedProfiles[] = {66, 77, 100, 110, 122, 144};
// profile_idc values whose SPS carries chroma_format_idc through the scaling
// matrices.
constexpr uint8_t kChromaFormatProfiles[] = {100, 110, 122, 144};

// The two lists above as sets of the 256 profile_idc values, each tested
// with one load.
constexpr ByteSet kAcceptedProfileSet = byte_set(kAcceptedProfiles);
constexpr ByteSet kChromaFormatProfileSet = byte_set(kChromaFormatProfiles);

constexpr uint32_t kExtendedSar = 255;
constexpr int kSeqScalingLists = 8;

// Inline at both its calls (the NAL and the VCL parameters), so that the
// parse's reader stays in its registers.
__attribute__((always_inline)) inline int parse_hrd_parameters(BitReader& r) {
    // 0..31 in H.264; a larger value would drive the loop from the stream.
    uint32_t cpb_cnt_minus1;
    if (!ue(r, cpb_cnt_minus1, 0, 31)) return SVCP_H264_ERROR;
    skip_bits(r, 8);  // bit_rate_scale, cpb_size_scale
    for (uint32_t i = 0; i <= cpb_cnt_minus1; ++i) {
        read_ue(r);       // bit_rate_value_minus1
        read_ue(r);       // cpb_size_value_minus1
        skip_bits(r, 1);  // cbr_flag
    }
    // initial_cpb_removal_delay_length_minus1, cpb_removal_delay_length_minus1,
    // dpb_output_delay_length_minus1, time_offset_length
    skip_bits(r, 20);
    return SVCP_OK;
}

__attribute__((always_inline)) inline int parse_vui_parameters(BitReader& r, _SVD_H264_SPS* sps) {
    flag(r, sps->aspect_ratio_info_present_flag);
    if (sps->aspect_ratio_info_present_flag == 1) {
        u(r, sps->aspect_ratio_idc, 8);
        // Table E-1: 1..16 and Extended_SAR; 17..254 are reserved.
        if (sps->aspect_ratio_idc > 16 && sps->aspect_ratio_idc < kExtendedSar) return SVCP_H264_ERROR;
        if (sps->aspect_ratio_idc == kExtendedSar) {
            u(r, sps->sar_width, 16);
            u(r, sps->sar_height, 16);
        }
    }
    flag(r, sps->overscan_info_present_flag);
    if (sps->overscan_info_present_flag == 1) skip_bits(r, 1);  // overscan_appropriate_flag
    flag(r, sps->video_signal_type_present_flag);
    if (sps->video_signal_type_present_flag == 1) {
        skip_bits(r, 4);                          // video_format, video_full_range_flag
        if (read_u1(r) == 1) skip_bits(r, 24);  // colour_description_present_flag
    }
    flag(r, sps->chroma_loc_info_present_flag);
    if (sps->chroma_loc_info_present_flag == 1) {
        read_ue(r);  // chroma_sample_loc_type_top_field
        read_ue(r);  // chroma_sample_loc_type_bottom_field
    }
    flag(r, sps->timing_info_present_flag);
    if (sps->timing_info_present_flag == 1) {
        u(r, sps->num_units_in_tick, 32);
        u(r, sps->time_scale, 32);
        flag(r, sps->fixed_frame_rate_flag);
    }
    flag(r, sps->nal_hrd_parameters_present_flag);
    if (sps->nal_hrd_parameters_present_flag == 1 && parse_hrd_parameters(r) != SVCP_OK) return SVCP_H264_ERROR;
    flag(r, sps->vcl_hrd_parameters_present_flag);
    if (sps->vcl_hrd_parameters_present_flag == 1 && parse_hrd_parameters(r) != SVCP_OK) return SVCP_H264_ERROR;
    if (sps->nal_hrd_parameters_present_flag == 1 || sps->vcl_hrd_parameters_present_flag == 1)
        skip_bits(r, 1);  // low_delay_hrd_flag
    flag(r, sps->pic_struct_present_flag);
    flag(r, sps->bitstream_restriction_flag);
    if (sps->bitstream_restriction_flag == 0) return SVCP_OK;
    flag(r, sps->motion_vectors_over_pic_boundaries_flag);
    if (!ue(r, sps->max_bytes_per_pic_denom, 0, 16)) return SVCP_H264_ERROR;
    if (!ue(r, sps->max_bits_per_mb_denom, 0, 16)) return SVCP_H264_ERROR;
    if (!ue(r, sps->log2_max_mv_length_horizontal, 0, 16)) return SVCP_H264_ERROR;
    if (!ue(r, sps->log2_max_mv_length_vertical, 0, 16)) return SVCP_H264_ERROR;
    ue(r, sps->max_num_reorder_frames);
    ue(r, sps->max_dec_frame_buffering);
    if (sps->max_dec_frame_buffering < sps->max_num_reorder_frames) return SVCP_H264_ERROR;
    if (sps->max_dec_frame_buffering < sps->max_num_ref_frames) return SVCP_H264_ERROR;
    return SVCP_OK;
}

// The chroma_format_idc .. scaling matrix part that only the high profiles code.
__attribute__((always_inline)) inline int parse_chroma_format_and_scaling(BitReader& r, _SVD_H264_SPS* sps) {
    if (!ue(r, sps->chroma_format_idc, 0, 3)) return SVCP_H264_ERROR;
    if (sps->chroma_format_idc == 3) flag(r, sps->separate_colour_plane_flag);
    if (!ue(r, sps->bit_depth_luma_minus8, 0, 4)) return SVCP_H264_ERROR;
    if (!ue(r, sps->bit_depth_chroma_minus8, 0, 4)) return SVCP_H264_ERROR;
    flag(r, sps->qpprime_y_zero_transform_bypass_flag);
    flag(r, sps->seq_scaling_matrix_present_flag);
    // Eight lists whatever chroma_format_idc is, as the device reads them (its
    // record holds eight); a 4:4:4 SPS codes twelve (7.3.2.1.1), which the
    // probe's own reading of the SPS follows to reach the VUI.
    if (sps->seq_scaling_matrix_present_flag == 1) r = parse_scaling_matrix(r, sps, kSeqScalingLists);
    return SVCP_OK;
}

__attribute__((always_inline)) inline int parse_seq_parameter_set_data(BitReader& r, _SVD_H264_SPS* sps) {
    // profile_idc, constraint_set0..5_flag, reserved_zero_2bits, level_idc in
    // one read: a payload cut inside them gives the all-ones profile_idc.
    const uint32_t head = read_u(r, 24);
    sps->profile_idc = static_cast<uint8_t>(head >> 16);
    // Refused here, not by the capability check: callers see 244 and the rest as SVCP_H264_ERROR, unlogged.
    if (!listed(kAcceptedProfileSet, sps->profile_idc)) return SVCP_H264_ERROR;
    sps->constraint_set0_flag = static_cast<uint8_t>((head >> 15) & 1);
    sps->constraint_set1_flag = static_cast<uint8_t>((head >> 14) & 1);
    sps->constraint_set2_flag = static_cast<uint8_t>((head >> 13) & 1);
    sps->constraint_set3_flag = static_cast<uint8_t>((head >> 12) & 1);
    sps->level_idc = static_cast<uint8_t>(head);
    sps->chroma_format_idc = 1;

    ue(r, sps->seq_parameter_set_id);
    if (listed(kChromaFormatProfileSet, sps->profile_idc) && parse_chroma_format_and_scaling(r, sps) != SVCP_OK)
        return SVCP_H264_ERROR;

    if (!ue(r, sps->log2_max_frame_num_minus4, 0, 12)) return SVCP_H264_ERROR;
    if (!ue(r, sps->pic_order_cnt_type, 0, 2)) return SVCP_H264_ERROR;
    if (sps->pic_order_cnt_type == 0) {
        if (!ue(r, sps->log2_max_pic_order_cnt_lsb_minus4, 0, 12)) return SVCP_H264_ERROR;
    } else if (sps->pic_order_cnt_type == 1) {
        flag(r, sps->delta_pic_order_always_zero_flag);
        se(r, sps->offset_for_non_ref_pic);
        se(r, sps->offset_for_top_to_bottom_field);
        // Bounds the loop and the 16 entries of offset_for_ref_frame.
        if (!ue(r, sps->num_ref_frames_in_pic_order_cnt_cycle, 0, 16)) return SVCP_H264_ERROR;
        for (int i = 0; i < sps->num_ref_frames_in_pic_order_cnt_cycle; ++i) se(r, sps->offset_for_ref_frame[i]);
    }
    if (!ue(r, sps->max_num_ref_frames, 0, 16)) return SVCP_H264_ERROR;
    flag(r, sps->gaps_in_frame_num_value_allowed_flag);
    ue(r, sps->pic_width_in_mbs_minus1);
    ue(r, sps->pic_height_in_map_units_minus1);
    flag(r, sps->frame_mbs_only_flag);
    if (sps->frame_mbs_only_flag == 0) flag(r, sps->mb_adaptive_frame_field_flag);
    flag(r, sps->direct_8x8_inference_flag);
    flag(r, sps->frame_cropping_flag);
    if (sps->frame_cropping_flag == 1) {
        ue(r, sps->frame_crop_left_offset);
        ue(r, sps->frame_crop_right_offset);
        ue(r, sps->frame_crop_top_offset);
        ue(r, sps->frame_crop_bottom_offset);
    }
    flag(r, sps->vui_parameters_present_flag);
    if (sps->vui_parameters_present_flag == 0) return SVCP_OK;
    return parse_vui_parameters(r, sps);
}

}  // namespace

// On a copy of the scan's reader, which no call takes by reference: the
// compiler keeps it in registers through the parse.
int parse_seq_parameter_set(BitReader& reader, _SVD_H264_SPS* sps) {
    BitReader r = reader;
    const int result = parse_seq_parameter_set_data(r, sps);
    reader = r;
    return result;
}

}  // namespace h264
