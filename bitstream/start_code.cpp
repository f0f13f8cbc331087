// SPDX-License-Identifier: Apache-2.0
#include "bitstream/start_code.h"

#include <cstring>

namespace {

using start_code_detail::kNotFound;
using start_code_detail::probe_bytes;
using start_code_detail::zeros_before;

// A search begins byte by byte, where the next start code of a run of short
// NAL units (00 00 01 01 ...) stands; then tests a word at a time, since
// configuration buffers are a few dozen bytes with start codes a few bytes
// apart, where a memchr call costs more than the search.  Past that it is a
// loop of memchr calls, which goes back to the byte test for a stretch after
// two 01 bytes in a row found right where memchr began (dense 01 bytes).
constexpr uint64_t kFirstByteProbe = 6;
constexpr uint64_t kFirstProbeBytes = 64;
constexpr uint64_t kProbeBytes = 64;
constexpr uint64_t kDenseGap = 8;

using Word = uintptr_t;
constexpr Word kOnes = ~Word{0} / 0xFF;  // 01 in every byte
constexpr Word kHighBits = kOnes * 0x80;

// The lowest set bit of the result marks the first byte of w that is 01
// (bits above it may be false: a borrow runs through them).
Word first_01_byte(Word w) {
    const Word x = w ^ kOnes;
    return (x - kOnes) & ~x & kHighBits;
}

// The same a word at a time: a word with no 01 byte is passed whole, and an
// 01 that ends no prefix rules out the two positions after it too (each
// would need it to be 00).  Less than a word before end is left to
// probe_bytes.
__attribute__((always_inline)) inline uint64_t probe_words(const unsigned char* data, uint64_t& i, uint64_t end) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    while (i + sizeof(Word) <= end) {
        Word w;
        std::memcpy(&w, data + i, sizeof w);
        const Word ones = first_01_byte(w);
        if (ones == 0) {
            i += sizeof(Word);
            continue;
        }
        const uint64_t h = i + static_cast<unsigned>(__builtin_ctzll(ones)) / 8;
        if (zeros_before(data, h)) return h - 2;
        i = h + 3;
    }
#endif
    return probe_bytes(data, i, end);
}

uint64_t min(uint64_t a, uint64_t b) { return a < b ? a : b; }

// The search past its first bytes.  Out of line, so that a search that ends
// within them touches no callee-saved register.
__attribute__((noinline)) uint32_t find_far(const unsigned char* data, uint64_t i, uint64_t stop) {
    int close_hits = 0;
    while (i < stop) {
        const void* hit = std::memchr(data + i, 0x01, static_cast<size_t>(stop - i));
        if (hit == nullptr) break;
        const uint64_t h = static_cast<uint64_t>(static_cast<const unsigned char*>(hit) - data);
        if (zeros_before(data, h)) return static_cast<uint32_t>(h - 2);
        close_hits = h - i < kDenseGap ? close_hits + 1 : 0;
        i = h + 3;
        if (close_hits >= 2) {
            close_hits = 0;
            const uint64_t q = probe_bytes(data, i, min(stop, i + kProbeBytes));
            if (q != kNotFound) return static_cast<uint32_t>(q);
        }
    }
    return kNoStartCode;
}

}  // namespace

// Positions are 64-bit, so i + 3 cannot wrap even on a 32-bit target.
uint32_t find_start_code(const unsigned char* data, uint32_t from, uint32_t last) {
    if (last < from || last > 0xFFFFFFFFu - 3) return kNoStartCode;
    // The scans search again from the start code that ended a unit.
    if (data[from] == 0 && data[from + 1] == 0 && data[from + 2] == 1) return from;
    uint64_t i = uint64_t{from} + 2;
    const uint64_t stop = uint64_t{last} + 3;
    uint64_t q = probe_bytes(data, i, min(stop, i + kFirstByteProbe));
    if (q != kNotFound) return static_cast<uint32_t>(q);
    q = probe_words(data, i, min(stop, uint64_t{from} + 2 + kFirstProbeBytes));
    if (q != kNotFound) return static_cast<uint32_t>(q);
    return i < stop ? find_far(data, i, stop) : kNoStartCode;
}

uint32_t find_start_code_far(const unsigned char* data, uint32_t from, uint32_t last) {
    if (last < from || last > 0xFFFFFFFFu - 3) return kNoStartCode;
    return find_far(data, uint64_t{from} + 2, uint64_t{last} + 3);
}
