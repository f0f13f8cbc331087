// SPDX-License-Identifier: Apache-2.0
// The clear of the caller's context that opens every header check.
#ifndef SVCP_VIDEO_COMMON_CLEAR_CONTEXT_H
#define SVCP_VIDEO_COMMON_CLEAR_CONTEXT_H

#include <cstddef>
#include <cstring>

// On x86-64 the clear is written as 16-byte stores: the compiler's inline
// memset of a context of this size (100 bytes for MPEG-4 Part 2 to 3,240 for
// HEVC) is a rep stos, which steps eight bytes at a time.  Elsewhere it is
// the plain memset.
template <typename Ctx>
__attribute__((always_inline)) inline void clear_context(Ctx* ctx) {
#if defined(__SSE2__) && defined(__GNUC__) && !defined(__clang__)
    typedef unsigned char Block __attribute__((vector_size(16), aligned(1), may_alias));
    constexpr size_t kBlocks = sizeof(Ctx) / sizeof(Block);
    unsigned char* d = reinterpret_cast<unsigned char*>(ctx);
    const Block zero = {};
#pragma GCC unroll 256
    for (size_t i = 0; i < kBlocks; ++i) *reinterpret_cast<Block*>(d + i * sizeof(Block)) = zero;
    std::memset(d + kBlocks * sizeof(Block), 0, sizeof(Ctx) - kBlocks * sizeof(Block));
#else
    std::memset(ctx, 0, sizeof *ctx);
#endif
}

#endif
