// SPDX-License-Identifier: Apache-2.0
// scaling_list() (7.3.2.1.1.1) and the scaling matrix loop around it, shared
// by the SPS and the PPS.  No fall-back
// rule and no default matrix is applied here: a list that signals the default
// keeps 8 in every position with UseDefaultScalingMatrixFlag set.
#include "video/h264/h264_parse.h"

namespace h264 {

namespace {

// Frame zig-zag scans (8.5.6): entry j is the raster position of scan index j.
constexpr uint8_t kZigZag4x4[16] = {0, 1, 4, 8, 5, 2, 3, 6, 9, 12, 13, 10, 7, 11, 14, 15};
constexpr uint8_t kZigZag8x8[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// One scaling_list() of 16 or 64 entries, stored in raster order.
__attribute__((always_inline)) inline void parse_scaling_list(BitReader& r, uint8_t* scaling_list, int size, uint8_t* use_default_scaling_matrix_flag) {
    const uint8_t* scan = size == 16 ? kZigZag4x4 : kZigZag8x8;
    uint32_t last_scale = 8;
    uint32_t next_scale = 8;
    for (int j = 0; j < size; ++j) {
        if (next_scale != 0) {
            int32_t delta_scale = read_se(r);
            // Modulo 256 in unsigned arithmetic: delta_scale is not range-tested.
            next_scale = (last_scale + static_cast<uint32_t>(delta_scale) + 256u) & 0xFFu;
            *use_default_scaling_matrix_flag = (j == 0 && next_scale == 0) ? 1 : 0;
        }
        uint32_t value = next_scale == 0 ? last_scale : next_scale;
        scaling_list[scan[j]] = static_cast<uint8_t>(value);
        last_scale = value;
    }
}

template <typename ParameterSet>
BitReader parse_lists(BitReader r, ParameterSet* set, uint8_t* scaling_list_present_flag, int lists) {
    for (int i = 0; i < lists; ++i) {
        flag(r, scaling_list_present_flag[i]);
        if (scaling_list_present_flag[i] != 1) continue;
        if (i < 6)
            parse_scaling_list(r, set->ScalingList4x4[i], 16, &set->UseDefaultScalingMatrix4x4Flag[i]);
        else
            parse_scaling_list(r, set->ScalingList8x8[i - 6], 64, &set->UseDefaultScalingMatrix8x8Flag[i - 6]);
    }
    return r;
}

}  // namespace

BitReader parse_scaling_matrix(BitReader r, _SVD_H264_SPS* sps, int lists) {
    return parse_lists(r, sps, sps->seq_scaling_list_present_flag, lists);
}

BitReader parse_scaling_matrix(BitReader r, _SVD_H264_PPS* pps, int lists) {
    return parse_lists(r, pps, pps->pic_scaling_list_present_flag, lists);
}

}  // namespace h264
