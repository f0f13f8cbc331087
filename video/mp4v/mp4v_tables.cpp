// SPDX-License-Identifier: Apache-2.0
// Constant tables of the MPEG-4 Part 2 and H.263 header parse.
//
// The exported default quantiser matrices (ISO/IEC 14496-2 6.3.3), raster order.
#include "svcp.h"
#include "video/common/video_tables.h"
#include "video/mp4v/mp4v_parse.h"

extern "C" const uint16_t smp4v_tbl_default_w_matrix_for_intra[64] = {
    8,  17, 18, 19, 21, 23, 25, 27, 17, 18, 19, 21, 23, 25, 27, 28, 20, 21, 22, 23, 24, 26,
    28, 30, 21, 22, 23, 24, 26, 28, 30, 32, 22, 23, 24, 26, 28, 30, 32, 35, 23, 24, 26, 28,
    30, 32, 35, 38, 25, 26, 28, 30, 32, 35, 38, 41, 27, 28, 30, 32, 35, 38, 41, 45,
};

extern "C" const uint16_t smp4v_tbl_default_w_matrix_for_nonintra[64] = {
    16, 17, 18, 19, 20, 21, 22, 23, 17, 18, 19, 20, 21, 22, 23, 24, 18, 19, 20, 21, 22, 23,
    24, 25, 19, 20, 21, 22, 23, 24, 26, 27, 20, 21, 22, 23, 25, 26, 27, 28, 21, 22, 23, 24,
    26, 27, 28, 30, 22, 23, 24, 26, 27, 28, 30, 31, 23, 24, 25, 27, 28, 30, 31, 33,
};

namespace mp4v {

namespace {

// pixel_aspect_ratio by aspect_ratio_info (Table 6-12); 15 is extended_PAR,
// read from par_width and par_height instead.
constexpr uint32_t kPixelAspectRatio[16] = {
    0, pack_sar(1, 1), pack_sar(12, 11), pack_sar(10, 11), pack_sar(16, 11), pack_sar(40, 33),
};

// H.263 source_format (ITU-T H.263 Table 1): forbidden, sub-QCIF, QCIF, CIF,
// 4CIF, 16CIF, reserved, extended PTYPE.
constexpr SourceFormatSize kSourceFormat[8] = {
    {-1, -1}, {128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}, {-1, -1}, {-1, -1},
};

// profile_and_level_indication values the decoder never takes: the Studio
// profiles and the Fine Granularity Scalable profile (Table G-1).
struct CodeRange {
    uint32_t first;
    uint32_t last;
};
constexpr CodeRange kRefusedProfileAndLevel[] = {{0xE1, 0xE8}, {0xF8, 0xFD}};

}  // namespace

uint32_t pixel_aspect_ratio_for(uint32_t aspect_ratio_info) {
    return aspect_ratio_info < 16 ? kPixelAspectRatio[aspect_ratio_info] : 0;
}

bool profile_and_level_refused(uint32_t profile_and_level_indication) {
    for (const CodeRange& r : kRefusedProfileAndLevel)
        if (profile_and_level_indication >= r.first && profile_and_level_indication <= r.last) return true;
    return false;
}

SourceFormatSize source_format_size_for(uint32_t source_format) { return kSourceFormat[source_format & 7]; }

// Bits of vop_time_increment: enough for vop_time_increment_resolution - 1,
// and at least one (the element is 1 to 16 bits long).
uint32_t derive_vop_time_increment_bits(uint32_t vop_time_increment_resolution) {
    if (vop_time_increment_resolution < 2) return 1;
    return static_cast<uint32_t>(32 - scmn_bsr_clz_in_code(vop_time_increment_resolution - 1));
}

}  // namespace mp4v
