// SPDX-License-Identifier: Apache-2.0
// MSB-first bit fields of the AudioSpecificConfig, over a configuration whose
// length the caller has already tested.
#ifndef SVCP_AUDIO_BYTE_FIELDS_H
#define SVCP_AUDIO_BYTE_FIELDS_H

#include <stdint.h>

// count bits starting at bit first (bit 0 is the top bit of p[0]), lying in
// at most four bytes.  Touches only the bytes that hold those bits.
inline uint32_t msb_bits(const unsigned char* p, unsigned first, unsigned count) {
    const unsigned last_byte = (first + count - 1) / 8;
    uint32_t v = 0;
    for (unsigned i = first / 8; i <= last_byte; ++i) v = v << 8 | p[i];
    const unsigned spare = 7 - (first + count - 1) % 8;
    return (v >> spare) & ((uint32_t{1} << count) - 1);
}

#endif
