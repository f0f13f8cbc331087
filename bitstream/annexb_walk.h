// SPDX-License-Identifier: Apache-2.0
// The walk over an Annex B byte stream (H.264 Annex B, H.265 Annex B) that
// the H.264 and HEVC checks share: from one start code to the next, handing
// over the payload of each NAL unit whose header the codec acts on.
#ifndef SVCP_BITSTREAM_ANNEXB_WALK_H
#define SVCP_BITSTREAM_ANNEXB_WALK_H

#include <stdint.h>

#include "bitstream/start_code.h"

// A start code with its header needs five bytes: 00 00 01 and two more, the
// first header byte and a byte after it (H.264's payload, H.265's second
// header byte).  Shorter data holds no NAL unit.
constexpr uint32_t kAnnexBMinSize = 5;

// Zero bytes at the end of a payload (trailing_zero_8bits, or the zero_byte
// of a four-byte start code behind it) are never RBSP data, since an RBSP
// ends in rbsp_stop_one_bit.  Either way a payload of zero bytes alone is
// empty; the codecs differ in what they hand over of any other.
enum class TrailingZeroBytes {
    kDropped,  // H.264: the payload ends at its last nonzero byte
    kKept,     // HEVC: the payload is read whole, up to the next start code
};

struct AnnexBFormat {
    uint32_t header_bytes;  // nal_unit_header(): 1 in H.264, 2 in H.265
    TrailingZeroBytes trailing_zero_bytes;
};

struct AnnexBWalk {
    const unsigned char* data;
    uint32_t size;
    AnnexBFormat format;
    uint32_t pos;  // where the search for the next start code begins
};

struct NalUnit {
    uint8_t header_byte;  // the first nal_unit_header() byte
    uint32_t payload;     // position of the first payload byte
    uint32_t length;      // bytes to parse from there; 0 for an empty payload
};

inline AnnexBWalk start_annexb_walk(const unsigned char* data, uint32_t size, AnnexBFormat format) {
    return AnnexBWalk{data, size, format, 0};
}

// Bytes of [payload, end) to parse under the codec's rule.
inline uint32_t annexb_payload_length(const unsigned char* data, uint32_t payload, uint32_t end,
                                      TrailingZeroBytes rule) {
    uint32_t last = end;
    while (last > payload && data[last - 1] == 0) --last;
    if (last == payload) return 0;
    return rule == TrailingZeroBytes::kDropped ? last - payload : end - payload;
}

// Finds the next NAL unit whose first header byte `acted_on` accepts and
// returns true with it in *nal; false at the end of the data.  A NAL unit not
// acted on is passed over like any other byte: the search goes on from the
// byte after its start code.  After one acted on, the walk resumes at the
// next start code, which for an empty payload is where the payload begins:
// that lies past the start code, so the walk always advances.
template <typename ActedOn>
inline bool next_nal_unit(AnnexBWalk& walk, ActedOn acted_on, NalUnit* nal) {
    while (walk.pos + 4 < walk.size) {
        // The search jumps to the next start code that leaves room for the
        // header; the bytes it passes hold none.
        const uint32_t p = find_start_code(walk.data, walk.pos, walk.size - kAnnexBMinSize);
        if (p == kNoStartCode) break;
        const uint8_t header_byte = walk.data[p + 3];
        if (!acted_on(header_byte)) {
            walk.pos = p + 1;
            continue;
        }
        const uint32_t payload = p + 3 + walk.format.header_bytes;
        const uint32_t end = nal_payload_end(walk.data, walk.size, payload);
        nal->header_byte = header_byte;
        nal->payload = payload;
        nal->length = annexb_payload_length(walk.data, payload, end, walk.format.trailing_zero_bytes);
        walk.pos = end;
        return true;
    }
    walk.pos = walk.size;
    return false;
}

#endif
