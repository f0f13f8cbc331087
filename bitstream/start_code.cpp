#include "bitstream/start_code.h"

#include <cstring>

uint32_t find_start_code(const unsigned char* data, uint32_t from, uint32_t last) {
    if (last < from || last > 0xFFFFFFFFu - 3) return kNoStartCode;
    // Look for the 01 byte with memchr and then back at the two before it.
    const unsigned char* p = data + from + 2;
    const unsigned char* stop = data + last + 3;
    while (p < stop) {
        p = static_cast<const unsigned char*>(std::memchr(p, 0x01, static_cast<size_t>(stop - p)));
        if (p == nullptr) return kNoStartCode;
        if (p[-1] == 0 && p[-2] == 0) return static_cast<uint32_t>(p - 2 - data);
        // A zero at p[-1] could still begin 00 00 01 two bytes on, but never
        // before the next 01, so continue past this one.
        ++p;
    }
    return kNoStartCode;
}
