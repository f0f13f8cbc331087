// SPDX-License-Identifier: Apache-2.0
#include "bitstream/start_code.h"

#include <cstring>

namespace {

using start_code_detail::kNotFound;
using start_code_detail::probe_bytes;
using start_code_detail::zeros_before;

// Past its first bytes (find_start_code_near) the search is a loop of memchr
// calls, which goes back to the byte test for a stretch after two 01 bytes
// in a row found right where memchr began (dense 01 bytes).
constexpr uint64_t kProbeBytes = 64;
constexpr uint64_t kDenseGap = 8;

uint64_t min(uint64_t a, uint64_t b) { return a < b ? a : b; }

// Out of line, so that a search that ends within the first bytes touches no
// callee-saved register.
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

uint32_t find_start_code(const unsigned char* data, uint32_t from, uint32_t last) {
    return find_start_code_near(data, from, last);
}

// Positions are 64-bit, so i + 3 cannot wrap even on a 32-bit target.
uint32_t find_start_code_far(const unsigned char* data, uint32_t from, uint32_t last) {
    if (last < from || last > 0xFFFFFFFFu - 3) return kNoStartCode;
    return find_far(data, uint64_t{from} + 2, uint64_t{last} + 3);
}
