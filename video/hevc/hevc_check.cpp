// HEVC header check: walks an Annex B byte stream (H.265 Annex B) for the
// first SPS and the first PPS, parses each in place through the
// emulation-prevention refill hook, then derives the displayed size.  A VPS
// is recognised and passed over.
#include <cstring>

#include "bitstream/annexb_walk.h"
#include "bitstream/emulation_refill.h"
#include "svcp.h"
#include "video/hevc/hevc_parse.h"

namespace {

constexpr uint8_t kVpsNut = 32;
constexpr uint8_t kSpsNut = 33;
constexpr uint8_t kPpsNut = 34;
constexpr AnnexBFormat kAnnexB = {2, TrailingZeroBytes::kKept};

// nal_unit_type: bits 6..1 of the first nal_unit_header() byte.
uint8_t nal_unit_type(uint8_t first_header_byte) { return static_cast<uint8_t>((first_header_byte >> 1) & 0x3F); }

bool is_parameter_set(uint8_t first_header_byte) {
    const uint8_t type = nal_unit_type(first_header_byte);
    return type == kVpsNut || type == kSpsNut || type == kPpsNut;
}

}  // namespace

int svd_hevc_check(unsigned char* data, unsigned int size, _SVD_HEVC_CTX* ctx) {
    std::memset(ctx, 0, sizeof *ctx);
    if (size < kAnnexBMinSize) return SVCP_NO_HEADER;

    int result = SVCP_NO_HEADER;
    bool sps_wanted = true;
    bool pps_wanted = true;
    AnnexBWalk walk = start_annexb_walk(data, size, kAnnexB);
    NalUnit nal;
    while (next_nal_unit(walk, is_parameter_set, &nal)) {
        const uint8_t type = nal_unit_type(nal.header_byte);
        result = SVCP_HEVC_ERROR;
        if (type == kSpsNut && sps_wanted && nal.length > 0) {
            _SCMN_BSR bsr;
            open_nal_payload(&bsr, data + nal.payload, nal.length);
            if (hevc::parse_seq_parameter_set(&bsr, ctx) == SVCP_OK) sps_wanted = false;
        } else if (type == kPpsNut && pps_wanted && nal.length > 0) {
            _SCMN_BSR bsr;
            open_nal_payload(&bsr, data + nal.payload, nal.length);
            if (hevc::parse_pic_parameter_set(&bsr, ctx) == SVCP_OK) pps_wanted = false;
        }
        if (!sps_wanted && !pps_wanted) {
            const PictureSize picture = hevc::derive_picture_size(*ctx);
            ctx->width = picture.width;
            ctx->height = picture.height;
            ctx->sar = 0;  // the VUI, which would carry it, is not read
            return SVCP_OK;
        }
    }
    return result;
}
