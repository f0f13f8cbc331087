// SPDX-License-Identifier: Apache-2.0
// Search for the start code prefix 00 00 01 shared by the Annex B scans and
// the MPEG-4 Part 2 segmentation.
#ifndef SVCP_BITSTREAM_START_CODE_H
#define SVCP_BITSTREAM_START_CODE_H

#include <stdint.h>

constexpr uint32_t kNoStartCode = 0xFFFFFFFFu;

// First q with from <= q <= last where data[q..q+2] is 00 00 01, else
// kNoStartCode.  Reads data[from .. last + 2] only.  The search of
// find_start_code_near below, out of line.
uint32_t find_start_code(const unsigned char* data, uint32_t from, uint32_t last);

// The same answer without the byte test of the first positions: the memchr
// loop from `from` on, for a search whose nearest positions were tested
// already (find_start_code_near).
uint32_t find_start_code_far(const unsigned char* data, uint32_t from, uint32_t last);

namespace start_code_detail {

// Whether the 01 at h ends a prefix.  h >= from + 2 always, so the two
// zeros are looked for behind it, never before data[from].
inline bool zeros_before(const unsigned char* data, uint64_t h) { return data[h - 1] == 0 && data[h - 2] == 0; }

constexpr uint64_t kNotFound = ~uint64_t{0};

// Tests the positions i < end where the 01 of 00 00 01 could stand, skipping
// those that the byte at i rules out.  Returns the prefix position, or
// kNotFound with i at the next position still to test.
// Inlined at every call site: a call per probe would cost what it saves.
__attribute__((always_inline)) inline uint64_t probe_bytes(const unsigned char* data, uint64_t& i, uint64_t end) {
    while (i < end) {
        const unsigned char b = data[i];
        if (b > 1) {
            i += 3;  // no prefix ends at i, i + 1 or i + 2: each needs a 00 or 01 here
        } else if (b == 0) {
            ++i;  // the 01 may follow at i + 1 or i + 2
        } else if (zeros_before(data, i)) {
            return i - 2;
        } else {
            i += 3;  // this 01 is no zero, so neither of the next two ends a prefix
        }
    }
    return kNotFound;
}

}  // namespace start_code_detail

// The search, one for every scan: the positions of the first 16 bytes a byte
// at a time, where the next start code of a configuration usually stands
// (its headers are a few bytes to a few dozen long), then the memchr loop.
// The MPEG-4 Part 2 scan takes it inline, its first bytes without a call:
// that saves up to 4.3 % of an MPEG-4 request (xvid Simple 640x480, 1,495 ->
// 1,433 instructions).  A word-at-a-time probe of the first 64 bytes saved
// no more than 2.2 % on any configuration of the bench set, and is gone.
__attribute__((always_inline)) inline uint32_t find_start_code_near(const unsigned char* data, uint32_t from,
                                                                    uint32_t last) {
    constexpr uint64_t kInlineBytes = 16;
    if (last < from || last > 0xFFFFFFFFu - 3) return kNoStartCode;
    uint64_t i = uint64_t{from} + 2;
    const uint64_t stop = uint64_t{last} + 3;
    const uint64_t q = start_code_detail::probe_bytes(data, i, stop < i + kInlineBytes ? stop : i + kInlineBytes);
    if (q != start_code_detail::kNotFound) return static_cast<uint32_t>(q);
    return i < stop ? find_start_code_far(data, static_cast<uint32_t>(i - 2), last) : kNoStartCode;
}

// End of the NAL unit payload that begins at `payload` in an Annex B stream of
// `size` bytes: the next 00 00 01 that has a byte after it, else `size`.
inline uint32_t nal_payload_end(const unsigned char* data, uint32_t size, uint32_t payload) {
    if (size < 4) return size;
    uint32_t next = find_start_code(data, payload, size - 4);
    return next == kNoStartCode ? size : next;
}

#endif
