// SPDX-License-Identifier: Apache-2.0
// pic_parameter_set_rbsp() (7.3.2.2).  The PPS stands on its own: nothing of
// the SPS is read, and seq_parameter_set_id is not matched against it.
#include <cstdlib>

#include "bitstream/start_code_at.h"
#include "video/h264/h264_parse.h"

namespace h264 {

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
    ue(bsr, pps->pic_size_in_map_units_minus1);
    uint32_t map_units = uint32_t{pps->pic_size_in_map_units_minus1} + 1;
    pps->slice_group_id = static_cast<uint16_t*>(std::malloc(map_units * sizeof(uint16_t)));
    if (pps->slice_group_id == nullptr) return SVCP_H264_ERROR;
    int bits = slice_group_id_bits(pps->num_slice_groups_minus1);
    int result = SVCP_OK;
    for (uint32_t i = 0; i < map_units; ++i) {
        uint32_t id = read_u(bsr, bits);
        // 7.4.2.2 bounds slice_group_id by num_slice_groups_minus1 alone; the
        // bound by pic_size_in_map_units_minus1 is this decoder's own, stricter
        // rule, kept because callers see its refusals.
        if (id > pps->num_slice_groups_minus1 || id > pps->pic_size_in_map_units_minus1) {
            result = SVCP_H264_ERROR;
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
        for (int i = 0; i <= pps->num_slice_groups_minus1; ++i) ue(bsr, pps->run_length_minus1[i]);
        return SVCP_OK;
    case 2:
        for (int i = 0; i < pps->num_slice_groups_minus1; ++i) {
            ue(bsr, pps->top_left[i]);
            ue(bsr, pps->bottom_right[i]);
            if (pps->bottom_right[i] < pps->top_left[i]) return SVCP_H264_ERROR;
        }
        return SVCP_OK;
    case 3:
    case 4:
    case 5:
        flag(bsr, pps->slice_group_change_direction_flag);
        ue(bsr, pps->slice_group_change_rate_minus1);
        return SVCP_OK;
    case 6: return parse_slice_group_ids(bsr, pps);
    default:  // 1: dispersed, nothing more
        return SVCP_OK;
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

__attribute__((always_inline)) inline int parse_pic_parameter_set_rbsp(NalReader& r, _SVD_H264_PPS* pps) {
    ue(r, pps->pic_parameter_set_id);
    if (!ue(r, pps->seq_parameter_set_id, 0, 31)) return SVCP_H264_ERROR;
    flag(r, pps->entropy_coding_mode_flag);
    flag(r, pps->bottom_field_pic_order_in_frame_present_flag);
    pps->slice_group_map_type = 0;
    if (!ue(r, pps->num_slice_groups_minus1, 0, 7)) return SVCP_H264_ERROR;
    if (pps->num_slice_groups_minus1 != 0) {
        if (!ue(r, pps->slice_group_map_type, 0, 6)) return SVCP_H264_ERROR;
        const int map = parse_slice_group_map(nal_record(r), pps);
        nal_reload(r);
        if (map != SVCP_OK) return SVCP_H264_ERROR;
    }
    if (!ue(r, pps->num_ref_idx_l0_default_active_minus1, 0, 31)) return SVCP_H264_ERROR;
    if (!ue(r, pps->num_ref_idx_l1_default_active_minus1, 0, 31)) return SVCP_H264_ERROR;
    // The one flag whose read past the payload rejects: of what follows, u(2)
    // and se(v) read past the end store values their tests let through
    // (weighted_bipred_idc 255, the QP elements 1), so without this test a
    // PPS cut after num_ref_idx_l1_default_active_minus1 would be accepted.
    if (!flag(r, pps->weighted_pred_flag, 0, 1)) return SVCP_H264_ERROR;
    u(r, pps->weighted_bipred_idc, 2);
    if (pps->weighted_bipred_idc == 3) return SVCP_H264_ERROR;
    if (!se(r, pps->pic_init_qp_minus26, -26, 25)) return SVCP_H264_ERROR;
    if (!se(r, pps->pic_init_qs_minus26, -26, 25)) return SVCP_H264_ERROR;
    if (!se(r, pps->chroma_qp_index_offset, -12, 12)) return SVCP_H264_ERROR;
    flag(r, pps->deblocking_filter_control_present_flag);
    flag(r, pps->constrained_intra_pred_flag);
    flag(r, pps->redundant_pic_cnt_present_flag);

    const bool more_data = more_rbsp_data(nal_record(r));
    nal_reload(r);
    if (!more_data) {
        pps->second_chroma_qp_index_offset = pps->chroma_qp_index_offset;
        return SVCP_OK;
    }
    flag(r, pps->transform_8x8_mode_flag);
    flag(r, pps->pic_scaling_matrix_present_flag);
    if (pps->transform_8x8_mode_flag == 0xFF || pps->pic_scaling_matrix_present_flag == 0xFF) {
        // Read past the payload: neither flag was coded.
        pps->transform_8x8_mode_flag = 0;
        pps->pic_scaling_matrix_present_flag = 0;
    }
    // Six or eight lists, whatever the chroma format.
    if (pps->pic_scaling_matrix_present_flag == 1) {
        parse_scaling_matrix(nal_record(r), pps, 6 + 2 * pps->transform_8x8_mode_flag);
        nal_reload(r);
    }
    se(r, pps->second_chroma_qp_index_offset);
    return SVCP_OK;
}

}  // namespace

int parse_pic_parameter_set(_SCMN_BSR* bsr, _SVD_H264_PPS* pps) {
    NalReader r = nal_reader(bsr);
    const int result = parse_pic_parameter_set_rbsp(r, pps);
    nal_record(r);
    return result;
}

}  // namespace h264
