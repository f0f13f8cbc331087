// SPDX-License-Identifier: Apache-2.0
// The shared start-code search against a byte-by-byte search.  The input is
// the buffer; its first two bytes also choose where the search starts.  The
// search is given last = size - 3, so the block ends exactly at the last
// byte it may read.
#include "bitstream/start_code.h"
#include "fuzz_input.h"

namespace {

uint32_t byte_by_byte(const unsigned char* d, uint32_t from, uint32_t last) {
    for (uint32_t q = from; q <= last; ++q)
        if (d[q] == 0 && d[q + 1] == 0 && d[q + 2] == 1) return q;
    return kNoStartCode;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > 0x10000) return 0;
    svcp_fuzz::ExactCopy buf(data, size);
    const uint32_t last = buf.size() - 3;
    const uint32_t picked = (uint32_t{data[0]} << 8 | data[1]) % (last + 1);
    for (uint32_t from : {0u, 1u, picked, last}) {
        if (from > last) continue;
        // Each hit is searched past as the scans do, to the end.
        for (uint32_t q = from; q <= last;) {
            uint32_t got = find_start_code(buf.data(), q, last);
            uint32_t want = byte_by_byte(buf.data(), q, last);
            svcp_fuzz::expect(got == want, "find_start_code finds the first 00 00 01 at or after from");
            if (got == kNoStartCode) break;
            q = got + 1;
        }
    }
    return 0;
}
