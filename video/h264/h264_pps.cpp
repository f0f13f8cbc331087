// pic_parameter_set_rbsp() (7.3.2.2).  The PPS stands on its own: nothing of
// the SPS is read, and seq_parameter_set_id is not matched against it.
#include <cstdlib>

#include "bitstream/exp_golomb.h"
#include "bitstream/start_code_at.h"
#include "video/h264/h264_parse.h"

namespace {

// Ceil(Log2(num_slice_groups_minus1 + 1)), the width of slice_group_id.
int slice_group_id_bits(uint32_t num_slice_groups_minus1) {
    uint32_t groups = num_slice_groups_minus1 + 1;
    int lz = scmn_bsr_clz_in_code(groups);
    return (groups & (groups - 1)) == 0 ? 31 - lz : 32 - lz;
}

// slice_group_map_type 6: the explicit map.  The id array is the one
// allocation of the check and never outlives this function.
int parse_slice_group_ids(_SCMN_BSR* bsr, _SVD_H264_PPS* pps) {
    pps->pic_size_in_map_units_minus1 = static_cast<uint16_t>(read_ue(bsr));
    uint32_t map_units = uint32_t{pps->pic_size_in_map_units_minus1} + 1;
    pps->slice_group_id = static_cast<uint16_t*>(std::malloc(map_units * sizeof(uint16_t)));
    if (pps->slice_group_id == nullptr) return H264_REJECTED;
    int bits = slice_group_id_bits(pps->num_slice_groups_minus1);
    int result = H264_ACCEPTED;
    for (uint32_t i = 0; i < map_units; ++i) {
        uint32_t id = read_u(bsr, bits);
        if (id > pps->num_slice_groups_minus1 || id > pps->pic_size_in_map_units_minus1) {
            result = H264_REJECTED;
            break;
        }
        pps->slice_group_id[i] = static_cast<uint16_t>(id);
    }
    std::free(pps->slice_group_id);
    pps->slice_group_id = nullptr;
    return result;
}

int parse_slice_group_map(_SCMN_BSR* bsr, _SVD_H264_PPS* pps) {
    switch (pps->slice_group_map_type) {
    case 0:
        for (int i = 0; i <= pps->num_slice_groups_minus1; ++i)
            pps->run_length_minus1[i] = static_cast<uint16_t>(read_ue(bsr));
        return H264_ACCEPTED;
    case 2:
        for (int i = 0; i < pps->num_slice_groups_minus1; ++i) {
            pps->top_left[i] = static_cast<uint16_t>(read_ue(bsr));
            pps->bottom_right[i] = static_cast<uint16_t>(read_ue(bsr));
            if (pps->bottom_right[i] < pps->top_left[i]) return H264_REJECTED;
        }
        return H264_ACCEPTED;
    case 3:
    case 4:
    case 5:
        pps->slice_group_change_direction_flag = read_flag(bsr);
        pps->slice_group_change_rate_minus1 = static_cast<uint16_t>(read_ue(bsr));
        return H264_ACCEPTED;
    case 6:
        return parse_slice_group_ids(bsr, pps);
    default:  // 1: dispersed, nothing more
        return H264_ACCEPTED;
    }
}

// Stands in for more_rbsp_data(): true while anything but the rbsp stop bit
// and its alignment zeros is left.  Offsets are taken from start so that no
// pointer is formed outside the payload.  The start code looked for behind
// the byte of the next bit (after at most one more zero byte) cannot stand in
// a payload that the scan has cut at the next start code; the test serves a
// reader set up over bytes that run on into the next NAL unit.
bool more_rbsp_data(_SCMN_BSR* bsr) {
    ptrdiff_t next = (bsr->cur - bsr->start) - (bsr->cache_bits + 7) / 8;
    ptrdiff_t last = bsr->end - bsr->start;
    const unsigned char* d = bsr->start;
    bool start_code_follows =
        next >= 0 && next + 6 < last &&
        (annexb_start_code_at(d + next + 1) || (d[next + 1] == 0 && annexb_start_code_at(d + next + 2)));
    if (bsr->cache_bits == 0) scmn_bsr_peek(bsr, 1);
    if (!start_code_follows && bsr->cur <= bsr->end) return true;
    if (bsr->cache_bits == 0) return false;
    return !(bsr->cache_bits <= 8 && bsr->cache == 0x80000000u);
}

}  // namespace

