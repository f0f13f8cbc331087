#include "bitstream/emulation_refill.h"

#include "bitstream/start_code_at.h"

namespace {

// end - cur + 1 without forming a pointer outside the range.
int bytes_left(const _SCMN_BSR* bsr) {
    if (bsr->cur == nullptr || bsr->end == nullptr || bsr->cur > bsr->end) return 0;
    ptrdiff_t left = bsr->end - bsr->cur + 1;
    return left > 4 ? 4 : static_cast<int>(left);
}

// A start code begins at q, tested only while more than four bytes of the
// range follow q.  The Annex B scans already end each payload in front of the
// next start code that has a byte after it, so on their payloads this never
// fires; it is what keeps the range from running into the next NAL unit when
// the reader is set up over bytes that were not cut that way.
bool start_code_at(const unsigned char* q, const unsigned char* end) {
    return end - q > 4 && annexb_start_code_at(q);
}

}  // namespace

int svd_nal_bs_flush(_SCMN_BSR* bsr, int n) {
    int left = bytes_left(bsr);
    if (n > left) n = left;
    if (n <= 0) {
        bsr->cache = 0;
        bsr->cache_bits = 0;
        return -1;
    }

    // Fast path: four bytes without two zeros in a row and not ending in a
    // zero hold no start code and no emulation_prevention_three_byte, given
    // that the zeros carried in cannot pair with the first byte.
    const unsigned char* c = bsr->cur;
    if (n == 4 && c[3] != 0 && (c[0] | c[1]) != 0 && (c[1] | c[2]) != 0 && (c[2] | c[3]) != 0 &&
        !(bsr->zero_run >= 1 && c[0] == 0) && !(bsr->zero_run >= 2 && c[0] == 0x03)) {
        bsr->cache = (uint32_t{c[0]} << 24) | (uint32_t{c[1]} << 16) | (uint32_t{c[2]} << 8) | c[3];
        bsr->cache_bits = 32;
        bsr->cur += 4;
        bsr->zero_run = 0;
        return 0;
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
