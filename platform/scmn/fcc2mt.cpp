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

constexpr size_t kFourccCount = sizeof kFourccMap / sizeof kFourccMap[0];

struct SortedFourccMap {
    FourccEntry entries[kFourccCount];
};

// The table above reads by codec; the lookup wants it by FourCC.
constexpr SortedFourccMap sorted_by_fourcc() {
    SortedFourccMap m{};
    for (size_t i = 0; i < kFourccCount; ++i) {
        size_t j = i;
        for (; j > 0 && m.entries[j - 1].fourcc > kFourccMap[i].fourcc; --j) m.entries[j] = m.entries[j - 1];
        m.entries[j] = kFourccMap[i];
    }
    return m;
}

constexpr SortedFourccMap kSortedFourccMap = sorted_by_fourcc();

}  // namespace

extern "C" int scmn_fcc2mt(unsigned int fourcc) {
    size_t lo = 0, hi = kFourccCount;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        const FourccEntry& e = kSortedFourccMap.entries[mid];
        if (e.fourcc == fourcc) return e.media_type;
        if (e.fourcc < fourcc)
            lo = mid + 1;
        else
            hi = mid;
    }
    return 0;
}
