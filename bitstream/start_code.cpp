#include "bitstream/start_code.h"

#include <cstring>

namespace {

// Bytes tested one at a time when the search starts, and after two 01 bytes
// in a row that memchr found right where it began: where 01 bytes are dense
// (runs of short NAL units, 00 00 01 01 ...) a library call per byte costs
// more than the byte test.  Over random bytes that comes rarely, and the
// search stays a loop of memchr calls.
constexpr uint64_t kFirstProbeBytes = 16;
constexpr uint64_t kProbeBytes = 64;
constexpr uint64_t kDenseGap = 8;
constexpr uint64_t kNotFound = ~uint64_t{0};

// Tests the positions i < end where the 01 of 00 00 01 could stand, skipping
// those that the byte at i rules out.  Returns the prefix position, or
// kNotFound with i at the next position still to test.
// Inlined at both call sites: a call per probe would cost what it saves.
__attribute__((always_inline)) inline uint64_t probe(const unsigned char* data, uint64_t& i, uint64_t end) {
    while (i < end) {
        const unsigned char b = data[i];
        if (b == 0) {
            ++i;  // the 01 may follow at i + 1 or i + 2
        } else if (b != 1) {
            i += 3;  // no prefix ends at i, i + 1 or i + 2: each needs a 00 or 01 here
        } else if (data[i - 1] == 0 && data[i - 2] == 0) {
            return i - 2;
        } else {
            i += 3;  // this 01 is no zero, so neither of the next two ends a prefix
        }
    }
    return kNotFound;
}

uint64_t min(uint64_t a, uint64_t b) { return a < b ? a : b; }

}  // namespace

// Positions are 64-bit, so i + 3 cannot wrap even on a 32-bit target; the
// two zeros are looked for behind the 01, never before data[from].
uint32_t find_start_code(const unsigned char* data, uint32_t from, uint32_t last) {
    if (last < from || last > 0xFFFFFFFFu - 3) return kNoStartCode;
    uint64_t i = uint64_t{from} + 2;
    const uint64_t stop = uint64_t{last} + 3;
    uint64_t q = probe(data, i, min(stop, i + kFirstProbeBytes));
    if (q != kNotFound) return static_cast<uint32_t>(q);
    int close_hits = 0;
    while (i < stop) {
        const void* hit = std::memchr(data + i, 0x01, static_cast<size_t>(stop - i));
        if (hit == nullptr) break;
        const uint64_t h = static_cast<uint64_t>(static_cast<const unsigned char*>(hit) - data);
        if (data[h - 1] == 0 && data[h - 2] == 0) return static_cast<uint32_t>(h - 2);
        close_hits = h - i < kDenseGap ? close_hits + 1 : 0;
        i = h + 3;
        if (close_hits >= 2) {
            close_hits = 0;
            q = probe(data, i, min(stop, i + kProbeBytes));
            if (q != kNotFound) return static_cast<uint32_t>(q);
        }
    }
    return kNoStartCode;
}
