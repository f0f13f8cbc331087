// Internal to the HEVC header check: the parameter-set parses and the
// derivation that svd_hevc_check runs, each on a reader set up over one NAL
// unit payload.  Values are cut to the width of the context field that
// receives them.
#ifndef SVCP_VIDEO_HEVC_HEVC_PARSE_H
#define SVCP_VIDEO_HEVC_HEVC_PARSE_H

#include <stdint.h>

#include "bitstream/exp_golomb.h"
#include "scmn.h"
#include "svcp.h"

namespace hevc {

// seq_parameter_set_rbsp() up to the sub-layer ordering information.
void parse_seq_parameter_set(_SCMN_BSR* bsr, _SVD_HEVC_CTX* ctx);

// profile_tier_level(1, sps_max_sub_layers_minus1) of the SPS.
void parse_profile_tier_level(_SCMN_BSR* bsr, _SVD_HEVC_CTX* ctx, uint32_t max_sub_layers_minus1);

// pic_parameter_set_rbsp() up to pps_extension_present_flag.
void parse_pic_parameter_set(_SCMN_BSR* bsr, _SVD_HEVC_CTX* ctx);

// scaling_list_data() of the PPS.
void parse_scaling_list_data(_SCMN_BSR* bsr, _SVD_HEVC_CTX* ctx);

// width, height and sar from the parsed SPS.
void derive_display_size(_SVD_HEVC_CTX* ctx);

inline uint8_t read_u8(_SCMN_BSR* bsr, int bits) { return static_cast<uint8_t>(read_u(bsr, bits)); }
inline uint8_t read_ue_u8(_SCMN_BSR* bsr) { return static_cast<uint8_t>(read_ue(bsr)); }
inline uint16_t read_ue_u16(_SCMN_BSR* bsr) { return static_cast<uint16_t>(read_ue(bsr)); }
inline int8_t read_se_i8(_SCMN_BSR* bsr) { return static_cast<int8_t>(read_se(bsr)); }
inline int16_t read_se_i16(_SCMN_BSR* bsr) { return static_cast<int16_t>(read_se(bsr)); }

// The *_reserved_zero_44bits elements, read as u(16), u(16), u(12), first
// bit read in bit 43.
inline uint64_t read_reserved_zero_44bits(_SCMN_BSR* bsr) {
    uint64_t hi = read_u(bsr, 16) & 0xFFFFu;
    uint64_t mid = read_u(bsr, 16) & 0xFFFFu;
    uint64_t lo = read_u(bsr, 12) & 0xFFFu;
    return (hi << 28) | (mid << 12) | lo;
}

}  // namespace hevc

#endif
