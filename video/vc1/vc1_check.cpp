// SPDX-License-Identifier: Apache-2.0
// VC-1 / WMV9 sequence header check (SMPTE 421M): the advanced-profile
// sequence header behind 00 00 01 0F, or the simple/main sequence layer of an
// RCV file (STRUCT_C, then VERT_SIZE and HORIZ_SIZE).  Fixed byte positions,
// no bit reader.
#include <cstring>

#include "bitstream/little_endian.h"
#include "svcp.h"
#include "video/common/video_tables.h"

namespace vc1 {

namespace {

// The advanced-profile sequence header through ASPECT_RATIO (its byte 13),
// behind the leading byte it may have.
constexpr unsigned int kMinSize = 15;
constexpr unsigned int kSimpleMainSize = 20;
constexpr int kAdvancedProfile = 12;
constexpr int kAspectRatioExplicit = 15;
constexpr int kAspectRatioLastListed = 13;

// The sequence header's start code 00 00 01 0F as one little-endian word, so
// each test of a position is one load and one compare.
constexpr uint32_t kSequenceHeaderStartCodeWord = 0x0F010000;

bool sequence_start_code_at(const unsigned char* d) { return le32_at(d) == kSequenceHeaderStartCodeWord; }

// Advanced-profile sequence_header() from its start code at s; avail bytes
// are available from s.
int parse_advanced_sequence_header(const unsigned char* s, unsigned int avail, _SVD_WMV_CTX* ctx) {
    ctx->profile = kAdvancedProfile;
    const unsigned char flags = s[9];
    if (flags & 0x40) ctx->interlace = 1;  // INTERLACE

    if ((flags & 0x02) == 0) {  // DISPLAY_EXT
        uint32_t max_coded_width = (uint32_t{s[6]} << 4) | (s[7] >> 4);
        uint32_t max_coded_height = ((s[7] & 0x0Fu) << 8) | s[8];
        // MAX_CODED_WIDTH and MAX_CODED_HEIGHT code (size / 2) - 1.
        ctx->width = 2 * max_coded_width + 2;
        ctx->height = 2 * max_coded_height + 2;
        return SVCP_OK;
    }

    // DISP_HORIZ_SIZE and DISP_VERT_SIZE are 14 bits each and code size - 1.
    uint32_t disp_horiz_size = ((flags & 0x01u) << 13) | (uint32_t{s[10]} << 5) | (s[11] >> 3);
    uint32_t disp_vert_size = ((s[11] & 0x07u) << 11) | (uint32_t{s[12]} << 3) | (s[13] >> 5);
    ctx->width = disp_horiz_size + 1;
    ctx->height = disp_vert_size + 1;

    int aspect_ratio = (s[13] & 0x10) ? (s[13] & 0x0F) : 0;  // ASPECT_RATIO_FLAG
    if (aspect_ratio == kAspectRatioExplicit) {
        // ASPECT_HORIZ_SIZE and ASPECT_VERT_SIZE code 1..256 as value - 1.
        if (avail >= 16) ctx->sar = pack_sar(s[14] + 1u, s[15] + 1u);
    } else if (aspect_ratio >= 1 && aspect_ratio <= kAspectRatioLastListed) {
        ctx->sar = kSampleAspectRatio[aspect_ratio];
    }
    return SVCP_OK;
}

// Simple/main profile: the 32-bit STRUCT_C word at byte 8, then the picture
// height and width as little-endian words.
int parse_simple_main_sequence_layer(const unsigned char* d, unsigned int size, _SVD_WMV_CTX* ctx) {
    if (size < kSimpleMainSize) return SVCP_NO_HEADER;
    if (d[8] > 0x4F) return SVCP_WMV_ERROR;          // PROFILE above main
    if ((d[11] & 0x01) == 0) return SVCP_WMV_ERROR;  // reserved bit must be 1
    ctx->profile = d[8] >> 4;
    ctx->height = le32_at(d + 12);
    ctx->width = le32_at(d + 16);
    return SVCP_OK;
}

}  // namespace

}  // namespace vc1

int svd_wmv9_check(unsigned char* data, unsigned int size, _SVD_WMV_CTX* ctx) {
    // Bytes 0..11 are written on every path that succeeds; the rest is cleared.
    std::memset(&ctx->interlace, 0, sizeof *ctx - offsetof(_SVD_WMV_CTX, interlace));
    if (size < vc1::kMinSize) return SVCP_NO_HEADER;

    // Extradata of an advanced-profile track may carry one leading byte.
    if (vc1::sequence_start_code_at(data + 1)) return vc1::parse_advanced_sequence_header(data + 1, size - 1, ctx);
    if (vc1::sequence_start_code_at(data)) return vc1::parse_advanced_sequence_header(data, size, ctx);
    return vc1::parse_simple_main_sequence_layer(data, size, ctx);
}
