// H.264 header check over an Annex B byte stream: finds the first acceptable
// SPS (nal_unit_type 7) and PPS (nal_unit_type 8), in either order, and
// derives the picture size and sample aspect ratio once both are accepted.
// Each payload is read in place; the refill hook drops
// emulation_prevention_three_byte as bytes enter the reader's cache.
#include <cstring>

#include "bitstream/annexb_walk.h"
#include "bitstream/emulation_refill.h"
#include "video/h264/h264_parse.h"

namespace {

constexpr int kNalSps = 7;
constexpr int kNalPps = 8;
constexpr AnnexBFormat kAnnexB = {1, TrailingZeroBytes::kDropped};

// nal_unit_type: the low five bits of the header byte; forbidden_zero_bit
// and nal_ref_idc are not looked at.
int nal_unit_type(uint8_t header_byte) { return header_byte & 0x1F; }

bool is_parameter_set(uint8_t header_byte) {
    return nal_unit_type(header_byte) == kNalSps || nal_unit_type(header_byte) == kNalPps;
}

}  // namespace

int svd_h264_check(unsigned char* data, unsigned int size, _SVD_H264_CTX* ctx) {
    std::memset(ctx, 0, sizeof *ctx);
    if (size < kAnnexBMinSize) return SVCP_NO_HEADER;

    int result = SVCP_NO_HEADER;
    bool sps_wanted = true;
    bool pps_wanted = true;
    _SCMN_BSR bsr;
    AnnexBWalk walk = start_annexb_walk(data, size, kAnnexB);
    NalUnit nal;
    while (next_nal_unit(walk, is_parameter_set, &nal)) {
        const int type = nal_unit_type(nal.header_byte);
        result = SVCP_H264_ERROR;
        // An empty or unwanted parameter set is skipped unread.
        if (nal.length > 0 && type == kNalSps && sps_wanted) {
            open_nal_payload(&bsr, data + nal.payload, nal.length);
            if (h264::parse_seq_parameter_set(&bsr, &ctx->sps) == SVCP_OK) sps_wanted = false;
        } else if (nal.length > 0 && type == kNalPps && pps_wanted) {
            open_nal_payload(&bsr, data + nal.payload, nal.length);
            if (h264::parse_pic_parameter_set(&bsr, &ctx->pps) == SVCP_OK) pps_wanted = false;
        }
        if (!sps_wanted && !pps_wanted) {
            const PictureSize picture = h264::derive_picture_size(ctx->sps);
            ctx->width = picture.width;
            ctx->height = picture.height;
            ctx->sar = h264::derive_sample_aspect_ratio(ctx->sps);
            return SVCP_OK;
        }
    }
    return result;
}
