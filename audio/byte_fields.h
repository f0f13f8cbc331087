// Field reads over a configuration whose length the caller has already
// tested: little-endian words (WAVEFORMATEX, RealAudio) and MSB-first bit
// fields (AudioSpecificConfig).
#ifndef SVCP_AUDIO_BYTE_FIELDS_H
#define SVCP_AUDIO_BYTE_FIELDS_H

#include <stdint.h>

inline uint32_t le16_at(const unsigned char* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }

inline uint32_t le32_at(const unsigned char* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// count bits starting at bit first (bit 0 is the top bit of p[0]), lying in
// at most four bytes.
// Touches only the bytes that hold those bits.
inline uint32_t msb_bits(const unsigned char* p, unsigned first, unsigned count) {
    const unsigned last_byte = (first + count - 1) / 8;
    uint32_t v = 0;
    for (unsigned i = first / 8; i <= last_byte; ++i) v = v << 8 | p[i];
    const unsigned spare = 7 - (first + count - 1) % 8;
    return (v >> spare) & ((uint32_t{1} << count) - 1);
}

#endif
