// SPDX-License-Identifier: Apache-2.0
// The one bit reader of the checkers (H.264, HEVC, MPEG-4 Part 2 / H.263,
// VP8, VP9): u(n), u(1), ue(v), se(v) and skips, MSB first, over a record of
// the common media library set up by scmn_bsr_init.
//
// The record's cache word and count are taken into the reader, where the
// compiler keeps them in registers through an inlined parse, and the reader
// consumes them there.  The reader never writes the record: its bytes enter
// through the record's refill hook (the emulation-prevention hook, or
// scmn_bsr_flush), and the record is brought level with the reader through
// scmn_bsr_skip only where a call of the common media library follows (a
// read of more than 32 bits, the peek of more_rbsp_data).
//
// The rule past the end, once for every checker: a read whose bits are not
// all there consumes what is left and gives the common media library's
// all-ones value SCMN_BSR_NO_BITS (ue(v) gives that less one), and marks the
// reader overrun; the mark stays, as every later read is past the end too.
// What a checker stores or refuses of such a read is its own, said where it
// stores into its record.
#ifndef SVCP_BITSTREAM_BIT_READER_H
#define SVCP_BITSTREAM_BIT_READER_H

#include <stdint.h>

#include "scmn.h"

#define SVCP_BIT_READ __attribute__((always_inline)) inline

struct BitReader {
    _SCMN_BSR* bsr;
    uint32_t cache;      // unread bits, next bit in bit 31; the rest 0
    int32_t cache_bits;  // 0..32
    bool overrun;        // a read asked for bits the data does not hold
};

// The reader over a record that scmn_bsr_init has set up, with whatever the
// set-up loaded into its cache.  (Its first refill is left to its first
// read: ue(v) counts the zeros of the cache it finds, so a refill made
// ahead would change what a code of more than 32 bits reads as.)
SVCP_BIT_READ BitReader bit_reader(_SCMN_BSR* bsr) { return BitReader{bsr, bsr->cache, bsr->cache_bits, false}; }

// The loads behind the reads below, where the cache holds too few bits.
// The usual one (one refill brings the rest of the value) is taken inline;
// the rest out of line, with the reader's cache going in and coming back by
// value, so that the reader itself never leaves the registers of the parse
// that holds it.
struct BitLoad {
    uint32_t value;
    uint32_t cache;
    int32_t cache_bits;
    int32_t overrun;
};
// A read of 0 or of more than 32 bits (the u(n) of an Exp-Golomb code longer
// than 32 bits): the device's reader consumes the bits and gives its
// all-ones value.
BitLoad read_outside_32(_SCMN_BSR* bsr, uint32_t cache, int32_t cache_bits, int n);
// The rest of a read after a refill that brought fewer bits than it needs
// (the end of the data near, or a start code in front of the hook): v holds
// the bits read so far, need (1..32) the bits still to come.
BitLoad read_rest(_SCMN_BSR* bsr, uint32_t v, int need);
// A skip of more than 32 bits.
BitLoad skip_bits_refilling(_SCMN_BSR* bsr, int32_t cache_bits, int n);

SVCP_BIT_READ uint32_t take_load(BitReader& r, const BitLoad& load) {
    r.cache = load.cache;
    r.cache_bits = load.cache_bits;
    r.overrun = r.overrun || load.overrun != 0;
    return load.value;
}

SVCP_BIT_READ uint32_t read_overrun(BitReader& r) {
    r.cache = 0;
    r.cache_bits = 0;
    r.overrun = true;
    return SCMN_BSR_NO_BITS;
}

// n (1..32) bits that the cache does not hold in full: the cached bits are
// the top of the value (the cache's bits past cache_bits are 0), the first
// bits of the next refill its rest.  A hook that reports success without
// bits is taken as at the end, as the common media library takes it.
SVCP_BIT_READ uint32_t read_u_refilling(BitReader& r, int n) {
    if (__builtin_expect(n <= 0 || n > 32, 0)) return take_load(r, read_outside_32(r.bsr, r.cache, r.cache_bits, n));
    _SCMN_BSR* bsr = r.bsr;
    if (bsr->refill(bsr, 4) != 0) return read_overrun(r);
    const uint32_t loaded = bsr->cache;
    const int got = bsr->cache_bits;
    const int need = n - r.cache_bits;  // 1..32
    if (__builtin_expect(need <= got, 1)) {
        const uint64_t joined = (uint64_t{r.cache} << 32) | (uint64_t{loaded} << (32 - r.cache_bits));
        r.cache = static_cast<uint32_t>(uint64_t{loaded} << need);
        r.cache_bits = got - need;
        return static_cast<uint32_t>(joined >> (64 - n));
    }
    if (got <= 0) return read_overrun(r);
    const uint32_t v = r.cache_bits > 0 ? r.cache >> (32 - r.cache_bits) : 0;
    return take_load(r, read_rest(bsr, (v << got) | (loaded >> (32 - got)), need - got));
}

