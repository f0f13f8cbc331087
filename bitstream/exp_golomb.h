// SPDX-License-Identifier: Apache-2.0
// ue(v) and se(v) (H.264 9.1, H.265 9.2) on the bit reader's cache.  The
// one-bit code (codeNum 0) is decoded from the cache alone.
#ifndef SVCP_BITSTREAM_EXP_GOLOMB_H
#define SVCP_BITSTREAM_EXP_GOLOMB_H

#include "bitstream/cached_read.h"
#include "scmn.h"

// se(v) from its codeNum, Table 9-3: odd k gives (k + 1) / 2, even gives -(k / 2).
constexpr int32_t se_of_code_num(uint32_t k) {
    return (k & 1) ? static_cast<int32_t>((k >> 1) + 1) : -static_cast<int32_t>(k >> 1);
}

inline uint32_t read_ue(_SCMN_BSR* bsr) {
    if (bsr->cache & 0x80000000u) {
        bsr->cache <<= 1;
        bsr->cache_bits -= 1;
        return 0;
    }
    int carried = 0;
    if (bsr->cache == 0) {
        // Every cached bit is a prefix zero; the hook replaces the cache, so
        // those zeros are counted here.
        carried = bsr->cache_bits;
        bsr->refill(bsr, 4);
    }
    // The leading zeros of the cache, as scmn_bsr_clz_in_code counts them
    // (32 for an empty one), without the call.
    int lz = bsr->cache == 0 ? 32 : __builtin_clz(bsr->cache);
    int leading_zero_bits = lz + carried;
    if (leading_zero_bits == 0) {
        bsr->cache <<= 1;
        bsr->cache_bits -= 1;
        return 0;
    }
    return read_u(bsr, lz + leading_zero_bits + 1) - 1;
}

// Forced inline, as read_u1 is.
__attribute__((always_inline)) inline int32_t read_se(_SCMN_BSR* bsr) {
    return se_of_code_num(read_ue(bsr));
}

#endif
