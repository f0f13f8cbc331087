// SPDX-License-Identifier: Apache-2.0
// Bit reader of the common media library.  Bits are taken MSB first through
// a 32-bit cache that the refill hook replaces; missing bits read as
// SCMN_BSR_NO_BITS, and no byte outside start..end is ever loaded.
#include "scmn.h"

#include <cstring>

namespace {

uint32_t load_be32(const unsigned char* p) {
    uint32_t w;
    std::memcpy(&w, p, sizeof w);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    w = __builtin_bswap32(w);
#endif
    return w;
}

void exhaust(_SCMN_BSR* bsr) {
    bsr->cache = 0;
    bsr->cache_bits = 0;
}

// The default refill.  Compared as integers, so that a null or empty range
// simply has nothing left and no pointer is formed outside it.
__attribute__((always_inline)) inline int default_refill(_SCMN_BSR* bsr, int n) {
    unsigned char* cur = bsr->cur;
    const uintptr_t c = reinterpret_cast<uintptr_t>(cur);
    const uintptr_t e = reinterpret_cast<uintptr_t>(bsr->end);
    // Four bytes asked for and four left: one word load, the common case.
    if (n >= 4 && c != 0 && c <= e && e - c >= 3) {
        bsr->cache = load_be32(cur);
        bsr->cache_bits = 32;
        bsr->cur = cur + 4;
        return 0;
    }
    const uintptr_t left = (c == 0 || c > e) ? 0 : e - c + 1;
    const uint32_t k =
        n <= 0 ? 0 : (static_cast<uintptr_t>(n) < left ? static_cast<uint32_t>(n) : static_cast<uint32_t>(left));
    if (k == 0) {
        exhaust(bsr);
        return -1;
    }
    uint32_t w = 0;
    for (uint32_t i = 0; i < k; ++i) w = (w << 8) | cur[i];
    bsr->cache = w << (32 - 8 * k);
    bsr->cache_bits = static_cast<int32_t>(8 * k);
    bsr->cur = cur + k;
    return 0;
}

// Replaces the used-up cache through the hook.  The default hook's steps are
// taken here without the indirect call.
__attribute__((always_inline)) inline bool load(_SCMN_BSR* bsr) {
    SCMN_BSR_REFILL hook = bsr->refill;
    if (hook == scmn_bsr_flush) return default_refill(bsr, 4) == 0;
    if (hook == nullptr) {
        bsr->refill = scmn_bsr_flush;
        return default_refill(bsr, 4) == 0;
    }
    // A hook that reports success without bits is treated as exhausted.
    return hook(bsr, 4) == 0 && bsr->cache_bits > 0;
}

void drop(_SCMN_BSR* bsr, int n) {
    bsr->cache = n >= 32 ? 0 : bsr->cache << n;
    bsr->cache_bits -= n;
}

// What the default refill would load next, without loading it: up to four
// bytes left-aligned in w, and how many bits they are (0 when none is left).
__attribute__((always_inline)) inline int next_load(const _SCMN_BSR* bsr, uint32_t& w) {
    const unsigned char* cur = bsr->cur;
    const uintptr_t c = reinterpret_cast<uintptr_t>(cur);
    const uintptr_t e = reinterpret_cast<uintptr_t>(bsr->end);
    if (c == 0 || c > e) {
        w = 0;
        return 0;
    }
    const uintptr_t more = e - c;  // bytes after cur
    if (more >= 3) {
        w = load_be32(cur);
        return 32;
    }
    w = uint32_t{cur[0]} << 24;
    if (more >= 1) w |= uint32_t{cur[1]} << 16;
    if (more >= 2) w |= uint32_t{cur[2]} << 8;
    return 8 * static_cast<int>(more + 1);
}

// Loads what the default refill would, without the call, and consumes need
// (1..32) bits of it: the loaded bits in w and what is left of them in the
// cache; false, with what was left consumed and the reader exhausted, when
// the bits are not there.
__attribute__((always_inline)) inline bool take_next_load(_SCMN_BSR* bsr, int need, uint32_t& w) {
    const int got = next_load(bsr, w);
    bsr->cur += got / 8;
    if (need > got) {
        exhaust(bsr);
        return false;
    }
    bsr->cache = static_cast<uint32_t>(uint64_t{w} << need);
    bsr->cache_bits = got - need;
    return true;
}

// take_next_load's common case apart, so that it costs no more than the
// load: one word where four bytes are left.  false, with nothing changed,
// where fewer are.
__attribute__((always_inline)) inline bool take_next_word(_SCMN_BSR* bsr, int need, uint32_t& w) {
    unsigned char* cur = bsr->cur;
    const uintptr_t c = reinterpret_cast<uintptr_t>(cur);
    const uintptr_t e = reinterpret_cast<uintptr_t>(bsr->end);
    if (c == 0 || c > e || e - c < 3) return false;
    w = load_be32(cur);
    bsr->cur = cur + 4;
    bsr->cache = static_cast<uint32_t>(uint64_t{w} << need);
    bsr->cache_bits = 32 - need;
    return true;
}

// The loop of read_refilling, from v (the bits read so far) and need (the
// bits still to come).
__attribute__((noinline)) uint32_t read_refilling_loop(_SCMN_BSR* bsr, uint32_t v, int need) {
    for (;;) {
        if (!load(bsr)) {
            exhaust(bsr);
            return SCMN_BSR_NO_BITS;
        }
        const uint32_t cache = bsr->cache;
        const int got = bsr->cache_bits;
        if (need <= got) {
            // The usual end, after one refill.  need is 32 only when nothing
            // was cached, and v is then 0.
            bsr->cache = static_cast<uint32_t>(uint64_t{cache} << need);
            bsr->cache_bits = got - need;
            return static_cast<uint32_t>((uint64_t{v} << need) | (cache >> (32 - need)));
        }
        v = (v << got) | (cache >> (32 - got));
        drop(bsr, got);
        need -= got;
    }
}

// A read of n (1..32) bits that the cache does not hold in full: the cached
// bits are the top of the value, the rest comes from as many refills as it
// takes.  Through a hook of the caller's (the emulation-prevention hooks),
// one refill usually brings the rest: that step is taken here with no more
// than the hook call, the loop only when it does not.
__attribute__((noinline)) uint32_t read_refilling(_SCMN_BSR* bsr, int n) {
    uint32_t v = 0;
    int need = n;
    const int bits = bsr->cache_bits;
    if (bits > 0) {
        v = bsr->cache >> (32 - bits);
        need -= bits;
        drop(bsr, bits);
    }
    const SCMN_BSR_REFILL hook = bsr->refill;
    if (hook == scmn_bsr_flush || hook == nullptr) return read_refilling_loop(bsr, v, need);
    // A hook that reports success without bits is treated as exhausted.
    if (hook(bsr, 4) != 0 || bsr->cache_bits <= 0) {
        exhaust(bsr);
        return SCMN_BSR_NO_BITS;
    }
    const uint32_t cache = bsr->cache;
    const int got = bsr->cache_bits;
    if (need <= got) {
        bsr->cache = static_cast<uint32_t>(uint64_t{cache} << need);
        bsr->cache_bits = got - need;
        return static_cast<uint32_t>((uint64_t{v} << need) | (cache >> (32 - need)));
    }
    v = (v << got) | (cache >> (32 - got));
    drop(bsr, got);
    return read_refilling_loop(bsr, v, need - got);
}

// A skip the paths above do not serve: through as many refills as it takes.
__attribute__((noinline)) int skip_refilling(_SCMN_BSR* bsr, int n) {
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

int scmn_bsr_flush(_SCMN_BSR* bsr, int n) { return default_refill(bsr, n); }

uint32_t scmn_bsr_read(_SCMN_BSR* bsr, int n) {
    const uint32_t cache = bsr->cache;
    const int bits = bsr->cache_bits;
    if (n > 0 && n <= bits) {
        // Served by the cache alone; n is 32 only when all 32 bits are cached.
        bsr->cache = n >= 32 ? 0 : cache << n;
        bsr->cache_bits = bits - n;
        return cache >> (32 - n);
    }
    if (n > 0 && n <= 32 && bits >= 0 && bsr->refill == scmn_bsr_flush) {
        // The value is the cached bits followed by what the default refill
        // loads next, taken here without the call.  Bits past cache_bits are
        // 0, so the two join by an OR.
        const int need = n - bits;  // 1..32
        uint32_t w;
        if (take_next_word(bsr, need, w)) return (cache >> (32 - n)) | (w >> (32 - need));
        if (!take_next_load(bsr, n - bits, w)) return SCMN_BSR_NO_BITS;
        const uint64_t joined = (uint64_t{cache} << 32) | (uint64_t{w} << (32 - bits));
        return static_cast<uint32_t>(joined >> (64 - n));
    }
    if (n <= 0) return SCMN_BSR_NO_BITS;
    if (n > 32) {
        // Malformed Exp-Golomb codes ask for this: the bits are consumed.
        scmn_bsr_skip(bsr, n);
        return SCMN_BSR_NO_BITS;
    }
    return read_refilling(bsr, n);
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
    const int bits = bsr->cache_bits;
    if (n > 0 && n < bits) {
        drop(bsr, n);
        return 0;
    }
    if (n > bits && bits >= 0 && n - bits <= 32 && bsr->refill == scmn_bsr_flush) {
        // What the cache lacks comes from what the default refill loads next.
        uint32_t w;
        if (take_next_word(bsr, n - bits, w)) return 0;
        return take_next_load(bsr, n - bits, w) ? 0 : -1;
    }
    return skip_refilling(bsr, n);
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

int scmn_bsr_clz_in_code(uint32_t v) { return v == 0 ? 32 : __builtin_clz(v); }

}  // extern "C"
