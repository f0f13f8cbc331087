// SPDX-License-Identifier: Apache-2.0
// VP8 key frame header check (RFC 6386, 9.1 and 19.1): the 3-byte frame tag,
// the start code and the two 16-bit size fields that open an intra frame.
// Nothing past the tenth byte is looked at.
#include <cstring>

#include "bitstream/cached_read.h"
#include "bitstream/little_endian.h"
#include "bitstream/plain_reader.h"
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

// Reads the ten bytes the caller has already vetted.  The frame tag is read
// MSB first, so byte 0 stands in bits 23..16 of the value.
int parse_key_frame_header(_SCMN_BSR* bsr, _SVD_VP8_CTX* ctx) {
    uint32_t frame_tag = read_u(bsr, 24);
    ctx->frame_type = static_cast<uint8_t>((frame_tag >> 16) & 0x1);
    ctx->version = (frame_tag >> 17) & 0x7;

    read_u(bsr, 24);  // start_code, tested on the bytes
    // Bytes 6 to 9 in one read, byte 6 in the top eight bits.
    uint32_t sizes = read_u(bsr, 32);
    uint32_t b6 = sizes >> 24;
    uint32_t b7 = (sizes >> 16) & 0xFF;
    uint32_t b8 = (sizes >> 8) & 0xFF;
    uint32_t b9 = sizes & 0xFF;
    ctx->width = (b6 + 256 * b7) & kSizeMask;   // horizontal_scale dropped
    ctx->height = (b8 + 256 * b9) & kSizeMask;  // vertical_scale dropped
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
    open_plain_reader(&bsr, data, size);
    return vp8::parse_key_frame_header(&bsr, ctx);
}
