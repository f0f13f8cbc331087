// SPDX-License-Identifier: Apache-2.0
// u(n) and u(1) served straight from the reader's cache when it already holds
// the bits; otherwise the common media library's reader loads them (through
// the refill hook) and reports missing bits as ever.  Same values, same
// consumption as scmn_bsr_read / scmn_bsr_read1.
#ifndef SVCP_BITSTREAM_CACHED_READ_H
#define SVCP_BITSTREAM_CACHED_READ_H

#include "scmn.h"

// A read of exactly the bits cached stays here too: the cache then empties
// (shifted in 64 bits, since a 32-bit shift by 32 is not defined).
inline uint32_t read_u(_SCMN_BSR* bsr, int n) {
    if (n > 0 && n <= bsr->cache_bits) {
        uint32_t v = bsr->cache >> (32 - n);
        bsr->cache = static_cast<uint32_t>(uint64_t{bsr->cache} << n);
        bsr->cache_bits -= n;
        return v;
    }
    return scmn_bsr_read(bsr, n);
}

// Forced inline: through the element reads of bitstream/syntax_read.h the
// compiler otherwise leaves a few of them as calls in the longer parses.
__attribute__((always_inline)) inline uint32_t read_u1(_SCMN_BSR* bsr) {
    if (bsr->cache_bits > 0) {
        uint32_t v = bsr->cache >> 31;
        bsr->cache <<= 1;
        bsr->cache_bits -= 1;
        return v;
    }
    return scmn_bsr_read1(bsr);
}

#endif
