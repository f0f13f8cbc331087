// SPDX-License-Identifier: Apache-2.0
// Internal to the HEVC header check: the parameter-set parses and the
// derivation that svd_hevc_check runs, each on a reader set up over one NAL
// unit payload.  Values are cut to the width of the context field that
// receives them; nothing is range-tested.
#ifndef SVCP_VIDEO_HEVC_HEVC_PARSE_H
#define SVCP_VIDEO_HEVC_HEVC_PARSE_H

#include <stdint.h>

#include "bitstream/syntax_read.h"
#include "scmn.h"
#include "svcp.h"
#include "video/common/picture_size.h"

namespace hevc {

using syntax::se;
using syntax::u;
using syntax::ue;

// Each parse returns SVCP_OK: an HEVC parameter set is read to its last kept
// element whatever it holds, and counts as parsed.

// seq_parameter_set_rbsp() up to the sub-layer ordering information.
int parse_seq_parameter_set(BitReader& r, _SVD_HEVC_CTX* ctx);

// profile_tier_level(1, sps_max_sub_layers_minus1) of the SPS.
int parse_profile_tier_level(BitReader& r, _SVD_HEVC_CTX* ctx, uint32_t max_sub_layers_minus1);

// pic_parameter_set_rbsp() up to pps_extension_present_flag.
int parse_pic_parameter_set(BitReader& r, _SVD_HEVC_CTX* ctx);

// scaling_list_data() of the PPS.
int parse_scaling_list_data(BitReader& r, _SVD_HEVC_CTX* ctx);

// Displayed picture size: the coded size less the conformance window.
PictureSize derive_picture_size(const _SVD_HEVC_CTX& ctx);

// The *_reserved_zero_44bits elements, read as u(16), u(16), u(12), first
// bit read in bit 43.
inline uint64_t read_reserved_zero_44bits(BitReader& r) {
    uint64_t hi = read_u(r, 16) & 0xFFFFu;
    uint64_t mid = read_u(r, 16) & 0xFFFFu;
    uint64_t lo = read_u(r, 12) & 0xFFFu;
    return (hi << 28) | (mid << 12) | lo;
}

}  // namespace hevc

#endif
