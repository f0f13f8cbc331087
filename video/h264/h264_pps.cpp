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
int parse_slice_group_ids(BitReader& r, _SVD_H264_PPS* pps) {
    ue(r, pps->pic_size_in_map_units_minus1);
    uint32_t map_units = uint32_t{pps->pic_size_in_map_units_minus1} + 1;
    pps->slice_group_id = static_cast<uint16_t*>(std::malloc(map_units * sizeof(uint16_t)));
    if (pps->slice_group_id == nullptr) return SVCP_H264_ERROR;
    int bits = slice_group_id_bits(pps->num_slice_groups_minus1);
    int result = SVCP_OK;
    for (uint32_t i = 0; i < map_units; ++i) {
        uint32_t id = read_u(r, bits);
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

// Out of line, the reader going in and coming back by value (h264_parse.h).
struct SliceGroupMap {
    BitReader r;
    int result;
};

SliceGroupMap parse_slice_group_map(BitReader r, _SVD_H264_PPS* pps) {
    switch (pps->slice_group_map_type) {
    case 0:
        for (int i = 0; i <= pps->num_slice_groups_minus1; ++i) ue(r, pps->run_length_minus1[i]);
        return {r, SVCP_OK};
    case 2:
        for (int i = 0; i < pps->num_slice_groups_minus1; ++i) {
            ue(r, pps->top_left[i]);
            ue(r, pps->bottom_right[i]);
            if (pps->bottom_right[i] < pps->top_left[i]) return {r, SVCP_H264_ERROR};
        }
        return {r, SVCP_OK};
    case 3:
    case 4:
    case 5:
        flag(r, pps->slice_group_change_direction_flag);
        ue(r, pps->slice_group_change_rate_minus1);
        return {r, SVCP_OK};
    case 6: {
        const int result = parse_slice_group_ids(r, pps);
        return {r, result};
    }
    default:  // 1: dispersed, nothing more
        return {r, SVCP_OK};
    }
}

// Stands in for more_rbsp_data(): true while anything but the rbsp stop bit
// and its alignment zeros is left.  Offsets are taken from start so that no
// pointer is formed outside the payload.  The start code looked for behind
// the byte of the next bit (after at most one more zero byte) cannot stand in
// a payload that the scan has cut at the next start code; the test serves a
// reader set up over bytes that run on into the next NAL unit.  An empty
// cache is filled through scmn_bsr_peek, whose top-up the device's test
// relies on.
__attribute__((always_inline)) inline bool more_rbsp_data(BitReader& r) {
    const _SCMN_BSR* bsr = r.bsr;
    ptrdiff_t next = (bsr->cur - bsr->start) - (r.cache_bits + 7) / 8;
    ptrdiff_t last = bsr->end - bsr->start;
    const unsigned char* d = bsr->start;
    bool start_code_follows =
        next >= 0 && next + 6 < last &&
        (annexb_start_code_at(d + next + 1) || (d[next + 1] == 0 && annexb_start_code_at(d + next + 2)));
    if (r.cache_bits == 0) {
        scmn_bsr_peek(bit_reader_record(r), 1);
        bit_reader_reload(r);
    }
    if (!start_code_follows && bsr->cur <= bsr->end) return true;
    if (r.cache_bits == 0) return false;
    return !(r.cache_bits <= 8 && r.cache == 0x80000000u);
}

#define SVCP_PPS_PART __attribute__((always_inline)) inline

// pic_parameter_set_id .. the slice group map.
SVCP_PPS_PART int parse_pps_ids_and_slice_groups(BitReader& r, _SVD_H264_PPS* pps) {
    ue(r, pps->pic_parameter_set_id);
    if (!ue(r, pps->seq_parameter_set_id, 0, 31)) return SVCP_H264_ERROR;
    flag(r, pps->entropy_coding_mode_flag);
    flag(r, pps->bottom_field_pic_order_in_frame_present_flag);
    pps->slice_group_map_type = 0;
    if (!ue(r, pps->num_slice_groups_minus1, 0, 7)) return SVCP_H264_ERROR;
    if (pps->num_slice_groups_minus1 == 0) return SVCP_OK;
    if (!ue(r, pps->slice_group_map_type, 0, 6)) return SVCP_H264_ERROR;
    const SliceGroupMap map = parse_slice_group_map(r, pps);
    r = map.r;
    return map.result;
}

// num_ref_idx_l0_default_active_minus1 .. redundant_pic_cnt_present_flag:
// the defaults of the slice headers.
SVCP_PPS_PART int parse_pps_slice_defaults(BitReader& r, _SVD_H264_PPS* pps) {
    if (!ue(r, pps->num_ref_idx_l0_default_active_minus1, 0, 31)) return SVCP_H264_ERROR;
    if (!ue(r, pps->num_ref_idx_l1_default_active_minus1, 0, 31)) return SVCP_H264_ERROR;
    flag(r, pps->weighted_pred_flag);
    // A PPS whose bits end before weighted_pred_flag is refused; one that
    // ends later is accepted with the reader's all-ones values stored (of
    // what follows, weighted_bipred_idc keeps 255 and the QP elements 1,
    // which their tests let through), as the device accepts it.
    if (r.overrun) return SVCP_H264_ERROR;
    u(r, pps->weighted_bipred_idc, 2);
    if (pps->weighted_bipred_idc == 3) return SVCP_H264_ERROR;
    if (!se(r, pps->pic_init_qp_minus26, -26, 25)) return SVCP_H264_ERROR;
    if (!se(r, pps->pic_init_qs_minus26, -26, 25)) return SVCP_H264_ERROR;
    if (!se(r, pps->chroma_qp_index_offset, -12, 12)) return SVCP_H264_ERROR;
    flag(r, pps->deblocking_filter_control_present_flag);
    flag(r, pps->constrained_intra_pred_flag);
    flag(r, pps->redundant_pic_cnt_present_flag);
    return SVCP_OK;
}

// transform_8x8_mode_flag .. second_chroma_qp_index_offset, when
// more_rbsp_data() says they are coded.
SVCP_PPS_PART void parse_pps_extension(BitReader& r, _SVD_H264_PPS* pps) {
    flag(r, pps->transform_8x8_mode_flag);
    flag(r, pps->pic_scaling_matrix_present_flag);
    if (r.overrun) {
        // Read past the payload: neither flag was coded, and the device
        // stores 0 for both rather than its all-ones value.
        pps->transform_8x8_mode_flag = 0;
        pps->pic_scaling_matrix_present_flag = 0;
    }
    // Six or eight lists, whatever the chroma format.
    if (pps->pic_scaling_matrix_present_flag == 1)
        r = parse_scaling_matrix(r, pps, 6 + 2 * pps->transform_8x8_mode_flag);
    se(r, pps->second_chroma_qp_index_offset);
}

#undef SVCP_PPS_PART

__attribute__((always_inline)) inline int parse_pic_parameter_set_rbsp(BitReader& r, _SVD_H264_PPS* pps) {
    if (parse_pps_ids_and_slice_groups(r, pps) != SVCP_OK) return SVCP_H264_ERROR;
    if (parse_pps_slice_defaults(r, pps) != SVCP_OK) return SVCP_H264_ERROR;
    if (!more_rbsp_data(r)) {
        pps->second_chroma_qp_index_offset = pps->chroma_qp_index_offset;
        return SVCP_OK;
    }
    parse_pps_extension(r, pps);
    return SVCP_OK;
}

}  // namespace

// On a copy of the scan's reader, as the SPS parse is.
int parse_pic_parameter_set(BitReader& reader, _SVD_H264_PPS* pps) {
    BitReader r = reader;
    const int result = parse_pic_parameter_set_rbsp(r, pps);
    reader = r;
    return result;
}

}  // namespace h264
