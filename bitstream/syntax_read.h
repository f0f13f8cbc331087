// SPDX-License-Identifier: Apache-2.0
// Element reads for the parameter-set and header parses: each reads one
// syntax element, cuts it to the width of the field that keeps it and stores
// it, then tests the stored value against the element's legal range when
// one is given, so that a syntax line holds the element, its descriptor and
// its bounds:
//
//     if (!ue(bsr, pps->num_ref_idx_l0_default_active_minus1, 0, 31)) return SVCP_H264_ERROR;
//
// What a read past the end yields is the reader's rule, written once:
// - _SCMN_BSR* (HEVC) and NalReader (H.264, bitstream/nal_reader.h): the
//   reader's all-ones value SCMN_BSR_NO_BITS (ue(v) gives it less one), cut
//   to the field like any value; a bounded read tests what was stored.
// - ZeroPastEndReader (MPEG-4 Part 2): 0, with the reader marked truncated,
//   so the all-ones value never becomes a syntax element; the parse looks at
//   the mark.
// All of it is forced inline: a read costs what the bare read and the cast
// cost.
#ifndef SVCP_BITSTREAM_SYNTAX_READ_H
#define SVCP_BITSTREAM_SYNTAX_READ_H

#include <stdint.h>

#include "bitstream/cached_read.h"
#include "bitstream/exp_golomb.h"
#include "bitstream/nal_reader.h"
#include "scmn.h"

#define SVCP_ELEMENT_READ __attribute__((always_inline)) inline

// The record's cache word and count are copied in here and live in
// registers through an inlined parse: the record itself is passed to the
// common media library's calls, so each inline read from it would load and
// store them.  They meet the record again only around scmn_bsr_read; until
// then the record is behind, so a parse takes the reader after its last
// scmn_bsr_* call and drops the record with it.
struct ZeroPastEndReader {
    _SCMN_BSR* bsr;
    uint32_t cache;
    int32_t cache_bits;
    bool truncated;
};

SVCP_ELEMENT_READ ZeroPastEndReader zero_past_end_reader(_SCMN_BSR* bsr) {
    return ZeroPastEndReader{bsr, bsr->cache, bsr->cache_bits, false};
}

// u(n) under the 0-past-the-end rule; the same values and consumption as
// read_u.  A read the cache holds is the expected case, laid out as the
// straight path: most elements of a header are a few bits.
SVCP_ELEMENT_READ uint32_t read_bits(ZeroPastEndReader& r, int n) {
    if (__builtin_expect(n > 0 && n <= r.cache_bits, 1)) {
        uint32_t v = r.cache >> (32 - n);
        r.cache = static_cast<uint32_t>(uint64_t{r.cache} << n);
        r.cache_bits -= n;
        return v;
    }
    r.bsr->cache = r.cache;
    r.bsr->cache_bits = r.cache_bits;
    uint32_t v = scmn_bsr_read(r.bsr, n);
    r.cache = r.bsr->cache;
    r.cache_bits = r.bsr->cache_bits;
    if (v == SCMN_BSR_NO_BITS) {
        r.truncated = true;
        return 0;
    }
    return v;
}

namespace syntax {

SVCP_ELEMENT_READ uint32_t read_element(_SCMN_BSR* bsr, int n) { return read_u(bsr, n); }
SVCP_ELEMENT_READ uint32_t read_element(ZeroPastEndReader& r, int n) { return read_bits(r, n); }
SVCP_ELEMENT_READ uint32_t read_element(NalReader& r, int n) { return read_u(r, n); }

template <typename Field>
SVCP_ELEMENT_READ constexpr bool in_range(Field value, int64_t lo, int64_t hi) {
    return static_cast<int64_t>(value) >= lo && static_cast<int64_t>(value) <= hi;
}

// Without bounds the test is always true and compiles away.
constexpr int64_t kNoLowerBound = INT64_MIN;
constexpr int64_t kNoUpperBound = INT64_MAX;

// u(n)
template <typename Reader, typename Field>
SVCP_ELEMENT_READ bool u(Reader&& r, Field& field, int n, int64_t lo = kNoLowerBound, int64_t hi = kNoUpperBound) {
    field = static_cast<Field>(read_element(r, n));
    return in_range(field, lo, hi);
}

// u(1) through the reader's one-bit read.
template <typename Field>
SVCP_ELEMENT_READ bool flag(_SCMN_BSR* bsr, Field& field, int64_t lo = kNoLowerBound, int64_t hi = kNoUpperBound) {
    field = static_cast<Field>(read_u1(bsr));
    return in_range(field, lo, hi);
}

// ue(v)
template <typename Field>
SVCP_ELEMENT_READ bool ue(_SCMN_BSR* bsr, Field& field, int64_t lo = kNoLowerBound, int64_t hi = kNoUpperBound) {
    field = static_cast<Field>(read_ue(bsr));
    return in_range(field, lo, hi);
}

// se(v)
template <typename Field>
SVCP_ELEMENT_READ bool se(_SCMN_BSR* bsr, Field& field, int64_t lo = kNoLowerBound, int64_t hi = kNoUpperBound) {
    field = static_cast<Field>(read_se(bsr));
    return in_range(field, lo, hi);
}

// The same three on a NalReader.
template <typename Field>
SVCP_ELEMENT_READ bool flag(NalReader& r, Field& field, int64_t lo = kNoLowerBound, int64_t hi = kNoUpperBound) {
    field = static_cast<Field>(read_u1(r));
    return in_range(field, lo, hi);
}

template <typename Field>
SVCP_ELEMENT_READ bool ue(NalReader& r, Field& field, int64_t lo = kNoLowerBound, int64_t hi = kNoUpperBound) {
    field = static_cast<Field>(read_ue(r));
    return in_range(field, lo, hi);
}

template <typename Field>
SVCP_ELEMENT_READ bool se(NalReader& r, Field& field, int64_t lo = kNoLowerBound, int64_t hi = kNoUpperBound) {
    field = static_cast<Field>(read_se(r));
    return in_range(field, lo, hi);
}

}  // namespace syntax

#undef SVCP_ELEMENT_READ

#endif
