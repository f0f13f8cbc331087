// SPDX-License-Identifier: Apache-2.0
// Little-endian fields of fixed-layout headers (WAVEFORMATEX, RealAudio, the
// RCV sequence layer, the VP8 frame tag), read where the caller has already
// tested that the bytes are there.
#ifndef SVCP_BITSTREAM_LITTLE_ENDIAN_H
#define SVCP_BITSTREAM_LITTLE_ENDIAN_H

#include <stdint.h>

inline uint32_t le16_at(const unsigned char* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }

inline uint32_t le32_at(const unsigned char* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

#endif
