// SPDX-License-Identifier: Apache-2.0
// The bit reader's loads: the steps of the common media library's read across
// its cache (the cached bits first, then as many refills as it takes; a
// refill that loads nothing ends the data), taken on the reader's own copy of
// the cache, so the record is only ever written by the hook and the library.
#include "bitstream/bit_reader.h"

namespace {

constexpr BitLoad overrun() { return BitLoad{SCMN_BSR_NO_BITS, 0, 0, 1}; }

}  // namespace

BitLoad read_rest(_SCMN_BSR* bsr, uint32_t v, int need) {
    for (;;) {
        if (bsr->refill(bsr, 4) != 0 || bsr->cache_bits <= 0) return overrun();
        const uint32_t loaded = bsr->cache;
        const int got = bsr->cache_bits;
        if (need <= got) {
            const uint32_t value = static_cast<uint32_t>((uint64_t{v} << need) | (loaded >> (32 - need)));
            return BitLoad{value, static_cast<uint32_t>(uint64_t{loaded} << need), got - need, 0};
        }
        v = (v << got) | (loaded >> (32 - got));
        need -= got;
    }
}

BitLoad read_outside_32(_SCMN_BSR* bsr, uint32_t cache, int32_t cache_bits, int n) {
    if (n <= 0) return BitLoad{SCMN_BSR_NO_BITS, cache, cache_bits, 0};
    scmn_bsr_skip(bsr, bsr->cache_bits - cache_bits);
    const int skipped = scmn_bsr_skip(bsr, n);
    return BitLoad{SCMN_BSR_NO_BITS, bsr->cache, bsr->cache_bits, skipped != 0};
}

BitLoad skip_bits_refilling(_SCMN_BSR* bsr, int32_t cache_bits, int n) {
    n -= cache_bits;
    for (;;) {
        if (bsr->refill(bsr, 4) != 0 || bsr->cache_bits <= 0) return overrun();
        const uint32_t loaded = bsr->cache;
        const int got = bsr->cache_bits;
        if (n <= got) return BitLoad{0, static_cast<uint32_t>(uint64_t{loaded} << n), got - n, 0};
        n -= got;
    }
}
