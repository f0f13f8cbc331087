// SPDX-License-Identifier: Apache-2.0
// The entry-point targets take their FourCC from the input's first byte:
// bits 0..6 pick an entry of this table (one FourCC per media type the
// library acts on, plus ones it must pass over), bit 7 sets the caller's
// flag bit 31.  The rest of the input is the configuration.
#ifndef SVCP_FUZZ_FOURCC_SELECT_H
#define SVCP_FUZZ_FOURCC_SELECT_H

#include <cstddef>
#include <cstdint>

#include "svcp.h"

namespace svcp_fuzz {

// Index = selector byte & 0x7F, modulo the table size; the order is fixed,
// since the committed corpora encode it.
// clang-format off
constexpr uint32_t kFourccs[] = {
    svcp_fourcc("avc1"), svcp_fourcc("hvc1"), svcp_fourcc("mp4v"), svcp_fourcc("WVC1"), svcp_fourcc("WMV3"),
    svcp_fourcc("VP80"), svcp_fourcc("VP90"), svcp_fourcc("H263"), svcp_fourcc("mp4a"), svcp_fourcc("AAC "),
    svcp_fourcc("WMA1"), svcp_fourcc("WMA2"), svcp_fourcc("WMAP"), svcp_fourcc("cook"), svcp_fourcc("atrc"),
    svcp_fourcc("MJPG"), 0u,
};
// clang-format on
constexpr size_t kFourccCount = sizeof kFourccs / sizeof kFourccs[0];

inline uint32_t select_fourcc(uint8_t selector) {
    return kFourccs[(selector & 0x7Fu) % kFourccCount] | (selector & 0x80u ? uint32_t{SVCP_FOURCC_FLAG} : 0u);
}

}  // namespace svcp_fuzz

#endif
