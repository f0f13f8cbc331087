// SPDX-License-Identifier: Apache-2.0
// The reads of a parse over one NAL unit payload with the record's cache word
// and count held in registers.  Through an inlined parse, reads on the record
// itself load and store both at every element, since the record is passed to
// the common media library's calls; here they meet the record only around
// those calls and around the refill hook.  Same values, same consumption and
// the same rule past the end (the reader's all-ones value) as the reads of
// bitstream/cached_read.h and bitstream/exp_golomb.h on the record.
//
// Until a parse hands the record on, the record is behind the copy: a
// function that takes the record gets it through nal_record(), which brings
// it up to date, and the copy takes the record back with nal_reload() after
// the call.
#ifndef SVCP_BITSTREAM_NAL_READER_H
#define SVCP_BITSTREAM_NAL_READER_H

#include <stdint.h>

#include "bitstream/exp_golomb.h"
#include "scmn.h"

#define SVCP_NAL_READ __attribute__((always_inline)) inline

struct NalReader {
    _SCMN_BSR* bsr;
    uint32_t cache;
    int32_t cache_bits;
};

SVCP_NAL_READ NalReader nal_reader(_SCMN_BSR* bsr) { return NalReader{bsr, bsr->cache, bsr->cache_bits}; }

SVCP_NAL_READ _SCMN_BSR* nal_record(NalReader& r) {
    r.bsr->cache = r.cache;
    r.bsr->cache_bits = r.cache_bits;
    return r.bsr;
}

SVCP_NAL_READ void nal_reload(NalReader& r) {
    r.cache = r.bsr->cache;
    r.cache_bits = r.bsr->cache_bits;
}

// u(n); a read of exactly the bits cached empties the cache (shifted in 64
// bits, since a 32-bit shift by 32 is not defined).
SVCP_NAL_READ uint32_t read_u(NalReader& r, int n) {
    if (n > 0 && n <= r.cache_bits) {
        uint32_t v = r.cache >> (32 - n);
        r.cache = static_cast<uint32_t>(uint64_t{r.cache} << n);
        r.cache_bits -= n;
        return v;
    }
    uint32_t v = scmn_bsr_read(nal_record(r), n);
    nal_reload(r);
    return v;
}

// u(1)
SVCP_NAL_READ uint32_t read_u1(NalReader& r) {
    if (r.cache_bits > 0) {
        uint32_t v = r.cache >> 31;
        r.cache <<= 1;
        r.cache_bits -= 1;
        return v;
    }
    uint32_t v = scmn_bsr_read1(nal_record(r));
    nal_reload(r);
    return v;
}

// n bits passed over: what scmn_bsr_skip drops, from the cache when it holds
// them.
SVCP_NAL_READ void skip_bits(NalReader& r, int n) {
    if (n > 0 && n <= r.cache_bits) {
        r.cache = static_cast<uint32_t>(uint64_t{r.cache} << n);
        r.cache_bits -= n;
        return;
    }
    scmn_bsr_skip(nal_record(r), n);
    nal_reload(r);
}

// ue(v), the steps of bitstream/exp_golomb.h.  The hook does not look at the
// cache it replaces, so the record need not be brought up to date for it.
SVCP_NAL_READ uint32_t read_ue(NalReader& r) {
    if (r.cache & 0x80000000u) {
        r.cache <<= 1;
        r.cache_bits -= 1;
        return 0;
    }
    int carried = 0;
    if (r.cache == 0) {
        // Every cached bit is a prefix zero; the hook replaces the cache, so
        // those zeros are counted here.
        carried = r.cache_bits;
        r.bsr->refill(r.bsr, 4);
        nal_reload(r);
    }
    int lz = r.cache == 0 ? 32 : __builtin_clz(r.cache);
    int leading_zero_bits = lz + carried;
    if (leading_zero_bits == 0) {
        r.cache <<= 1;
        r.cache_bits -= 1;
        return 0;
    }
    return read_u(r, lz + leading_zero_bits + 1) - 1;
}

SVCP_NAL_READ int32_t read_se(NalReader& r) { return se_of_code_num(read_ue(r)); }

#undef SVCP_NAL_READ

#endif
