// SPDX-License-Identifier: Apache-2.0
// The headers around the video object layer: VisualObjectSequence(),
// user_data(), VisualObject() (ISO/IEC 14496-2 6.2.2) and the H.263 picture
// header that opens a short video header stream (6.2.5.2).
#include "bitstream/start_code.h"
#include "video/mp4v/mp4v_parse.h"

namespace mp4v {

namespace {

constexpr uint32_t kUserDataKept = 256;

// visual_object_type (Table 6-5).
constexpr uint32_t kVideoId = 1;
constexpr uint32_t kStillTextureId = 2;

void parse_video_signal_type(ZeroPastEndReader& b) {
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

int parse_visual_object_sequence(_SCMN_BSR* reader, _SVD_SMP4VD_CTX* ctx) {
    uint32_t profile_and_level_indication = read_u(reader, 8);
    if (profile_and_level_indication == SCMN_BSR_NO_BITS) return SVCP_MP4V_MALFORMED;
    ctx->profile = profile_and_level_indication;
    ctx->level = profile_and_level_indication;
    // Refused here, not by the capability check: callers see these as SVCP_MP4V_ERROR, not SVCP_REFUSED.
    if (profile_and_level_refused(profile_and_level_indication)) return SVCP_MP4V_UNSUPPORTED;
    return SVCP_OK;
}

// Only the packed-bitstream marker matters here: user data that starts with
// "DivX" and whose last byte (of the first 256) is 'p' announces B-VOPs
// packed behind the P-VOP they follow.  The user_data bytes run to the next
// start code; the segment ends at one, and one the scan did not look for
// (the buffer's last bytes) is found here, over the bytes in place.
int parse_user_data(const unsigned char* from, uint32_t length, _SVD_SMP4VD_CTX* ctx) {
    if (length < 4 || from[0] != 'D' || from[1] != 'i' || from[2] != 'v' || from[3] != 'X') return SVCP_OK;
    uint32_t kept = length < kUserDataKept ? length : kUserDataKept;
    if (length >= 7) {
        // A start code at byte k ends the user data there; "DivX" holds none.
        uint32_t last = length - 3 < kUserDataKept - 1 ? length - 3 : kUserDataKept - 1;
        uint32_t k = find_start_code(from, 4, last);
        if (k != kNoStartCode) kept = k;
    }
    if (from[kept - 1] == 'p') ctx->packed_bitstream = 1;
    return SVCP_OK;
}

int parse_visual_object(_SCMN_BSR* reader, _SVD_SMP4VD_CTX* ctx) {
    ZeroPastEndReader b = zero_past_end_reader(reader);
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

int parse_short_video_header(_SCMN_BSR* reader, _SVD_SMP4VD_CTX* ctx) {
    scmn_bsr_skip(reader, 22);  // short_video_start_marker
    read_u(reader, 8);          // temporal_reference
    read_u(reader, 2);          // marker_bit, zero_bit (tested by the scan)
    read_u(reader, 3);          // split_screen_indicator, document_camera_indicator, full_picture_freeze_release
    uint32_t source_format = read_u(reader, 3);
    SourceFormatSize size = source_format_size_for(source_format);
    ctx->width = size.width;
    ctx->height = size.height;
    ctx->video_object_layer_width = static_cast<uint16_t>(size.width);
    ctx->video_object_layer_height = static_cast<uint16_t>(size.height);
    return SVCP_OK;
}

}  // namespace mp4v
