// SPDX-License-Identifier: Apache-2.0
// Membership in a constant table: the tables of profiles, object types,
// format tags and media types that the library accepts or refuses.
#ifndef SVCP_COMMON_LISTED_H
#define SVCP_COMMON_LISTED_H

#include <stddef.h>
#include <stdint.h>

template <typename T, size_t N>
constexpr bool listed(const T (&table)[N], T value) {
    for (const T& entry : table)
        if (entry == value) return true;
    return false;
}

// A table of byte values as a set of the 256, so that membership is one load
// and a shift where the test is on a hot path.
struct ByteSet {
    uint32_t words[8];
};

template <size_t N>
constexpr ByteSet byte_set(const uint8_t (&table)[N]) {
    ByteSet set{};
    for (uint8_t v : table) set.words[v / 32] |= uint32_t{1} << (v % 32);
    return set;
}

__attribute__((always_inline)) inline bool listed(const ByteSet& set, uint8_t value) {
    return (set.words[value / 32] >> (value % 32)) & 1;
}

#endif
