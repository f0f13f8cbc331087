// SPDX-License-Identifier: Apache-2.0
// The two steps every request takes through its codec's row, inline, so the
// entry point and the exported functions run the same rules without a call.
#ifndef SVCP_FRONTEND_DISPATCH_H
#define SVCP_FRONTEND_DISPATCH_H

#include <stdlib.h>

#include "frontend/codec_table.h"
#include "svcp.h"

// Writes the line of a request without a context; out of line, as it is rare.
int report_no_context();

// A context of the row's record, uninitialised: each checker clears what it
// uses, so calloc would clear it twice.
inline void* alloc_context(const VideoCodec& codec) { return malloc(codec.context_size); }

// The row's header checker; a checker's own negative value never leaves here:
// the codec family's code replaces it.
inline int run_check(const VideoCodec& codec, unsigned char* data, unsigned int size, void* ctx) {
    const int result = codec.check(data, size, ctx);
    return __builtin_expect(result < 0, 0) ? codec.family_error : result;
}

#endif
