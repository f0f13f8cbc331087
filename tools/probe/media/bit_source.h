// SPDX-License-Identifier: Apache-2.0
// The library's bit reader (bitstream/bit_reader.h) over bytes the probe
// holds: the SPS payloads, VP9 headers, AudioSpecificConfigs and ADTS and
// LOAS headers it reads for itself.  The record loads through the common
// media library's plain refill, since every payload given here has its
// emulation_prevention_three_bytes removed already.  The reader's rule past
// the end holds: all ones, and `overrun` set for good; a reading here stores
// no value read past the end.
#ifndef SVCP_TOOLS_PROBE_MEDIA_BIT_SOURCE_H
#define SVCP_TOOLS_PROBE_MEDIA_BIT_SOURCE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bitstream/bit_reader.h"

namespace probe {

// Holds the record the reader points into: neither copied nor moved.
class BitSource {
public:
    explicit BitSource(const std::vector<uint8_t>& bytes) {
        // The plain refill only loads from the bytes; it never writes them.
        scmn_bsr_init(&record_, const_cast<uint8_t*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                      scmn_bsr_flush);
        reader = bit_reader(&record_);
    }
    BitSource(const BitSource&) = delete;
    BitSource& operator=(const BitSource&) = delete;

    BitReader reader;

private:
    _SCMN_BSR record_{};
};

// Bits consumed from the first byte: the record's loads less what the
// reader's cache still holds of them.
inline size_t bits_read(const BitReader& r) {
    const _SCMN_BSR* b = r.bsr;
    return b->end ? static_cast<size_t>(b->cur - b->start) * 8 - static_cast<size_t>(r.cache_bits) : 0;
}

inline size_t bits_left(const BitReader& r) {
    const _SCMN_BSR* b = r.bsr;
    return b->end ? static_cast<size_t>(b->end + 1 - b->start) * 8 - bits_read(r) : 0;
}

}  // namespace probe

#endif
