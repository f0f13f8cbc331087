// SPDX-License-Identifier: Apache-2.0
#include "bitstream/emulation_refill.h"

#include <cstring>

#include "bitstream/start_code_at.h"

namespace {

// A start code begins at q, tested only while more than four bytes of the
// range follow q.  The Annex B scans already end each payload in front of the
// next start code that has a byte after it, so on their payloads this never
// fires; it is what keeps the range from running into the next NAL unit when
// the reader is set up over bytes that were not cut that way.
bool start_code_at(const unsigned char* q, const unsigned char* end) { return end - q > 4 && annexb_start_code_at(q); }

uint32_t load_be32(const unsigned char* p) {
    uint32_t w;
    std::memcpy(&w, p, sizeof w);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    w = __builtin_bswap32(w);
#endif
    return w;
}

// 0x80 in each byte of w that is 0, nothing elsewhere.
uint32_t zero_bytes(uint32_t w) { return ~(((w & 0x7F7F7F7Fu) + 0x7F7F7F7Fu) | w | 0x7F7F7F7Fu); }

}  // namespace

int svd_nal_bs_flush(_SCMN_BSR* bsr, int n) {
    // Bytes left are compared as integers, so that no pointer is formed
    // outside the range and a null or empty range simply has none.
    const uintptr_t c = reinterpret_cast<uintptr_t>(bsr->cur);
    const uintptr_t e = reinterpret_cast<uintptr_t>(bsr->end);
    if (n >= 4 && c != 0 && c <= e && e - c >= 3) {
        // Fast path: four bytes without two zeros in a row and not ending in
        // a zero hold no start code and no emulation_prevention_three_byte,
        // given that the zeros carried in cannot pair with the first byte.
        const uint32_t w = load_be32(bsr->cur);
        const uint32_t zeros = zero_bytes(w);
        if ((zeros & (zeros << 8)) == 0 && (zeros & 0x80u) == 0 &&
            !(bsr->zero_run >= 1 && (zeros & 0x80000000u) != 0) && !(bsr->zero_run >= 2 && (w >> 24) == 0x03)) {
            bsr->cache = w;
            bsr->cache_bits = 32;
            bsr->cur += 4;
            bsr->zero_run = 0;
            return 0;
        }
        n = 4;
    } else {
        const uintptr_t left = (c == 0 || c > e) ? 0 : e - c + 1;
        if (static_cast<uintptr_t>(n) > left) n = static_cast<int>(left);
        if (n <= 0) {
            bsr->cache = 0;
            bsr->cache_bits = 0;
            return -1;
        }
    }

    uint32_t w = 0;
    int loaded = 0;
    int32_t z = bsr->zero_run;
    unsigned char* q = bsr->cur;
    while (loaded < n && q <= bsr->end) {
        unsigned char b = *q;
        if (b > 0x03) {
            // Neither a start code nor an emulation_prevention_three_byte.
            z = 0;
            w = (w << 8) | b;
            ++loaded;
            ++q;
            continue;
        }
        if (z >= 2 && b == 0x03) {
            // emulation_prevention_three_byte (7.4.1 / H.265 7.4.2)
            ++q;
            z = 0;
            if (q > bsr->end) break;
            b = *q;
        }
        if (b != 0) z = 0;
        if (b == 0 && start_code_at(q, bsr->end)) {
            bsr->end = q - 1;
            if (loaded == 0) {
                bsr->cache = 0;
                bsr->cache_bits = 0;
                return -1;
            }
            break;
        }
        if (b == 0) ++z;
        w = (w << 8) | b;
        ++loaded;
        ++q;
    }

    bsr->cur = q;
    if (loaded == 0) {
        bsr->cache = 0;
        bsr->cache_bits = 0;
        return -1;
    }
    bsr->cache = w << (32 - 8 * loaded);
    bsr->cache_bits = 8 * loaded;
    bsr->zero_run = z;
    return 0;
}
