// SPDX-License-Identifier: Apache-2.0
// A VP8 frame's first bytes written from their fields.
#ifndef SVCP_TESTS_VP8_SYNTAX_H
#define SVCP_TESTS_VP8_SYNTAX_H

#include <cstdint>
#include <vector>

namespace svcp_test {

// The first ten bytes of a frame (RFC 6386, 9.1), built from its fields.
struct Vp8KeyFrame {
    uint32_t key_frame = 0;  // 0 is an intra frame
    uint32_t version = 0;
    uint32_t show_frame = 1;
    uint32_t first_part_size = 0x123;
    uint8_t start_code[3] = {0x9D, 0x01, 0x2A};
    uint32_t width = 640;
    uint32_t horizontal_scale = 0;
    uint32_t height = 480;
    uint32_t vertical_scale = 0;

    std::vector<uint8_t> bytes() const {
        uint32_t tag = key_frame | (version << 1) | (show_frame << 4) | (first_part_size << 5);
        uint32_t h = width | (horizontal_scale << 14);
        uint32_t v = height | (vertical_scale << 14);
        return {uint8_t(tag),  uint8_t(tag >> 8), uint8_t(tag >> 16), start_code[0], start_code[1],
                start_code[2], uint8_t(h),        uint8_t(h >> 8),    uint8_t(v),    uint8_t(v >> 8)};
    }
};

}  // namespace svcp_test

#endif