int parse_pic_parameter_set(_SCMN_BSR* bsr, _SVD_H264_PPS* pps) {
    pps->pic_parameter_set_id = static_cast<uint8_t>(read_ue(bsr));
    pps->seq_parameter_set_id = static_cast<uint8_t>(read_ue(bsr));
    if (pps->seq_parameter_set_id > 31) return H264_REJECTED;
    pps->entropy_coding_mode_flag = read_flag(bsr);
    pps->bottom_field_pic_order_in_frame_present_flag = read_flag(bsr);
    pps->num_slice_groups_minus1 = static_cast<uint8_t>(read_ue(bsr));
    pps->slice_group_map_type = 0;
    if (pps->num_slice_groups_minus1 > 7) return H264_REJECTED;
    if (pps->num_slice_groups_minus1 != 0) {
        pps->slice_group_map_type = static_cast<uint8_t>(read_ue(bsr));
        if (pps->slice_group_map_type > 6) return H264_REJECTED;
        if (parse_slice_group_map(bsr, pps) != H264_ACCEPTED) return H264_REJECTED;
    }
    pps->num_ref_idx_l0_default_active_minus1 = static_cast<uint8_t>(read_ue(bsr));
    if (pps->num_ref_idx_l0_default_active_minus1 > 31) return H264_REJECTED;
    pps->num_ref_idx_l1_default_active_minus1 = static_cast<uint8_t>(read_ue(bsr));
    if (pps->num_ref_idx_l1_default_active_minus1 > 31) return H264_REJECTED;
    uint32_t weighted_pred_flag = read_u1(bsr);
    pps->weighted_pred_flag = static_cast<uint8_t>(weighted_pred_flag);
    if (weighted_pred_flag > 1) return H264_REJECTED;
    pps->weighted_bipred_idc = static_cast<uint8_t>(read_u(bsr, 2));
    if (pps->weighted_bipred_idc == 3) return H264_REJECTED;
    pps->pic_init_qp_minus26 = static_cast<int8_t>(read_se(bsr));
    if (pps->pic_init_qp_minus26 < -26 || pps->pic_init_qp_minus26 > 25) return H264_REJECTED;
    pps->pic_init_qs_minus26 = static_cast<int8_t>(read_se(bsr));
    if (pps->pic_init_qs_minus26 < -26 || pps->pic_init_qs_minus26 > 25) return H264_REJECTED;
    pps->chroma_qp_index_offset = static_cast<int8_t>(read_se(bsr));
    if (pps->chroma_qp_index_offset < -12 || pps->chroma_qp_index_offset > 12) return H264_REJECTED;
    pps->deblocking_filter_control_present_flag = read_flag(bsr);
    pps->constrained_intra_pred_flag = read_flag(bsr);
    pps->redundant_pic_cnt_present_flag = read_flag(bsr);

    if (!more_rbsp_data(bsr)) {
        pps->second_chroma_qp_index_offset = pps->chroma_qp_index_offset;
        return H264_ACCEPTED;
    }
    pps->transform_8x8_mode_flag = read_flag(bsr);
    pps->pic_scaling_matrix_present_flag = read_flag(bsr);
    if (pps->transform_8x8_mode_flag == 0xFF || pps->pic_scaling_matrix_present_flag == 0xFF) {
        // Read past the payload: neither flag was coded.
        pps->transform_8x8_mode_flag = 0;
        pps->pic_scaling_matrix_present_flag = 0;
    }
    if (pps->pic_scaling_matrix_present_flag == 1) {
        // Six or eight lists, whatever the chroma format.
        int lists = 6 + 2 * pps->transform_8x8_mode_flag;
        for (int i = 0; i < lists; ++i) {
            pps->pic_scaling_list_present_flag[i] = read_flag(bsr);
            if (pps->pic_scaling_list_present_flag[i] != 1) continue;
            if (i < 6)
                parse_scaling_list(bsr, pps->ScalingList4x4[i], 16, &pps->UseDefaultScalingMatrix4x4Flag[i]);
            else
                parse_scaling_list(bsr, pps->ScalingList8x8[i - 6], 64, &pps->UseDefaultScalingMatrix8x8Flag[i - 6]);
        }
    }
    pps->second_chroma_qp_index_offset = static_cast<int8_t>(read_se(bsr));
    return H264_ACCEPTED;
}
