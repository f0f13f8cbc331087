// Bit reader of the common media library.  Bits are taken MSB first through
// a 32-bit cache that the refill hook replaces; missing bits read as
// SCMN_BSR_NO_BITS, and no byte outside start..end is ever loaded.
#include "scmn.h"

#include <cstring>

namespace {

// Bytes left to load.  Written without pointer subtraction past the range so
// that an empty or null range is simply 0.
uint32_t bytes_left(const _SCMN_BSR* bsr) {
    if (bsr->cur == nullptr || bsr->end == nullptr) return 0;
    uintptr_t cur = reinterpret_cast<uintptr_t>(bsr->cur);
    uintptr_t end = reinterpret_cast<uintptr_t>(bsr->end);
    return cur > end ? 0 : static_cast<uint32_t>(end - cur + 1);
}

bool load(_SCMN_BSR* bsr) {
    if (bsr->refill == nullptr) bsr->refill = scmn_bsr_flush;
    // A hook that reports success without bits is treated as exhausted.
    return bsr->refill(bsr, 4) == 0 && bsr->cache_bits > 0;
}

void drop(_SCMN_BSR* bsr, int n) {
    bsr->cache = n >= 32 ? 0 : bsr->cache << n;
    bsr->cache_bits -= n;
}

void exhaust(_SCMN_BSR* bsr) {
    bsr->cache = 0;
    bsr->cache_bits = 0;
}

}  // namespace

extern "C" {

int scmn_bsr_init(_SCMN_BSR* bsr, unsigned char* data, unsigned int size, SCMN_BSR_REFILL hook) {
    std::memset(bsr, 0, sizeof *bsr);
    bsr->start = bsr->cur = data;
    // end is inclusive; for an empty range it stays null and nothing loads.
    bsr->end = (data != nullptr && size > 0) ? data + (size - 1) : nullptr;
    bsr->refill = hook != nullptr ? hook : scmn_bsr_flush;
    return (data != nullptr && size > 0) ? 0 : -1;
}

int scmn_bsr_flush(_SCMN_BSR* bsr, int n) {
    uint32_t left = bytes_left(bsr);
    if (n > 4) n = 4;
    uint32_t k = n <= 0 ? 0 : (static_cast<uint32_t>(n) < left ? static_cast<uint32_t>(n) : left);
    if (k == 0) {
        exhaust(bsr);
        return -1;
    }
    uint32_t w = 0;
    for (uint32_t i = 0; i < k; ++i) w = (w << 8) | bsr->cur[i];
    bsr->cache = w << (32 - 8 * k);
    bsr->cache_bits = static_cast<int32_t>(8 * k);
    bsr->cur += k;
    return 0;
}

uint32_t scmn_bsr_read(_SCMN_BSR* bsr, int n) {
    // Most reads are served by the cache alone (n below 32 here).
    if (n > 0 && n < bsr->cache_bits) {
        uint32_t v = bsr->cache >> (32 - n);
        bsr->cache <<= n;
        bsr->cache_bits -= n;
        return v;
    }
    if (n <= 0) return SCMN_BSR_NO_BITS;
    if (n > 32) {
        // Malformed Exp-Golomb codes ask for this: the bits are consumed.
        scmn_bsr_skip(bsr, n);
        return SCMN_BSR_NO_BITS;
    }
    uint32_t v = 0;
    while (n > 0) {
        if (bsr->cache_bits <= 0 && !load(bsr)) {
            exhaust(bsr);
            return SCMN_BSR_NO_BITS;
        }
        int take = n < bsr->cache_bits ? n : bsr->cache_bits;
        uint32_t bits = bsr->cache >> (32 - take);
        v = take >= 32 ? bits : (v << take) | bits;
        drop(bsr, take);
        n -= take;
    }
    return v;
}

uint32_t scmn_bsr_read1(_SCMN_BSR* bsr) {
    if (bsr->cache_bits <= 0 && !load(bsr)) {
        exhaust(bsr);
        return SCMN_BSR_NO_BITS;
    }
    uint32_t bit = bsr->cache >> 31;
    drop(bsr, 1);
    return bit;
}

int scmn_bsr_skip(_SCMN_BSR* bsr, int n) {
    if (n > 0 && n < bsr->cache_bits) {
        drop(bsr, n);
        return 0;
    }
    while (n > 0) {
        if (bsr->cache_bits <= 0 && !load(bsr)) {
            exhaust(bsr);
            return -1;
        }
        int take = n < bsr->cache_bits ? n : bsr->cache_bits;
        drop(bsr, take);
        n -= take;
    }
    return 0;
}

uint32_t scmn_bsr_peek(_SCMN_BSR* bsr, int n) {
    if (n <= 0 || n > 32) return SCMN_BSR_NO_BITS;
    if (bsr->cache_bits <= 0) {
        if (!load(bsr)) {
            exhaust(bsr);
            return SCMN_BSR_NO_BITS;
        }
    } else if (bsr->cache_bits < n) {
        // Top up behind the cached bits: load just the bytes still needed
        // (at most 24 + 7 bits then stand in the cache) and merge them in.
        uint32_t kept = bsr->cache;
        int kept_bits = bsr->cache_bits;
        int bytes = (n - kept_bits + 7) / 8;
        if (kept_bits + 8 * bytes > 32) bytes = (32 - kept_bits) / 8;
        if (bytes > 0 && bsr->refill(bsr, bytes) == 0 && bsr->cache_bits > 0) {
            bsr->cache = kept | (bsr->cache >> kept_bits);
            bsr->cache_bits += kept_bits;
        } else {
            bsr->cache = kept;
            bsr->cache_bits = kept_bits;
        }
    }
    if (bsr->cache_bits < n) return SCMN_BSR_NO_BITS;
    return bsr->cache >> (32 - n);
}

int scmn_bsr_clz_in_code(uint32_t v) {
    return v == 0 ? 32 : __builtin_clz(v);
}

}  // extern "C"
