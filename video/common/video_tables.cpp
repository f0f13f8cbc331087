// SPDX-License-Identifier: Apache-2.0
#include "video/common/video_tables.h"

// clang-format off
const uint32_t kSampleAspectRatio[kSampleAspectRatioCount] = {
    0,
    pack_sar(1, 1),    pack_sar(12, 11), pack_sar(10, 11), pack_sar(16, 11),
    pack_sar(40, 33),  pack_sar(24, 11), pack_sar(20, 11), pack_sar(32, 11),
    pack_sar(80, 33),  pack_sar(18, 11), pack_sar(15, 11), pack_sar(64, 33),
    pack_sar(160, 99), pack_sar(4, 3),   pack_sar(3, 2),   pack_sar(2, 1),
};
// clang-format on

const uint8_t kSubWidthC[kChromaFormatCount] = {1, 2, 2, 1};
// Only 4:2:0 (index 1) halves chroma vertically, so H.264 bottom crop offset 4 removes 4 * 2 = 8
// luma rows from a frames-only picture, 1088 to 1080; 4:2:2 would lose 4.
const uint8_t kSubHeightC[kChromaFormatCount] = {1, 2, 1, 1};
