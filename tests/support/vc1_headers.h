// SPDX-License-Identifier: Apache-2.0
// VC-1 sequence headers built from their syntax values (SMPTE 421M 6.1).
#ifndef SVCP_TESTS_VC1_HEADERS_H
#define SVCP_TESTS_VC1_HEADERS_H

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bit_writer.h"

namespace svcp_test {

struct Vc1AdvancedHeader {
    uint32_t max_coded_width = 959;   // (1920 / 2) - 1
    uint32_t max_coded_height = 539;  // (1080 / 2) - 1
    bool interlace = false;
    bool display_ext = false;
    uint32_t disp_horiz_size = 0;  // display size - 1
    uint32_t disp_vert_size = 0;
    bool aspect_ratio_flag = false;
    uint32_t aspect_ratio = 0;
    uint32_t aspect_horiz_size = 0;  // size - 1
    uint32_t aspect_vert_size = 0;
    int leading_bytes = 0;  // bytes in front of the start code
    size_t pad_to = 0;      // total size; 0 pads to at least 16 bytes

    std::vector<uint8_t> bytes() const {
        BitWriter w;
        for (int i = 0; i < leading_bytes; ++i) w.u(8, 0);
        w.bytes({0x00, 0x00, 0x01, 0x0F});
        w.u(2, 3).u(3, 4).u(2, 1).u(3, 7).u(5, 31).flag(false);  // PROFILE .. POSTPROCFLAG
        w.u(12, max_coded_width).u(12, max_coded_height);
        w.flag(false).flag(interlace).flag(false).flag(false).flag(true).flag(false);  // PULLDOWN .. PSF
        w.flag(display_ext);
        if (display_ext) {
            w.u(14, disp_horiz_size).u(14, disp_vert_size);
            w.flag(aspect_ratio_flag);
            if (aspect_ratio_flag) {
                w.u(4, aspect_ratio);
                if (aspect_ratio == 15) w.u(8, aspect_horiz_size).u(8, aspect_vert_size);
            }
        }
        w.u(8, 0);  // FRAMERATE_FLAG and what follows, unread
        std::vector<uint8_t> out = w.data();
        // A real header goes on with the frame rate and HRD fields.
        out.resize(pad_to ? pad_to : std::max<size_t>(out.size(), 16), 0);
        return out;
    }
};

// RCV sequence layer of the simple and main profiles: frame count and the
// 0xC5 marker, the STRUCT_C length, STRUCT_C, then VERT_SIZE and HORIZ_SIZE.
inline std::vector<uint8_t> rcv_sequence_layer(uint8_t struct_c_byte0, uint8_t struct_c_byte3, uint32_t height,
                                               uint32_t width, size_t size = 36) {
    std::vector<uint8_t> b = {0xFF, 0xFF, 0xFF,           0xC5, 0x04, 0x00,
                              0x00, 0x00, struct_c_byte0, 0x00, 0x00, struct_c_byte3};
    for (uint32_t v : {height, width})
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    b.resize(size, 0);
    return b;
}

}  // namespace svcp_test

#endif
