// SPDX-License-Identifier: Apache-2.0
// Search for the start code prefix 00 00 01 shared by the Annex B scans and
// the MPEG-4 Part 2 segmentation.
#ifndef SVCP_BITSTREAM_START_CODE_H
#define SVCP_BITSTREAM_START_CODE_H

#include <stdint.h>

constexpr uint32_t kNoStartCode = 0xFFFFFFFFu;

// First q with from <= q <= last where data[q..q+2] is 00 00 01, else
// kNoStartCode.  Reads data[from .. last + 2] only.
uint32_t find_start_code(const unsigned char* data, uint32_t from, uint32_t last);

// End of the NAL unit payload that begins at `payload` in an Annex B stream of
// `size` bytes: the next 00 00 01 that has a byte after it, else `size`.
inline uint32_t nal_payload_end(const unsigned char* data, uint32_t size, uint32_t payload) {
    if (size < 4) return size;
    uint32_t next = find_start_code(data, payload, size - 4);
    return next == kNoStartCode ? size : next;
}

#endif
