// SPDX-License-Identifier: Apache-2.0
// FourCC to media-type map of the common media library.  A FourCC packs its
// first character into the top byte ('avc1' is 0x61766331).
#include "scmn.h"

namespace {

constexpr unsigned int fcc(const char (&s)[5]) {
    return (static_cast<unsigned int>(static_cast<unsigned char>(s[0])) << 24) |
           (static_cast<unsigned int>(static_cast<unsigned char>(s[1])) << 16) |
           (static_cast<unsigned int>(static_cast<unsigned char>(s[2])) << 8) |
           static_cast<unsigned int>(static_cast<unsigned char>(s[3]));
}

struct FourccEntry {
    unsigned int fourcc;
    int media_type;
};

// clang-format off
constexpr FourccEntry kFourccMap[] = {
    // MPEG-4 Part 2, including H.263 short video header streams
    {fcc("mp4v"), 102}, {fcc("MP4V"), 102}, {fcc("XVID"), 102}, {fcc("xvid"), 102},
    {fcc("DIVX"), 102}, {fcc("divx"), 102}, {fcc("DX50"), 102}, {fcc("FMP4"), 102},
    {fcc("fmp4"), 102}, {fcc("M4S2"), 102}, {fcc("H263"), 102}, {fcc("h263"), 102},
    {fcc("s263"), 102}, {fcc("S263"), 102},
    // H.264
    {fcc("avc1"), 104}, {fcc("avc3"), 104}, {fcc("AVC1"), 104}, {fcc("H264"), 104},
    {fcc("h264"), 104}, {fcc("x264"), 104}, {fcc("X264"), 104},
    // VC-1 advanced profile, and WMV9 simple/main
    {fcc("WVC1"), 107}, {fcc("wvc1"), 107}, {fcc("WMVA"), 107},
    {fcc("WMV3"), 118}, {fcc("wmv3"), 118},
    // VP8, HEVC, VP9
    {fcc("VP80"), 119}, {fcc("vp08"), 119},
    {fcc("hvc1"), 120}, {fcc("hev1"), 120}, {fcc("HEVC"), 120}, {fcc("H265"), 120},
    {fcc("h265"), 120}, {fcc("x265"), 120},
    {fcc("VP90"), 121}, {fcc("vp09"), 121},
    // AAC (AudioSpecificConfig)
    {fcc("mp4a"), 306}, {fcc("MP4A"), 306}, {fcc("AAC "), 320}, {fcc("aac "), 320},
    // WMA (WAVEFORMATEX): version 1, version 2, Pro
    {fcc("WMA1"), 312}, {fcc("WMA2"), 313}, {fcc("WMAP"), 316}, {fcc("WMA3"), 316},
    // RealAudio
    {fcc("cook"), 331}, {fcc("COOK"), 331}, {fcc("atrc"), 332}, {fcc("sipr"), 332},
};
// clang-format on

constexpr size_t kFourccCount = sizeof kFourccMap / sizeof kFourccMap[0];

// A perfect hash: the top seven bits of fourcc * kMultiplier are distinct for
// every FourCC of the table (the multiplier was found by search; the
// static_assert below proves it), so a lookup is one multiply, one load and
// one compare.  Empty slots hold FourCC 0 with media type 0, the answer for
// a FourCC of no concern.
constexpr unsigned int kMultiplier = 0x58E56A39u;
constexpr unsigned int kSlotBits = 7;
constexpr size_t kSlots = size_t{1} << kSlotBits;

constexpr unsigned int slot_of(unsigned int fourcc) {
    return static_cast<unsigned int>(fourcc * kMultiplier) >> (32 - kSlotBits);
}

struct HashedFourccMap {
    FourccEntry slots[kSlots];
    bool collision_free;
};

constexpr HashedFourccMap hashed_by_fourcc() {
    HashedFourccMap m{};
    m.collision_free = true;
    for (size_t i = 0; i < kFourccCount; ++i) {
        FourccEntry& slot = m.slots[slot_of(kFourccMap[i].fourcc)];
        if (slot.fourcc != 0) m.collision_free = false;
        slot = kFourccMap[i];
    }
    return m;
}

constexpr HashedFourccMap kHashedFourccMap = hashed_by_fourcc();
static_assert(kHashedFourccMap.collision_free, "two FourCCs share a slot: search another multiplier");
static_assert(sizeof(unsigned int) == 4, "the hash multiplies 32-bit values");

}  // namespace

extern "C" int scmn_fcc2mt(unsigned int fourcc) {
    const FourccEntry& e = kHashedFourccMap.slots[slot_of(fourcc)];
    return e.fourcc == fourcc ? e.media_type : 0;
}
