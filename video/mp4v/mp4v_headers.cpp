// SPDX-License-Identifier: Apache-2.0
// The headers around the video object layer: VisualObjectSequence(),
// user_data(), VisualObject() (ISO/IEC 14496-2 6.2.2) and the H.263 picture
// header that opens a short video header stream (6.2.5.2).
#include "video/mp4v/mp4v_parse.h"

namespace mp4v {

namespace {

constexpr uint32_t kUserDataKept = 256;

// visual_object_type (Table 6-5).
constexpr uint32_t kVideoId = 1;
constexpr uint32_t kStillTextureId = 2;

void parse_video_signal_type(BitReader& b) {
    if (read_bits(b, 1) == 0) return;  // video_signal_type
    read_bits(b, 3);                   // video_format
    read_bits(b, 1);                   // video_range
    if (read_bits(b, 1) == 1) {        // colour_description
        read_bits(b, 8);               // colour_primaries
        read_bits(b, 8);               // transfer_characteristics
        read_bits(b, 8);               // matrix_coefficients
    }
}

}  // namespace

int parse_visual_object_sequence(_SCMN_BSR* record, _SVD_SMP4VD_CTX* ctx) {
    BitReader reader = bit_reader(record);
    uint32_t profile_and_level_indication = read_u(reader, 8);
    if (reader.overrun) return SVCP_MP4V_MALFORMED;
    ctx->profile = profile_and_level_indication;
    ctx->level = profile_and_level_indication;
    // Refused here, not by the capability check: callers see these as SVCP_MP4V_ERROR, not SVCP_REFUSED.
    if (profile_and_level_refused(profile_and_level_indication)) return SVCP_MP4V_UNSUPPORTED;
    return SVCP_OK;
}

// Only the packed-bitstream marker matters here: user data that starts with
// "DivX" and whose last byte (of the first 256) is 'p' announces B-VOPs
// packed behind the P-VOP they follow.  The user_data bytes run to the next
// start code.  The segment ends at one, and holds none the scan looked for:
// the one start code it can hold is a prefix 00 00 01 in the buffer's last
// three bytes, which the scan does not look for, so that is the only place
// tested here.
int parse_user_data(const unsigned char* from, uint32_t length, _SVD_SMP4VD_CTX* ctx) {
    if (length < 4 || from[0] != 'D' || from[1] != 'i' || from[2] != 'v' || from[3] != 'X') return SVCP_OK;
    uint32_t kept = length < kUserDataKept ? length : kUserDataKept;
    // A start code at byte k (4 <= k < 256) ends the user data there; "DivX" holds none.
    const uint32_t k = length - 3;
    if (length >= 7 && k < kUserDataKept && from[k] == 0 && from[k + 1] == 0 && from[k + 2] == 1) kept = k;
    if (from[kept - 1] == 'p') ctx->packed_bitstream = 1;
    return SVCP_OK;
}

int parse_visual_object(_SCMN_BSR* record, _SVD_SMP4VD_CTX* ctx) {
    BitReader b = bit_reader(record);
    if (read_bits(b, 1) == 1) {  // is_visual_object_identifier
        uint32_t verid_and_priority = read_bits(b, 7);
        ctx->visual_object_verid = static_cast<uint8_t>(verid_and_priority >> 3);
        ctx->visual_object_priority = static_cast<uint8_t>(verid_and_priority & 7);
    } else {
        ctx->visual_object_verid = 1;
    }
    uint32_t visual_object_type = read_bits(b, 4);
    if (visual_object_type != kVideoId && visual_object_type != kStillTextureId) return SVCP_MP4V_UNSUPPORTED;
    parse_video_signal_type(b);
    return SVCP_OK;
}

// The reads past the end give the reader's all-ones value: source_format 7
// (extended PTYPE), no size.
int parse_short_video_header(_SCMN_BSR* record, _SVD_SMP4VD_CTX* ctx) {
    BitReader reader = bit_reader(record);
    skip_bits(reader, 22);  // short_video_start_marker
    read_u(reader, 8);      // temporal_reference
    read_u(reader, 2);      // marker_bit, zero_bit (tested by the scan)
    read_u(reader, 3);      // split_screen_indicator, document_camera_indicator, full_picture_freeze_release
    uint32_t source_format = read_u(reader, 3);
    SourceFormatSize size = source_format_size_for(source_format);
    ctx->width = size.width;
    ctx->height = size.height;
    ctx->video_object_layer_width = static_cast<uint16_t>(size.width);
    ctx->video_object_layer_height = static_cast<uint16_t>(size.height);
    return SVCP_OK;
}

}  // namespace mp4v
