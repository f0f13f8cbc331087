// SPDX-License-Identifier: Apache-2.0
// H.264 header check over an Annex B byte stream: finds the first acceptable
// SPS (nal_unit_type 7) and PPS (nal_unit_type 8), in either order, and
// derives the picture size and sample aspect ratio once both are accepted.
// Each payload is read in place; the refill hook drops
// emulation_prevention_three_byte as bytes enter the reader's cache.
#include "video/common/clear_context.h"
#include "video/common/parameter_set_scan.h"
#include "video/h264/h264_parse.h"

namespace h264 {

namespace {

constexpr int kNalSps = 7;
constexpr int kNalPps = 8;
constexpr AnnexBFormat kAnnexB = {1, TrailingZeroBytes::kDropped};

// nal_unit_type: the low five bits of the header byte; forbidden_zero_bit
// and nal_ref_idc are not looked at.
constexpr auto nal_kind = [](uint8_t header_byte) {
    switch (header_byte & 0x1F) {
    case kNalSps: return NalKind::kSps;
    case kNalPps: return NalKind::kPps;
    default: return NalKind::kPassedOver;
    }
};

}  // namespace

}  // namespace h264

int svd_h264_check(unsigned char* data, unsigned int size, _SVD_H264_CTX* ctx) {
    clear_context(ctx);
    const int result = scan_parameter_sets(
        data, size, h264::kAnnexB, SVCP_H264_ERROR, h264::nal_kind,
        [ctx](BitReader& r) { return h264::parse_seq_parameter_set(r, &ctx->sps); },
        [ctx](BitReader& r) { return h264::parse_pic_parameter_set(r, &ctx->pps); });
    if (result != SVCP_OK) return result;
    const PictureSize picture = h264::derive_picture_size(ctx->sps);
    ctx->width = picture.width;
    ctx->height = picture.height;
    ctx->sar = h264::derive_sample_aspect_ratio(ctx->sps);
    return SVCP_OK;
}
