// The entry-point targets take their FourCC from the input's first byte:
// bits 0..6 pick an entry of this table (one FourCC per media type the
// library acts on, plus ones it must pass over), bit 7 sets the caller's
// flag bit 31.  The rest of the input is the configuration.
#ifndef SVCP_FUZZ_FOURCC_SELECT_H
#define SVCP_FUZZ_FOURCC_SELECT_H

#include <cstddef>
#include <cstdint>

namespace svcp_fuzz {

constexpr uint32_t fcc(const char (&s)[5]) {
    return uint32_t{static_cast<uint8_t>(s[0])} << 24 | uint32_t{static_cast<uint8_t>(s[1])} << 16 |
           uint32_t{static_cast<uint8_t>(s[2])} << 8 | uint32_t{static_cast<uint8_t>(s[3])};
}

// Index = selector byte & 0x7F, modulo the table size; the order is fixed,
// since the committed corpora encode it.
constexpr uint32_t kFourccs[] = {
    fcc("avc1"), fcc("hvc1"), fcc("mp4v"), fcc("WVC1"), fcc("WMV3"), fcc("VP80"), fcc("VP90"),
    fcc("H263"), fcc("mp4a"), fcc("AAC "), fcc("WMA1"), fcc("WMA2"), fcc("WMAP"), fcc("cook"),
    fcc("atrc"), fcc("MJPG"), 0u,
};
constexpr size_t kFourccCount = sizeof kFourccs / sizeof kFourccs[0];

inline uint32_t select_fourcc(uint8_t selector) {
    return kFourccs[(selector & 0x7Fu) % kFourccCount] | (selector & 0x80u ? 0x80000000u : 0u);
}

}  // namespace svcp_fuzz

#endif
