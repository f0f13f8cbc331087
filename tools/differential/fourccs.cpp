// SPDX-License-Identifier: Apache-2.0
#include "fourccs.h"

#include <cstdio>

namespace differential {

std::string fourcc_name(uint32_t fourcc) {
    uint32_t code = fourcc & ~kCallerFlag;
    std::string name;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = static_cast<char>((code >> shift) & 0xFF);
        // One byte outside printable ASCII drops the letters gathered so far and shows the whole
        // code in hex: 1 gives "0x00000001", 0xFFFFFFFF gives "0x7fffffff|flag".
        if (c < 0x20 || c > 0x7E) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%08x", code);
            name = hex;
            break;
        }
        name += c;
    }
    return (fourcc & kCallerFlag) ? name + "|flag" : name;
}

}  // namespace differential
