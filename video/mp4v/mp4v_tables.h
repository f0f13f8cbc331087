// SPDX-License-Identifier: Apache-2.0
// Constant tables of the MPEG-4 Part 2 and H.263 header parse, and the values
// derived from them.  Inline: each lookup is a few instructions, less than
// the call it would be.
#ifndef SVCP_VIDEO_MP4V_MP4V_TABLES_H
#define SVCP_VIDEO_MP4V_MP4V_TABLES_H

#include <stdint.h>

#include "video/common/video_tables.h"

namespace mp4v {

// pixel_aspect_ratio by aspect_ratio_info (Table 6-12); 15 is extended_PAR,
// read from par_width and par_height instead.
inline constexpr uint32_t kPixelAspectRatio[16] = {
    0, pack_sar(1, 1), pack_sar(12, 11), pack_sar(10, 11), pack_sar(16, 11), pack_sar(40, 33),
};

// H.263 source_format (ITU-T H.263 Table 1): forbidden, sub-QCIF, QCIF, CIF,
// 4CIF, 16CIF, reserved, extended PTYPE.
struct SourceFormatSize {
    int32_t width;
    int32_t height;
};
inline constexpr SourceFormatSize kSourceFormat[8] = {
    {-1, -1}, {128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}, {-1, -1}, {-1, -1},
};

// profile_and_level_indication values the decoder never takes: the Studio
// profiles and the Fine Granularity Scalable profile (Table G-1).
struct CodeRange {
    uint32_t first;
    uint32_t last;
};
inline constexpr CodeRange kRefusedProfileAndLevel[] = {{0xE1, 0xE8}, {0xF8, 0xFD}};

inline uint32_t pixel_aspect_ratio_for(uint32_t aspect_ratio_info) {
    return aspect_ratio_info < 16 ? kPixelAspectRatio[aspect_ratio_info] : 0;
}

inline bool profile_and_level_refused(uint32_t profile_and_level_indication) {
    for (const CodeRange& r : kRefusedProfileAndLevel)
        if (profile_and_level_indication >= r.first && profile_and_level_indication <= r.last) return true;
    return false;
}

inline SourceFormatSize source_format_size_for(uint32_t source_format) { return kSourceFormat[source_format & 7]; }

// Bits of vop_time_increment: enough for vop_time_increment_resolution - 1,
// and at least one (the element is 1 to 16 bits long).  The leading zeros
// are counted here, without a call; the value is then at least 1.
inline uint32_t derive_vop_time_increment_bits(uint32_t vop_time_increment_resolution) {
    if (vop_time_increment_resolution < 2) return 1;
    return static_cast<uint32_t>(32 - __builtin_clz(vop_time_increment_resolution - 1));
}

}  // namespace mp4v

#endif
