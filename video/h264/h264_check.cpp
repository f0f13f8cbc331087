// H.264 header check over an Annex B byte stream: finds the first acceptable
// SPS (nal_unit_type 7) and PPS (nal_unit_type 8), in either order, and
// derives the picture size and sample aspect ratio once both are accepted.
// Each payload is read in place; the refill hook drops
// emulation_prevention_three_byte as bytes enter the reader's cache.
#include <cstring>

#include "bitstream/emulation_refill.h"
#include "bitstream/start_code.h"
#include "video/h264/h264_parse.h"

namespace {

constexpr unsigned int kMinSize = 5;
constexpr int kNalSps = 7;
constexpr int kNalPps = 8;

// Zero bytes that end a payload are trailing_zero_8bits (or the leading zero
// of a four-byte start code), never RBSP data: an RBSP ends in its stop bit.
uint32_t rbsp_length(const unsigned char* data, uint32_t s, uint32_t e) {
    while (e > s && data[e - 1] == 0) --e;
    return e - s;
}

}  // namespace

int svd_h264_check(unsigned char* data, unsigned int size, _SVD_H264_CTX* ctx) {
    std::memset(ctx, 0, sizeof *ctx);
    if (size < kMinSize) return SVCP_NO_HEADER;

    int result = SVCP_NO_HEADER;
    bool sps_wanted = true;
    bool pps_wanted = true;
    _SCMN_BSR bsr;
    uint32_t p = 0;
    while (p + 4 < size) {
        // Positions without a start code are passed over as one: the search
        // jumps to the next prefix that leaves room for the header byte.
        p = find_start_code(data, p, size - kMinSize);
        if (p == kNoStartCode) break;
        // forbidden_zero_bit and nal_ref_idc are not looked at.
        const int nal_unit_type = data[p + 3] & 0x1F;
        if (nal_unit_type != kNalSps && nal_unit_type != kNalPps) {
            ++p;
            continue;
        }
        const uint32_t s = p + 4;
        const uint32_t e = nal_payload_end(data, size, s);
        const uint32_t length = rbsp_length(data, s, e);
        result = SVCP_H264_ERROR;
        // An empty or unwanted parameter set is skipped unread.
        if (length > 0 && nal_unit_type == kNalSps && sps_wanted) {
            open_nal_payload(&bsr, data + s, length);
            if (parse_seq_parameter_set(&bsr, &ctx->sps) == H264_ACCEPTED) sps_wanted = false;
        } else if (length > 0 && nal_unit_type == kNalPps && pps_wanted) {
            open_nal_payload(&bsr, data + s, length);
            if (parse_pic_parameter_set(&bsr, &ctx->pps) == H264_ACCEPTED) pps_wanted = false;
        }
        if (!sps_wanted && !pps_wanted) {
            H264PictureSize picture = derive_picture_size(ctx->sps);
            ctx->width = picture.width;
            ctx->height = picture.height;
            ctx->sar = derive_sample_aspect_ratio(ctx->sps);
            return SVCP_OK;
        }
        // Resume at the next start code, which for an empty payload begins at
        // s itself; s lies past p, so the scan always advances.
        p = e;
    }
    return result;
}
