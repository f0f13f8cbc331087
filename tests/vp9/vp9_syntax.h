// SPDX-License-Identifier: Apache-2.0
// A VP9 key frame's uncompressed_header() written from its syntax elements
// (VP9 bitstream 6.2), so a test case reads as the elements it sets.
#ifndef SVCP_TESTS_VP9_SYNTAX_H
#define SVCP_TESTS_VP9_SYNTAX_H

#include <cstdint>
#include <vector>

#include "bit_writer.h"

namespace svcp_test {

constexpr uint32_t kCsRgb = 7;

// uncompressed_header() of a key frame up to frame_size(), from its syntax
// elements; the elements a profile doesn't code are skipped as a decoder
// would skip them.
struct Vp9Header {
    uint32_t frame_marker = 2;
    uint32_t profile = 0;
    uint32_t show_existing_frame = 0;
    uint32_t frame_type = 0;
    uint32_t show_frame = 1;
    uint32_t error_resilient_mode = 0;
    uint8_t frame_sync_code[3] = {0x49, 0x83, 0x42};
    uint32_t ten_or_twelve_bit = 0;
    uint32_t color_space = 1;
    uint32_t color_range = 0;
    uint32_t subsampling_x = 0;
    uint32_t subsampling_y = 0;
    uint32_t frame_width_minus_1 = 1919;
    uint32_t frame_height_minus_1 = 1079;

    std::vector<uint8_t> bytes() const {
        BitWriter w;
        w.u(2, frame_marker).u(1, profile & 1).u(1, profile >> 1);
        if (profile == 3) w.u(1, 0);  // reserved_zero
        w.u(1, show_existing_frame);
        // frame_to_show_map_idx, then padding past the 3-byte minimum
        if (show_existing_frame) return w.u(3, 0).u(16, 0).data();
        w.u(1, frame_type).u(1, show_frame).u(1, error_resilient_mode);
        w.bytes({frame_sync_code[0], frame_sync_code[1], frame_sync_code[2]});
        if (profile >= 2) w.u(1, ten_or_twelve_bit);
        w.u(3, color_space);
        if (color_space != kCsRgb) {
            w.u(1, color_range);
            if (profile == 1 || profile == 3) w.u(1, subsampling_x).u(1, subsampling_y).u(1, 0);
        } else if (profile == 1 || profile == 3) {
            w.u(1, 0);  // reserved_zero
        }
        w.u(16, frame_width_minus_1).u(16, frame_height_minus_1);
        w.u(1, 0);  // render_and_frame_size_different
        return w.data();
    }
};

}  // namespace svcp_test

#endif
