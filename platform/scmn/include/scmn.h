// SPDX-License-Identifier: Apache-2.0
/*
 * Host stand-in for the device's common media library: the bit reader that
 * every header checker reads through, and the FourCC to media-type map.
 */
#ifndef SVCP_PLATFORM_SCMN_H
#define SVCP_PLATFORM_SCMN_H

#include <stddef.h>
#include <stdint.h>

#define SCMN_API __attribute__((visibility("default")))

struct _SCMN_BSR;

/* Refill hook: discards the cache and loads up to n (at most 4) bytes into
 * it, first byte in bits 31..24.  0 when a byte was loaded, -1 otherwise. */
typedef int (*SCMN_BSR_REFILL)(_SCMN_BSR* bsr, int n);

struct _SCMN_BSR {
    uint32_t cache;       /* unread bits, next bit in bit 31; the rest 0 */
    int32_t cache_bits;   /* valid bits in cache, 0..32 */
    unsigned char* cur;   /* next byte to load */
    unsigned char* end;   /* last byte that may be loaded (inclusive) */
    unsigned char* start; /* first byte of the range */
    uint32_t priv_word;   /* the reader's own */
    SCMN_BSR_REFILL refill;
    int32_t zero_run; /* zero bytes just loaded (emulation-prevention hooks) */
    uint8_t priv[28]; /* the reader's own */
};

/* Value of a read whose bits are not there. */
#define SCMN_BSR_NO_BITS 0xFFFFFFFFu

extern "C" {
SCMN_API int scmn_bsr_init(_SCMN_BSR* bsr, unsigned char* data, unsigned int size, SCMN_BSR_REFILL hook);
SCMN_API uint32_t scmn_bsr_read(_SCMN_BSR* bsr, int n);
SCMN_API uint32_t scmn_bsr_read1(_SCMN_BSR* bsr);
SCMN_API int scmn_bsr_skip(_SCMN_BSR* bsr, int n);
SCMN_API uint32_t scmn_bsr_peek(_SCMN_BSR* bsr, int n);
SCMN_API int scmn_bsr_clz_in_code(uint32_t v);
SCMN_API int scmn_bsr_flush(_SCMN_BSR* bsr, int n);

SCMN_API int scmn_fcc2mt(unsigned int fourcc);
}

/* The device's 32-bit layout; natural alignment elsewhere. */
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(_SCMN_BSR) == 60, "_SCMN_BSR size");
static_assert(offsetof(_SCMN_BSR, cur) == 8, "_SCMN_BSR.cur");
static_assert(offsetof(_SCMN_BSR, end) == 12, "_SCMN_BSR.end");
static_assert(offsetof(_SCMN_BSR, start) == 16, "_SCMN_BSR.start");
static_assert(offsetof(_SCMN_BSR, refill) == 24, "_SCMN_BSR.refill");
static_assert(offsetof(_SCMN_BSR, zero_run) == 28, "_SCMN_BSR.zero_run");
#endif
static_assert(offsetof(_SCMN_BSR, cache_bits) == 4, "_SCMN_BSR.cache_bits");

#endif
