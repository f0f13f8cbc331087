// SPDX-License-Identifier: Apache-2.0
// VP9 key frame check: uncompressed_header() from frame_marker through
// frame_size(), read MSB first over the caller's bytes.
#include "bitstream/syntax_read.h"
#include "scmn.h"
#include "svcp.h"
#include "video/common/clear_context.h"
#include "video/common/signed_size.h"

namespace vp9 {

using syntax::u;

namespace {

constexpr int32_t kMinSize = 3;
constexpr uint32_t kFrameMarker = 2;
constexpr uint8_t kProfileRefused = 3;
constexpr uint8_t kKeyFrame = 0;
// frame_sync_byte_0..2, read as one 24-bit value.
constexpr uint32_t kFrameSyncCode = 0x498342;
constexpr uint8_t kCsRgb = 7;
constexpr uint8_t kBitDepth8 = 0;
constexpr uint8_t kBitDepth10 = 1;
constexpr uint8_t kBitDepth12 = 2;

int parse_color_config(BitReader& r, _SVD_VP9_CTX* ctx) {
    ctx->bit_depth = kBitDepth8;
    if (ctx->profile >= 2) {
        uint32_t ten_or_twelve_bit = read_u(r, 1);
        ctx->bit_depth = ten_or_twelve_bit == 1 ? kBitDepth12 : kBitDepth10;
    }
    u(r, ctx->color_space, 3);
    if (ctx->color_space != kCsRgb) {
        read_u(r, 1);  // color_range
        if (ctx->profile == 1) {
            read_u(r, 1);  // subsampling_x
            read_u(r, 1);  // subsampling_y
            read_u(r, 1);  // reserved_zero
        }
        return SVCP_OK;
    }
    // CS_RGB implies 4:4:4, which only the odd profiles code; profile 2 is
    // 4:2:0 at high bit depth just as profile 0 is at 8 bits.
    if (ctx->profile != 1) return SVCP_VP9_UNUSABLE;
    read_u(r, 1);  // reserved_zero
    return SVCP_OK;
}

// A header cut inside either field is refused rather than taken as size 0.
int parse_frame_size(BitReader& r, _SVD_VP9_CTX* ctx) {
    uint32_t frame_width_minus_1 = read_u(r, 16);
    if (r.overrun) return SVCP_VP9_UNUSABLE;
    uint32_t frame_height_minus_1 = read_u(r, 16);
    if (r.overrun) return SVCP_VP9_UNUSABLE;
    ctx->width = frame_width_minus_1 + 1;
    ctx->height = frame_height_minus_1 + 1;
    return SVCP_OK;
}

int parse_uncompressed_header(BitReader& r, _SVD_VP9_CTX* ctx) {
    // frame_marker, profile_low_bit and profile_high_bit in one read, from the
    // first byte, which is there.
    const uint32_t head = read_u(r, 4);
    const uint32_t frame_marker = head >> 2;
    if (frame_marker != kFrameMarker) return SVCP_VP9_UNUSABLE;
    const uint32_t profile_low_bit = (head >> 1) & 1;
    const uint32_t profile_high_bit = head & 1;
    ctx->profile = static_cast<uint8_t>((profile_high_bit << 1) + profile_low_bit);
    // Refused here, not by the capability check: callers see profile 3 as SVCP_VP9_ERROR, not SVCP_REFUSED.
    // Its header also codes a reserved_zero bit after the profile bits that the reads below do not expect.
    if (ctx->profile == kProfileRefused) return SVCP_VP9_UNUSABLE;
    uint32_t show_existing_frame = read_u(r, 1);
    if (show_existing_frame != 0) return SVCP_VP9_UNUSABLE;
    u(r, ctx->frame_type, 1);
    read_u(r, 1);  // show_frame
    read_u(r, 1);  // error_resilient_mode
    if (ctx->frame_type != kKeyFrame) return SVCP_VP9_UNUSABLE;

    // frame_sync_code; a cut inside it reads as all ones, which is no sync code.
    if (read_u(r, 24) != kFrameSyncCode) return SVCP_VP9_UNUSABLE;

    const int result = parse_color_config(r, ctx);
    if (result != SVCP_OK) return result;
    return parse_frame_size(r, ctx);
}

}  // namespace

}  // namespace vp9

int svd_vp9_check(unsigned char* data, unsigned int size, _SVD_VP9_CTX* ctx) {
    if (data == nullptr || size == 0 || ctx == nullptr) return SVCP_SIZE_MISMATCH;
    clear_context(ctx);
    if (signed_size_below(size, vp9::kMinSize)) return SVCP_VP9_TOO_SHORT;

    _SCMN_BSR bsr;
    scmn_bsr_init(&bsr, data, size, scmn_bsr_flush);
    BitReader r = bit_reader(&bsr);
    return vp9::parse_uncompressed_header(r, ctx);
}
