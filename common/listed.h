// SPDX-License-Identifier: Apache-2.0
// Membership in a constant table: the tables of profiles, object types,
// format tags and media types that the library accepts or refuses.
#ifndef SVCP_COMMON_LISTED_H
#define SVCP_COMMON_LISTED_H

#include <stddef.h>

template <typename T, size_t N>
constexpr bool listed(const T (&table)[N], T value) {
    for (const T& entry : table)
        if (entry == value) return true;
    return false;
}

#endif
