// scaling_list() (7.3.2.1.1.1), shared by the SPS and the PPS.  No fall-back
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

}  // namespace

void parse_scaling_list(_SCMN_BSR* bsr, uint8_t* scaling_list, int size, uint8_t* use_default_scaling_matrix_flag) {
    const uint8_t* scan = size == 16 ? kZigZag4x4 : kZigZag8x8;
    uint32_t last_scale = 8;
    uint32_t next_scale = 8;
    for (int j = 0; j < size; ++j) {
        if (next_scale != 0) {
            int32_t delta_scale = read_se(bsr);
            // Modulo 256 in unsigned arithmetic: delta_scale is not range-tested.
            next_scale = (last_scale + static_cast<uint32_t>(delta_scale) + 256u) & 0xFFu;
            *use_default_scaling_matrix_flag = (j == 0 && next_scale == 0) ? 1 : 0;
        }
        uint32_t value = next_scale == 0 ? last_scale : next_scale;
        scaling_list[scan[j]] = static_cast<uint8_t>(value);
        last_scale = value;
    }
}

}  // namespace h264
