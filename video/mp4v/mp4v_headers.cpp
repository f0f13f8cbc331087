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

}  // namespace

// These headers are short and byte-aligned: read in place, without a reader.
int parse_visual_object_sequence(const unsigned char* from, uint32_t length, _SVD_SMP4VD_CTX* ctx) {
    if (length == 0) return SVCP_MP4V_MALFORMED;
    uint32_t profile_and_level_indication = from[0];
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

// The bits past the segment read as 0.  The video_signal_type() behind
// visual_object_type carries nothing that is kept, so it is not read.
int parse_visual_object(const unsigned char* from, uint32_t length, _SVD_SMP4VD_CTX* ctx) {
    const uint32_t head = (length > 0 ? uint32_t{from[0]} << 8 : 0) | (length > 1 ? from[1] : 0);
    uint32_t visual_object_type;
    if (head >> 15 == 1) {  // is_visual_object_identifier
        ctx->visual_object_verid = static_cast<uint8_t>((head >> 11) & 0xF);
        ctx->visual_object_priority = static_cast<uint8_t>((head >> 8) & 7);
        visual_object_type = (head >> 4) & 0xF;
    } else {
        ctx->visual_object_verid = 1;
        visual_object_type = (head >> 11) & 0xF;
    }
    if (visual_object_type != kVideoId && visual_object_type != kStillTextureId) return SVCP_MP4V_UNSUPPORTED;
    return SVCP_OK;
}

// short_video_start_marker (22 bits), temporal_reference (8), marker_bit and
// zero_bit (2, tested by the scan), split_screen_indicator,
// document_camera_indicator and full_picture_freeze_release (3), then
// source_format (3): bits 35 to 37, in the fifth byte.  The check hands over
// at least five bytes.
int parse_short_video_header(const unsigned char* from, uint32_t, _SVD_SMP4VD_CTX* ctx) {
    uint32_t source_format = (from[4] >> 2) & 7;
    SourceFormatSize size = source_format_size_for(source_format);
    ctx->width = size.width;
    ctx->height = size.height;
    ctx->video_object_layer_width = static_cast<uint16_t>(size.width);
    ctx->video_object_layer_height = static_cast<uint16_t>(size.height);
    return SVCP_OK;
}

}  // namespace mp4v
