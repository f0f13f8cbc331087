// seq_parameter_set_data() (7.3.2.1.1) with vui_parameters() (E.1.1) and
// hrd_parameters() (E.1.2).  Every value is cut to the width of its field and
// the range test looks at the stored value.  Parsing stops after the VUI.
#include "bitstream/exp_golomb.h"
#include "video/h264/h264_parse.h"

namespace {

constexpr uint8_t kAcceptedProfiles[] = {66, 77, 100, 110, 122, 144};
// profile_idc values whose SPS carries chroma_format_idc through the scaling
// matrices.
constexpr uint8_t kChromaFormatProfiles[] = {100, 110, 122, 144};

constexpr uint32_t kExtendedSar = 255;

template <size_t N>
bool listed(const uint8_t (&list)[N], uint8_t value) {
    for (uint8_t v : list)
        if (v == value) return true;
    return false;
}

int parse_hrd_parameters(_SCMN_BSR* bsr) {
    uint32_t cpb_cnt_minus1 = read_ue(bsr);
    // 0..31 in H.264; a larger value would drive the loop from the stream.
    if (cpb_cnt_minus1 > 31) return H264_REJECTED;
    scmn_bsr_skip(bsr, 8);  // bit_rate_scale, cpb_size_scale
    for (uint32_t i = 0; i <= cpb_cnt_minus1; ++i) {
        read_ue(bsr);           // bit_rate_value_minus1
        read_ue(bsr);           // cpb_size_value_minus1
        scmn_bsr_skip(bsr, 1);  // cbr_flag
    }
    // initial_cpb_removal_delay_length_minus1, cpb_removal_delay_length_minus1,
    // dpb_output_delay_length_minus1, time_offset_length
    scmn_bsr_skip(bsr, 20);
    return H264_ACCEPTED;
}

int parse_vui_parameters(_SCMN_BSR* bsr, _SVD_H264_SPS* sps) {
    sps->aspect_ratio_info_present_flag = read_flag(bsr);
    if (sps->aspect_ratio_info_present_flag == 1) {
        sps->aspect_ratio_idc = static_cast<uint8_t>(read_u(bsr, 8));
        if (sps->aspect_ratio_idc > 16 && sps->aspect_ratio_idc < kExtendedSar) return H264_REJECTED;
        if (sps->aspect_ratio_idc == kExtendedSar) {
            sps->sar_width = static_cast<uint16_t>(read_u(bsr, 16));
            sps->sar_height = static_cast<uint16_t>(read_u(bsr, 16));
        }
    }
    sps->overscan_info_present_flag = read_flag(bsr);
    if (sps->overscan_info_present_flag == 1) scmn_bsr_skip(bsr, 1);  // overscan_appropriate_flag
    sps->video_signal_type_present_flag = read_flag(bsr);
    if (sps->video_signal_type_present_flag == 1) {
        scmn_bsr_skip(bsr, 4);  // video_format, video_full_range_flag
        if (read_flag(bsr) == 1) scmn_bsr_skip(bsr, 24);  // colour_description_present_flag
    }
    sps->chroma_loc_info_present_flag = read_flag(bsr);
    if (sps->chroma_loc_info_present_flag == 1) {
        read_ue(bsr);  // chroma_sample_loc_type_top_field
        read_ue(bsr);  // chroma_sample_loc_type_bottom_field
    }
    sps->timing_info_present_flag = read_flag(bsr);
    if (sps->timing_info_present_flag == 1) {
        sps->num_units_in_tick = read_u(bsr, 32);
        sps->time_scale = read_u(bsr, 32);
        sps->fixed_frame_rate_flag = read_flag(bsr);
    }
    sps->nal_hrd_parameters_present_flag = read_flag(bsr);
    if (sps->nal_hrd_parameters_present_flag == 1 && parse_hrd_parameters(bsr) != H264_ACCEPTED) return H264_REJECTED;
    sps->vcl_hrd_parameters_present_flag = read_flag(bsr);
    if (sps->vcl_hrd_parameters_present_flag == 1 && parse_hrd_parameters(bsr) != H264_ACCEPTED) return H264_REJECTED;
    if (sps->nal_hrd_parameters_present_flag == 1 || sps->vcl_hrd_parameters_present_flag == 1)
        scmn_bsr_skip(bsr, 1);  // low_delay_hrd_flag
    sps->pic_struct_present_flag = read_flag(bsr);
    sps->bitstream_restriction_flag = read_flag(bsr);
    if (sps->bitstream_restriction_flag == 0) return H264_ACCEPTED;
    sps->motion_vectors_over_pic_boundaries_flag = read_flag(bsr);
    sps->max_bytes_per_pic_denom = static_cast<uint8_t>(read_ue(bsr));
    if (sps->max_bytes_per_pic_denom > 16) return H264_REJECTED;
    sps->max_bits_per_mb_denom = static_cast<uint8_t>(read_ue(bsr));
    if (sps->max_bits_per_mb_denom > 16) return H264_REJECTED;
    sps->log2_max_mv_length_horizontal = static_cast<uint8_t>(read_ue(bsr));
    if (sps->log2_max_mv_length_horizontal > 16) return H264_REJECTED;
    sps->log2_max_mv_length_vertical = static_cast<uint8_t>(read_ue(bsr));
    if (sps->log2_max_mv_length_vertical > 16) return H264_REJECTED;
    sps->max_num_reorder_frames = static_cast<uint8_t>(read_ue(bsr));
    sps->max_dec_frame_buffering = static_cast<uint8_t>(read_ue(bsr));
    if (sps->max_dec_frame_buffering < sps->max_num_reorder_frames) return H264_REJECTED;
    if (sps->max_dec_frame_buffering < sps->max_num_ref_frames) return H264_REJECTED;
    return H264_ACCEPTED;
}

// The chroma_format_idc .. scaling matrix part that only the high profiles code.
int parse_chroma_format_and_scaling(_SCMN_BSR* bsr, _SVD_H264_SPS* sps) {
    sps->chroma_format_idc = static_cast<uint8_t>(read_ue(bsr));
    if (sps->chroma_format_idc > 3) return H264_REJECTED;
    if (sps->chroma_format_idc == 3) sps->separate_colour_plane_flag = read_flag(bsr);
    sps->bit_depth_luma_minus8 = static_cast<uint8_t>(read_ue(bsr));
    if (sps->bit_depth_luma_minus8 > 4) return H264_REJECTED;
    sps->bit_depth_chroma_minus8 = static_cast<uint8_t>(read_ue(bsr));
    if (sps->bit_depth_chroma_minus8 > 4) return H264_REJECTED;
    sps->qpprime_y_zero_transform_bypass_flag = read_flag(bsr);
    sps->seq_scaling_matrix_present_flag = read_flag(bsr);
    if (sps->seq_scaling_matrix_present_flag == 1) {
        // Eight lists whatever chroma_format_idc is.
        for (int i = 0; i < 8; ++i) {
            sps->seq_scaling_list_present_flag[i] = read_flag(bsr);
            if (sps->seq_scaling_list_present_flag[i] != 1) continue;
            if (i < 6)
                parse_scaling_list(bsr, sps->ScalingList4x4[i], 16, &sps->UseDefaultScalingMatrix4x4Flag[i]);
            else
                parse_scaling_list(bsr, sps->ScalingList8x8[i - 6], 64, &sps->UseDefaultScalingMatrix8x8Flag[i - 6]);
        }
    }
    return H264_ACCEPTED;
}

}  // namespace

