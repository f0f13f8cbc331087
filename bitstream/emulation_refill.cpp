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

uint64_t load_be64(const unsigned char* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    w = __builtin_bswap64(w);
#endif
    return w;
}

// 0x80 in each byte of w that is 0, nothing elsewhere.
uint32_t zero_bytes(uint32_t w) { return ~(((w & 0x7F7F7F7Fu) + 0x7F7F7F7Fu) | w | 0x7F7F7F7Fu); }

constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
constexpr uint64_t kOnes = 0x0101010101010101ull;
uint64_t zero_bytes(uint64_t w) { return ~(((w & kLow7) + kLow7) | w | kLow7); }

// The marker bit of byte i (0 first) of a big-endian word of eight.
constexpr uint64_t byte_bit(int i) { return uint64_t{0x80} << (56 - 8 * i); }
constexpr uint64_t kFirstFour = byte_bit(0) | byte_bit(1) | byte_bit(2) | byte_bit(3);

// The byte-wise steps: up to n bytes, each emulation_prevention_three_byte
// dropped, stopping in front of a start code.
__attribute__((noinline)) int refill_bytewise(_SCMN_BSR* bsr, int n) {
    const uintptr_t c = reinterpret_cast<uintptr_t>(bsr->cur);
    const uintptr_t e = reinterpret_cast<uintptr_t>(bsr->end);
    const uintptr_t left = (c == 0 || c > e) ? 0 : e - c + 1;
    if (static_cast<uintptr_t>(n) > left) n = static_cast<int>(left);
    if (n <= 0) {
        bsr->cache = 0;
        bsr->cache_bits = 0;
        return -1;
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

// Four bytes asked for and at least four left, w the next four, with a zero
// among them or zeros carried in.  Up to eight bytes are looked at as one
// word (those the range holds, then 0): when the next four hold no
// emulation_prevention_three_byte, or one with a fifth byte behind it, and
// no zero pair loaded is followed by a 00 or 01 (where a start code could
// begin), the four bytes come out of the word at once.  Anything else takes
// the byte-wise steps.
__attribute__((noinline)) int refill_around_zeros(_SCMN_BSR* bsr, uint32_t w, uintptr_t more) {
    unsigned char* const cur = bsr->cur;
    const int32_t zero_run = bsr->zero_run;
    const uint64_t x = more >= 7 ? load_be64(cur)
                                 : (uint64_t{w} << 32) | (uint64_t{load_be32(cur + more - 3)} << (8 * (7 - more)));
    const uint64_t zeros = zero_bytes(x);
    // Byte i marked where byte i - 2 is a zero, the carried ones standing in
    // front of byte 0; shifted by one byte, where byte i - 1 is.
    const uint64_t two_back =
        (zeros >> 16) | (zero_run >= 1 ? byte_bit(1) : 0) | (zero_run >= 2 ? byte_bit(0) : 0);
    // No 03 dropped is ever one of the zeros, so the raw bytes tell.
    const uint64_t dropped = zero_bytes(x ^ (kOnes * 3)) & two_back & (two_back << 8);
    const uint64_t dropped4 = dropped & kFirstFour;
    uint64_t y = x;
    uintptr_t taken = 4;
    if (dropped4 != 0) {
        if ((dropped4 & (dropped4 - 1)) != 0 || (dropped & byte_bit(4)) != 0 || more < 4)
            return refill_bytewise(bsr, 4);
        // One emulation_prevention_three_byte, at byte p: the bytes behind it
        // move up one.
        const int p = __builtin_clzll(dropped4) / 8;
        const uint64_t kept = p == 0 ? 0 : ~uint64_t{0} << (64 - 8 * p);
        y = (x & kept) | ((x << 8) & ~kept);
        taken = 5;
    }
    const uint64_t taken_bytes = ~uint64_t{0} << (64 - 8 * taken);
    // Zero pairs among the bytes loaded, other than those in front of a 03.
    const uint64_t pairs = zeros & (zeros << 8) & taken_bytes & ~(dropped << 16);
    if (pairs != 0 && (pairs & (zero_bytes(x & ~(kOnes * 1)) << 16)) != 0) return refill_bytewise(bsr, 4);
    bsr->cache = static_cast<uint32_t>(y >> 32);
    bsr->cache_bits = 32;
    bsr->cur = cur + taken;
    // Zeros loaded since the last nonzero byte; a dropped 03 ends the run.
    // Four zeros in a row never come here (their first pair is followed by a
    // zero), so a nonzero byte was taken.
    bsr->zero_run = __builtin_ctzll(x >> (64 - 8 * taken)) / 8;
    return 0;
}

}  // namespace

// Three steps, each measured on the bench set's configurations against the
// hook without it: the four zero-free bytes loaded as one word (without it
// x264 High HRD 1080p costs 2,519 -> 2,752 instructions a request, +9.2 %),
// the word of eight around zeros (refill_around_zeros; without it x264 High
// 2160p 2,088 -> 2,236, +7.1 %), and the byte-wise steps every other case
// takes (alone, up to +17.4 %).
int svd_nal_bs_flush(_SCMN_BSR* bsr, int n) {
    // Bytes left are compared as integers, so that no pointer is formed
    // outside the range and a null or empty range simply has none.
    const uintptr_t c = reinterpret_cast<uintptr_t>(bsr->cur);
    const uintptr_t e = reinterpret_cast<uintptr_t>(bsr->end);
    if (n >= 4 && c != 0 && c <= e && e - c >= 3) {
        // Four bytes without two zeros in a row and not ending in a zero hold
        // no start code and no emulation_prevention_three_byte, given that
        // the zeros carried in cannot pair with the first byte.
        const uint32_t w = load_be32(bsr->cur);
        const uint32_t zeros = zero_bytes(w);
        const int32_t zero_run = bsr->zero_run;
        if ((zeros & (zeros << 8)) == 0 && (zeros & 0x80u) == 0 && !(zero_run >= 1 && (zeros & 0x80000000u) != 0) &&
            !(zero_run >= 2 && (w >> 24) == 0x03)) {
            bsr->cache = w;
            bsr->cache_bits = 32;
            bsr->cur += 4;
            bsr->zero_run = 0;
            return 0;
        }
        return refill_around_zeros(bsr, w, e - c);
    }
    return refill_bytewise(bsr, n);
}
