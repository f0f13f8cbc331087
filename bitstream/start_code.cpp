#include "bitstream/start_code.h"

#include <cstring>

namespace {

// Bytes examined one at a time when the search starts, and again after a 01
// byte that memchr found close to where it began: where 01 bytes are dense
// (runs of short NAL units, 00 00 01 01 ...) a library call per byte costs
// more than the byte test.
constexpr uint64_t kProbeBytes = 64;
constexpr uint64_t kDenseGap = 32;

}  // namespace

// The position i under test is the one where the 01 of 00 00 01 would stand;
// the two zeros are looked for behind it, never before data[from].
uint32_t find_start_code(const unsigned char* data, uint32_t from, uint32_t last) {
    if (last < from || last > 0xFFFFFFFFu - 3) return kNoStartCode;
    // 64-bit positions: i + 3 cannot wrap, even on a 32-bit target.
    uint64_t i = uint64_t{from} + 2;
    const uint64_t stop = uint64_t{last} + 3;
    uint64_t probe = kProbeBytes;
    while (i < stop) {
        const uint64_t probe_end = stop - i > probe ? i + probe : stop;
        while (i < probe_end) {
            const unsigned char b = data[i];
            if (b == 0) {
                ++i;  // the 01 may follow at i + 1 or i + 2
            } else if (b != 1) {
                i += 3;  // no prefix ends at i, i + 1 or i + 2: each needs a 00 or 01 here
            } else if (data[i - 1] == 0 && data[i - 2] == 0) {
                return static_cast<uint32_t>(i - 2);
            } else {
                i += 3;  // this 01 is no zero, so neither of the next two ends a prefix
            }
        }
        if (i >= stop) break;
        const void* hit = std::memchr(data + i, 0x01, static_cast<size_t>(stop - i));
        if (hit == nullptr) break;
        const uint64_t h = static_cast<uint64_t>(static_cast<const unsigned char*>(hit) - data);
        if (data[h - 1] == 0 && data[h - 2] == 0) return static_cast<uint32_t>(h - 2);
        probe = h - i < kDenseGap ? kProbeBytes : 0;
        i = h + 3;
    }
    return kNoStartCode;
}