int parse_seq_parameter_set(_SCMN_BSR* bsr, _SVD_H264_SPS* sps) {
    // profile_idc, constraint_set0..5_flag, reserved_zero_2bits, level_idc
    uint32_t head = read_u(bsr, 24);
    sps->profile_idc = static_cast<uint8_t>(head >> 16);
    // Refused here, not by the capability check: callers see 244 and the rest as SVCP_H264_ERROR, unlogged.
    if (!listed(kAcceptedProfiles, sps->profile_idc)) return H264_REJECTED;
    sps->constraint_set0_flag = static_cast<uint8_t>((head >> 15) & 1);
    sps->constraint_set1_flag = static_cast<uint8_t>((head >> 14) & 1);
    sps->constraint_set2_flag = static_cast<uint8_t>((head >> 13) & 1);
    sps->constraint_set3_flag = static_cast<uint8_t>((head >> 12) & 1);
    sps->level_idc = static_cast<uint8_t>(head);
    sps->chroma_format_idc = 1;

    sps->seq_parameter_set_id = static_cast<uint8_t>(read_ue(bsr));
    if (listed(kChromaFormatProfiles, sps->profile_idc) && parse_chroma_format_and_scaling(bsr, sps) != H264_ACCEPTED)
        return H264_REJECTED;

    sps->log2_max_frame_num_minus4 = static_cast<uint8_t>(read_ue(bsr));
    if (sps->log2_max_frame_num_minus4 > 12) return H264_REJECTED;
    sps->pic_order_cnt_type = static_cast<uint8_t>(read_ue(bsr));
    if (sps->pic_order_cnt_type > 2) return H264_REJECTED;
    if (sps->pic_order_cnt_type == 0) {
        sps->log2_max_pic_order_cnt_lsb_minus4 = static_cast<uint8_t>(read_ue(bsr));
        if (sps->log2_max_pic_order_cnt_lsb_minus4 > 12) return H264_REJECTED;
    } else if (sps->pic_order_cnt_type == 1) {
        sps->delta_pic_order_always_zero_flag = read_flag(bsr);
        sps->offset_for_non_ref_pic = read_se(bsr);
        sps->offset_for_top_to_bottom_field = read_se(bsr);
        sps->num_ref_frames_in_pic_order_cnt_cycle = static_cast<uint8_t>(read_ue(bsr));
        // Bounds the loop and the 16 entries of offset_for_ref_frame.
        if (sps->num_ref_frames_in_pic_order_cnt_cycle > 16) return H264_REJECTED;
        for (int i = 0; i < sps->num_ref_frames_in_pic_order_cnt_cycle; ++i) sps->offset_for_ref_frame[i] = read_se(bsr);
    }
    sps->max_num_ref_frames = static_cast<uint8_t>(read_ue(bsr));
    if (sps->max_num_ref_frames > 16) return H264_REJECTED;
    sps->gaps_in_frame_num_value_allowed_flag = read_flag(bsr);
    sps->pic_width_in_mbs_minus1 = static_cast<uint16_t>(read_ue(bsr));
    sps->pic_height_in_map_units_minus1 = static_cast<uint16_t>(read_ue(bsr));
    sps->frame_mbs_only_flag = read_flag(bsr);
    if (sps->frame_mbs_only_flag == 0) sps->mb_adaptive_frame_field_flag = read_flag(bsr);
    sps->direct_8x8_inference_flag = read_flag(bsr);
    sps->frame_cropping_flag = read_flag(bsr);
    if (sps->frame_cropping_flag == 1) {
        sps->frame_crop_left_offset = static_cast<uint16_t>(read_ue(bsr));
        sps->frame_crop_right_offset = static_cast<uint16_t>(read_ue(bsr));
        sps->frame_crop_top_offset = static_cast<uint16_t>(read_ue(bsr));
        sps->frame_crop_bottom_offset = static_cast<uint16_t>(read_ue(bsr));
    }
    sps->vui_parameters_present_flag = read_flag(bsr);
    if (sps->vui_parameters_present_flag == 0) return H264_ACCEPTED;
    return parse_vui_parameters(bsr, sps);
}
