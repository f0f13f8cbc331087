// SPDX-License-Identifier: Apache-2.0
// HEVC header check: walks an Annex B byte stream (H.265 Annex B) for the
// first SPS and the first PPS, parses each in place through the
// emulation-prevention refill hook, then derives the displayed size.  A VPS
// is recognised and passed over.
#include "svcp.h"
#include "video/common/clear_context.h"
#include "video/common/parameter_set_scan.h"
#include "video/hevc/hevc_parse.h"

namespace hevc {

namespace {

constexpr uint8_t kVpsNut = 32;
constexpr uint8_t kSpsNut = 33;
constexpr uint8_t kPpsNut = 34;
constexpr AnnexBFormat kAnnexB = {2, TrailingZeroBytes::kKept};

// nal_unit_type: bits 6..1 of the first nal_unit_header() byte.
constexpr auto nal_kind = [](uint8_t first_header_byte) {
    switch ((first_header_byte >> 1) & 0x3F) {
    case kVpsNut: return NalKind::kOther;
    case kSpsNut: return NalKind::kSps;
    case kPpsNut: return NalKind::kPps;
    default: return NalKind::kPassedOver;
    }
};

}  // namespace

}  // namespace hevc

int svd_hevc_check(unsigned char* data, unsigned int size, _SVD_HEVC_CTX* ctx) {
    clear_context(ctx);
    const int result = scan_parameter_sets(
        data, size, hevc::kAnnexB, SVCP_HEVC_ERROR, hevc::nal_kind,
        [ctx](BitReader& r) { return hevc::parse_seq_parameter_set(r, ctx); },
        [ctx](BitReader& r) { return hevc::parse_pic_parameter_set(r, ctx); });
    if (result != SVCP_OK) return result;
    const PictureSize picture = hevc::derive_picture_size(*ctx);
    ctx->width = picture.width;
    ctx->height = picture.height;
    ctx->sar = 0;  // the VUI, which would carry it, is not read
    return SVCP_OK;
}
