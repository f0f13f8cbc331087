// SPDX-License-Identifier: Apache-2.0
// VP8 key frame header check (RFC 6386, 9.1 and 19.1): the 3-byte frame tag,
// the start code and the two 16-bit size fields that open an intra frame.
// Nothing past the tenth byte is looked at.
#include <cstring>

#include "bitstream/bit_reader.h"
#include "bitstream/little_endian.h"
#include "scmn.h"
#include "svcp.h"
#include "video/common/clear_context.h"
#include "video/common/signed_size.h"

namespace vp8 {

namespace {

constexpr int32_t kMinSize = 10;  // the key frame header: frame tag, start code, sizes
constexpr unsigned char kStartCode[3] = {0x9D, 0x01, 0x2A};
// The top two bits of each size field are the upscaling code, which the
// decoder's output size does not depend on.
constexpr uint32_t kSizeMask = 0x3FFF;

// The ten bytes the caller has already vetted.  The frame tag (RFC 6386
// 9.1) is a little-endian field, so its first byte holds, from its top bit
// down, the low three bits of first_part_size, show_frame, version and
// key_frame (0 for the key frame that the check has made sure of); the two
// size fields are little-endian 16-bit words.
int parse_key_frame_header(BitReader& r, const unsigned char* data, _SVD_VP8_CTX* ctx) {
    read_u(r, 3);  // first_part_size, its low bits
    read_u(r, 1);  // show_frame
    ctx->version = read_u(r, 3);
    ctx->frame_type = static_cast<uint8_t>(read_u1(r));
    ctx->width = le16_at(data + 6) & kSizeMask;   // horizontal_scale dropped
    ctx->height = le16_at(data + 8) & kSizeMask;  // vertical_scale dropped
    return SVCP_OK;
}

}  // namespace

}  // namespace vp8

int svd_vp8_check(unsigned char* data, unsigned int size, _SVD_VP8_CTX* ctx) {
    if (data == nullptr || size == 0 || ctx == nullptr) return SVCP_VP8_NO_INPUT;
    clear_context(ctx);

    if (signed_size_below(size, vp8::kMinSize)) return SVCP_NO_HEADER;
    if (data[0] & 0x1) return SVCP_NO_HEADER;  // key_frame is 0 for an intra frame
    if (std::memcmp(data + 3, vp8::kStartCode, sizeof vp8::kStartCode) != 0) return SVCP_NO_HEADER;
    // One dimension of 0 is let through; both means no picture at all.
    if ((le16_at(data + 6) & vp8::kSizeMask) == 0 && (le16_at(data + 8) & vp8::kSizeMask) == 0) return SVCP_NO_HEADER;

    _SCMN_BSR bsr;
    scmn_bsr_init(&bsr, data, size, scmn_bsr_flush);
    BitReader r = bit_reader(&bsr);
    return vp8::parse_key_frame_header(r, data, ctx);
}
