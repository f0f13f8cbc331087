// SPDX-License-Identifier: Apache-2.0
// Whether a start code stands at a given position, for callers that have
// already made sure the bytes are there.  The search over a range is
// find_start_code (bitstream/start_code.h).
#ifndef SVCP_BITSTREAM_START_CODE_AT_H
#define SVCP_BITSTREAM_START_CODE_AT_H

// An Annex B start code at q: 00 00 01, or 00 00 00 01 (zero_byte first);
// reads q[0..2], and q[3] when q[2] is 0.
inline bool annexb_start_code_at(const unsigned char* q) {
    return q[0] == 0 && q[1] == 0 && (q[2] == 1 || (q[2] == 0 && q[3] == 1));
}

#endif
