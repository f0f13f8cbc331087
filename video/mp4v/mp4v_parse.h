// SPDX-License-Identifier: Apache-2.0
// MPEG-4 Part 2 header parse (ISO/IEC 14496-2 6.2) behind svd_mp4v_check:
// one call per start-code segment, or one for an H.263 short video header.
#ifndef SVCP_VIDEO_MP4V_MP4V_PARSE_H
#define SVCP_VIDEO_MP4V_MP4V_PARSE_H

#include <stddef.h>
#include <stdint.h>

#include "bitstream/syntax_read.h"
#include "video/mp4v/mp4v_tables.h"
#include "scmn.h"
#include "svcp.h"

namespace mp4v {


// The code svd_parse_bs_head is given for an H.263 picture header.
constexpr int kShortVideoHeaderCode = 0x8002;

// Start code values (14496-2 Table 6-3).
constexpr int kVideoObjectLayerFirst = 0x20;
constexpr int kVideoObjectLayerLast = 0x2F;
constexpr int kVisualObjectSequenceStartCode = 0xB0;
constexpr int kUserDataStartCode = 0xB2;
constexpr int kVisualObjectStartCode = 0xB5;

// video_object_layer_shape (Table 6-14).
enum : uint32_t {
    kShapeRectangular = 0,
    kShapeBinary = 1,
    kShapeBinaryOnly = 2,
    kShapeGrayscale = 3,
};

// sprite_enable (Table 6-15).
enum : uint32_t {
    kSpriteNone = SVCP_SPRITE_NONE,
    kSpriteStatic = SVCP_SPRITE_STATIC,
    kSpriteGmc = SVCP_SPRITE_GMC,
};

// Bytes 28..95 of the context: what one video_object_layer() owns.  A layer
// writes them only once it has been read to its end.
constexpr size_t kVolBlockBegin = offsetof(_SVD_SMP4VD_CTX, video_object_layer_verid);
constexpr size_t kVolBlockEnd = offsetof(_SVD_SMP4VD_CTX, visual_object_verid);
static_assert(kVolBlockEnd - kVolBlockBegin == 68, "video object layer block");

// Past the end of a segment a bit reads as 0 here, not as the reader's
// all-ones value, so that the all-ones value never becomes a syntax element
// (a missing is_visual_object_identifier is 0, not 1); the reader's overrun
// marks the segment truncated.  Every read is of 16 bits at most, so the
// all-ones value is never data, and on the straight path the compiler drops
// the test.  Forced inline, as the reader's reads are: the reader stays in
// the registers of the parse only while no call takes it by reference.
__attribute__((always_inline)) inline uint32_t read_bits(BitReader& b, int n) {
    const uint32_t v = read_u(b, n);
    return v == SCMN_BSR_NO_BITS ? 0 : v;
}

// u(n) into a field under that rule.
template <typename Field>
__attribute__((always_inline)) inline void u(BitReader& b, Field& field, int n) {
    field = static_cast<Field>(read_bits(b, n));
}

// marker_bit: a missing bit is no marker.
__attribute__((always_inline)) inline bool read_marker_bit(BitReader& b) { return read_bits(b, 1) == 1; }

// Each header parse reads from the first bit after its 32-bit start code
// (parse_short_video_header from the short_video_start_marker).
// parse_user_data reads its segment in place: `length` bytes from the first
// byte after the start code, ended as the scan ends a segment.
// Each of the others takes the record the scan has set up over its segment
// and reads it through a reader of its own (bitstream/bit_reader.h), which
// the compiler keeps in registers through the parse.
int parse_visual_object_sequence(_SCMN_BSR* record, _SVD_SMP4VD_CTX* ctx);
int parse_user_data(const unsigned char* from, uint32_t length, _SVD_SMP4VD_CTX* ctx);
int parse_visual_object(_SCMN_BSR* record, _SVD_SMP4VD_CTX* ctx);
int parse_short_video_header(_SCMN_BSR* record, _SVD_SMP4VD_CTX* ctx);
int parse_video_object_layer(_SCMN_BSR* record, _SVD_SMP4VD_CTX* ctx);

}  // namespace mp4v

#endif
