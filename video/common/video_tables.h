// SPDX-License-Identifier: Apache-2.0
// Constant tables that more than one video checker reads.
#ifndef SVCP_VIDEO_COMMON_VIDEO_TABLES_H
#define SVCP_VIDEO_COMMON_VIDEO_TABLES_H

#include <stdint.h>

// Sample aspect ratio by aspect_ratio_idc 0..16 (H.264 Table E-1), packed as
// horizontal << 16 | vertical; 0 is "not given".  VC-1 ASPECT_RATIO 1..13
// index the same list.
constexpr int kSampleAspectRatioCount = 17;
extern const uint32_t kSampleAspectRatio[kSampleAspectRatioCount];

// SubWidthC and SubHeightC by chroma_format_idc 0..3 (H.264 Table 6-1,
// H.265 Table 6-1), with 1 for monochrome.
constexpr int kChromaFormatCount = 4;
extern const uint8_t kSubWidthC[kChromaFormatCount];
extern const uint8_t kSubHeightC[kChromaFormatCount];

constexpr uint32_t pack_sar(uint32_t horizontal, uint32_t vertical) {
    return (horizontal << 16) | (vertical & 0xFFFFu);
}

#endif
