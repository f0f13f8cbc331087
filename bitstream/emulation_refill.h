// SPDX-License-Identifier: Apache-2.0
// Refill hook for H.264 and HEVC payloads (Annex B byte streams): drops each
// emulation_prevention_three_byte as bytes enter the reader's cache, and stops
// the range in front of a start code, so the raw payload is read in place.
#ifndef SVCP_BITSTREAM_EMULATION_REFILL_H
#define SVCP_BITSTREAM_EMULATION_REFILL_H

#include "scmn.h"

int svd_nal_bs_flush(_SCMN_BSR* bsr, int n);

// The two checkers' hooks perform the same steps: one function serves both.
constexpr SCMN_BSR_REFILL svd_h264_bs_flush = svd_nal_bs_flush;
constexpr SCMN_BSR_REFILL svd_hevc_bs_flush = svd_nal_bs_flush;

// Sets the reader up over one NAL unit payload.  zero_run starts at 0, so a
// 03 among the first two payload bytes is data.
inline void open_nal_payload(_SCMN_BSR* bsr, unsigned char* payload, uint32_t length) {
    scmn_bsr_init(bsr, payload, length, svd_nal_bs_flush);
    bsr->zero_run = 0;
}

#endif
