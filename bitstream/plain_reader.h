// SPDX-License-Identifier: Apache-2.0
// The reader of the VP8 and VP9 checks: the caller's bytes as they are, with
// the default refill hook.
#ifndef SVCP_BITSTREAM_PLAIN_READER_H
#define SVCP_BITSTREAM_PLAIN_READER_H

#include <cstring>

#include "scmn.h"

// Set up field by field rather than through scmn_bsr_init, which may fill
// the cache ahead through the hook: this way the reader starts with an empty
// cache and scmn_bsr_flush as its hook whatever that library does.  size is
// at least 1.
inline void open_plain_reader(_SCMN_BSR* bsr, unsigned char* data, unsigned int size) {
    std::memset(bsr, 0, sizeof *bsr);
    bsr->cur = bsr->start = data;
    bsr->end = data + size - 1;
    bsr->refill = scmn_bsr_flush;
}

#endif
