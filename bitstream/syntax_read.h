// SPDX-License-Identifier: Apache-2.0
// Element reads for the parameter-set and header parses: each reads one
// syntax element, stores it in the field that keeps it and tests the stored
// value against the element's legal range when one is given, so that a
// syntax line holds the element, its descriptor and its bounds:
//
//     if (!ue(r, pps->num_ref_idx_l0_default_active_minus1, 0, 31)) return SVCP_H264_ERROR;
//
// The store is the device's: the value cut to the width of the record's
// field (ue(v) 257 in an 8-bit field keeps 1), and a read past the end (the
// reader's all-ones value, bitstream/bit_reader.h) cut like any other, so a
// bounded read refuses it and an unbounded one keeps it.  All of it is forced
// inline: a read costs what the bare read and the cast cost.
#ifndef SVCP_BITSTREAM_SYNTAX_READ_H
#define SVCP_BITSTREAM_SYNTAX_READ_H

#include <stdint.h>

#include "bitstream/bit_reader.h"

#define SVCP_ELEMENT_READ __attribute__((always_inline)) inline

namespace syntax {

template <typename Field>
SVCP_ELEMENT_READ constexpr bool in_range(Field value, int64_t lo, int64_t hi) {
    return static_cast<int64_t>(value) >= lo && static_cast<int64_t>(value) <= hi;
}

// Without bounds the test is always true and compiles away.
constexpr int64_t kNoLowerBound = INT64_MIN;
constexpr int64_t kNoUpperBound = INT64_MAX;

// The device's store: the value cut to the field.
template <typename Field, typename Value>
SVCP_ELEMENT_READ bool store(Field& field, Value value, int64_t lo, int64_t hi) {
    field = static_cast<Field>(value);
    return in_range(field, lo, hi);
}

// u(n)
template <typename Field>
SVCP_ELEMENT_READ bool u(BitReader& r, Field& field, int n, int64_t lo = kNoLowerBound, int64_t hi = kNoUpperBound) {
    return store(field, read_u(r, n), lo, hi);
}

// u(1)
template <typename Field>
SVCP_ELEMENT_READ bool flag(BitReader& r, Field& field, int64_t lo = kNoLowerBound, int64_t hi = kNoUpperBound) {
    return store(field, read_u1(r), lo, hi);
}

// ue(v)
template <typename Field>
SVCP_ELEMENT_READ bool ue(BitReader& r, Field& field, int64_t lo = kNoLowerBound, int64_t hi = kNoUpperBound) {
    return store(field, read_ue(r), lo, hi);
}

// se(v)
template <typename Field>
SVCP_ELEMENT_READ bool se(BitReader& r, Field& field, int64_t lo = kNoLowerBound, int64_t hi = kNoUpperBound) {
    return store(field, read_se(r), lo, hi);
}

}  // namespace syntax

#undef SVCP_ELEMENT_READ

#endif