// The record brought level with the reader, for a call of the common media
// library on it: everything the reader consumed lies in the record's cache,
// taken from its last load, so passing that over is enough.
// bit_reader_reload takes the record back after the call.
SVCP_BIT_READ _SCMN_BSR* bit_reader_record(const BitReader& r) {
    scmn_bsr_skip(r.bsr, r.bsr->cache_bits - r.cache_bits);
    return r.bsr;
}
SVCP_BIT_READ void bit_reader_reload(BitReader& r) {
    r.cache = r.bsr->cache;
    r.cache_bits = r.bsr->cache_bits;
}

// u(n).  A read the cache holds is the expected case, laid out as the
// straight path; a read of all the bits cached empties it (shifted in 64
// bits, since a 32-bit shift by 32 is not defined).
SVCP_BIT_READ uint32_t read_u(BitReader& r, int n) {
    if (__builtin_expect(n > 0 && n <= r.cache_bits, 1)) {
        const uint32_t v = r.cache >> (32 - n);
        r.cache = static_cast<uint32_t>(uint64_t{r.cache} << n);
        r.cache_bits -= n;
        return v;
    }
    return read_u_refilling(r, n);
}

// u(1)
SVCP_BIT_READ uint32_t read_u1(BitReader& r) {
    if (__builtin_expect(r.cache_bits > 0, 1)) {
        const uint32_t v = r.cache >> 31;
        r.cache <<= 1;
        r.cache_bits -= 1;
        return v;
    }
    return read_u_refilling(r, 1);
}

// n bits passed over: a u(n) whose value is dropped, up to 32 bits.
SVCP_BIT_READ void skip_bits(BitReader& r, int n) {
    if (n <= 32) {
        if (n > 0) read_u(r, n);
        return;
    }
    take_load(r, skip_bits_refilling(r.bsr, r.cache_bits, n));
}

// se(v) from its codeNum, Table 9-3: odd k gives (k + 1) / 2, even gives -(k / 2).
constexpr int32_t se_of_code_num(uint32_t k) {
    return (k & 1) ? static_cast<int32_t>((k >> 1) + 1) : -static_cast<int32_t>(k >> 1);
}

// ue(v) (H.264 9.1, H.265 9.2).  The one-bit code (codeNum 0) is decoded
// from the cache alone.  A cache of prefix zeros only is replaced through the
// hook, those zeros counted here; the code is then read as one u(n) of its
// prefix and suffix, so a code of more than 32 bits is the device's read of
// it (its bits consumed, all ones, less one).
SVCP_BIT_READ uint32_t read_ue(BitReader& r) {
    if (r.cache & 0x80000000u) {
        r.cache <<= 1;
        r.cache_bits -= 1;
        return 0;
    }
    int carried = 0;
    if (r.cache == 0) {
        carried = r.cache_bits;
        r.bsr->refill(r.bsr, 4);
        bit_reader_reload(r);
    }
    const int lz = r.cache == 0 ? 32 : __builtin_clz(r.cache);
    const int leading_zero_bits = lz + carried;
    if (leading_zero_bits == 0) {
        r.cache <<= 1;
        r.cache_bits -= 1;
        return 0;
    }
    return read_u(r, lz + leading_zero_bits + 1) - 1;
}

SVCP_BIT_READ int32_t read_se(BitReader& r) { return se_of_code_num(read_ue(r)); }

// No bit left: none cached and no byte left to load.
SVCP_BIT_READ bool bit_reader_exhausted(const BitReader& r) { return r.bsr->cur > r.bsr->end && r.cache_bits == 0; }

#undef SVCP_BIT_READ

#endif
