// SPDX-License-Identifier: Apache-2.0
// svd_mp4v_check: cuts an MPEG-4 Part 2 decoder configuration into its
// start-code segments (ISO/IEC 14496-2 5.2.1) and has each header parsed, or
// takes the whole buffer as one H.263 picture header when it opens with a
// short_video_start_marker (6.2.5.2).
#include "bitstream/start_code.h"
#include "video/common/clear_context.h"
#include "video/mp4v/mp4v_parse.h"

namespace {

constexpr int kMinSize = 5;

// short_video_start_marker (22 bits: 0000 0000 0000 0000 1000 00), then the
// temporal_reference byte, then PTYPE's marker bit 1 and zero bit 0.
bool starts_with_short_video_header(const unsigned char* data) {
    return data[0] == 0 && data[1] == 0 && (data[2] & 0xFC) == 0x80 && (data[3] & 0x03) == 0x02;
}

_SCMN_BSR* open_record(_SCMN_BSR& record, unsigned char* from, uint32_t length) {
    scmn_bsr_init(&record, from, length, nullptr);
    return &record;
}

// Parses the header behind the start code `code` from the `length` bytes at
// `from`, its first byte after the start code, or an H.263 picture header
// (kShortVideoHeaderCode) from its short_video_start_marker; a reader is
// opened only for a header that is checked.  Each parse returns SVCP_OK, or
// the result the check ends with: SVCP_MP4V_UNSUPPORTED or
// SVCP_MP4V_MALFORMED.
int svd_parse_bs_head(unsigned char* from, uint32_t length, _SVD_SMP4VD_CTX* ctx, int code) {
    _SCMN_BSR record;
    if (code >= mp4v::kVideoObjectLayerFirst && code <= mp4v::kVideoObjectLayerLast)
        return mp4v::parse_video_object_layer(open_record(record, from, length), ctx);
    switch (code) {
    case mp4v::kVisualObjectSequenceStartCode:
        return mp4v::parse_visual_object_sequence(open_record(record, from, length), ctx);
    case mp4v::kUserDataStartCode: return mp4v::parse_user_data(from, length, ctx);
    case mp4v::kVisualObjectStartCode: return mp4v::parse_visual_object(open_record(record, from, length), ctx);
    case mp4v::kShortVideoHeaderCode: return mp4v::parse_short_video_header(open_record(record, from, length), ctx);
    default: return SVCP_OK;  // video_object, group_of_vop, VOP and the rest carry nothing checked here
    }
}

// What a short video header implies for the layer fields it has no syntax
// for (14496-2 6.3.3, short_video_header = 1).
void set_short_video_header_layer(_SVD_SMP4VD_CTX* ctx) {
    ctx->video_object_layer_shape = mp4v::kShapeRectangular;
    ctx->quant_type = 0;
    ctx->complexity_estimation_disable = 1;
    ctx->resync_marker_disable = 1;
    ctx->data_partitioned = 0;
    ctx->reversible_vlc = 0;
    ctx->scalability = 0;
}

// size is at least kMinSize.  A start code whose code byte is missing, or one
// that is only 00 00 01 at the very end, is not a header.
int scan_start_code_segments(unsigned char* data, uint32_t size, _SVD_SMP4VD_CTX* ctx) {
    uint32_t p = find_start_code_near(data, 0, size - kMinSize);
    while (p != kNoStartCode) {
        uint32_t next = find_start_code_near(data, p + 4, size - 4);
        uint32_t end = next == kNoStartCode ? size : next;
        // The header is read from past its 32-bit start code: cheaper than a
        // skip of it, and no header reads it.
        int r = svd_parse_bs_head(data + p + 4, end - p - 4, ctx, data[p + 3]);
        if (r < 0) return r;
        // The next segment opens at the start code that ended this one, if
        // its code byte and one more follow.
        if (next == kNoStartCode || next > size - kMinSize) break;
        p = next;
    }
    return SVCP_OK;
}

}  // namespace

int svd_mp4v_check(unsigned char* data, int size, _SVD_SMP4VD_CTX* ctx) {
    clear_context(ctx);
    if (size < kMinSize) return SVCP_NO_HEADER;
    ctx->width = -1;
    ctx->height = -1;
    ctx->visual_object_verid = 1;

    const uint32_t length = static_cast<uint32_t>(size);
    if (starts_with_short_video_header(data)) {
        ctx->short_video_header = 1;
        svd_parse_bs_head(data, length, ctx, mp4v::kShortVideoHeaderCode);
        set_short_video_header_layer(ctx);
    } else {
        int r = scan_start_code_segments(data, length, ctx);
        if (r < 0) return r;
    }
    return ctx->width == -1 || ctx->height == -1 ? SVCP_NO_HEADER : SVCP_OK;
}
