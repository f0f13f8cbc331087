// SPDX-License-Identifier: Apache-2.0
// The FourCCs the driver calls the entry points with.
#ifndef SVCP_DIFFERENTIAL_FOURCCS_H
#define SVCP_DIFFERENTIAL_FOURCCS_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace differential {

constexpr uint32_t kCallerFlag = 0x80000000u;

constexpr uint32_t fcc(const char (&s)[5]) {
    return uint32_t{static_cast<uint8_t>(s[0])} << 24 | uint32_t{static_cast<uint8_t>(s[1])} << 16 |
           uint32_t{static_cast<uint8_t>(s[2])} << 8 | uint32_t{static_cast<uint8_t>(s[3])};
}

// One per video media type (102, 104, 107, 118, 119, 120, 121).
constexpr uint32_t kVideoFourccs[] = {fcc("mp4v"), fcc("avc1"), fcc("WVC1"), fcc("WMV3"),
                                      fcc("VP80"), fcc("hvc1"), fcc("VP90")};
// One per audio media type (306, 320, 312, 313, 316, 331, 332).
constexpr uint32_t kAudioFourccs[] = {fcc("mp4a"), fcc("AAC "), fcc("WMA1"), fcc("WMA2"),
                                      fcc("WMAP"), fcc("cook"), fcc("atrc")};
// Every FourCC the platform's map knows today, and some it must pass over.
constexpr uint32_t kAllFourccs[] = {
    fcc("mp4v"), fcc("MP4V"), fcc("XVID"), fcc("xvid"), fcc("DIVX"), fcc("divx"), fcc("DX50"), fcc("FMP4"), fcc("fmp4"),
    fcc("M4S2"), fcc("H263"), fcc("h263"), fcc("s263"), fcc("S263"), fcc("avc1"), fcc("avc3"), fcc("AVC1"), fcc("H264"),
    fcc("h264"), fcc("x264"), fcc("X264"), fcc("WVC1"), fcc("wvc1"), fcc("WMVA"), fcc("WMV3"), fcc("wmv3"), fcc("VP80"),
    fcc("vp08"), fcc("hvc1"), fcc("hev1"), fcc("HEVC"), fcc("H265"), fcc("h265"), fcc("x265"), fcc("VP90"), fcc("vp09"),
    fcc("mp4a"), fcc("MP4A"), fcc("AAC "), fcc("aac "), fcc("WMA1"), fcc("WMA2"), fcc("WMAP"), fcc("WMA3"), fcc("cook"),
    fcc("COOK"), fcc("atrc"), fcc("sipr"), fcc("MJPG"), fcc("1cva"), fcc("avc2"), fcc("WMV2"), fcc("VP70"), fcc("av01"),
    fcc("    "), 0u,          1u,          0x7FFFFFFFu, 0xFFFFFFFFu,
};

// "avc1", "avc1|flag", or the hex value where the FourCC is not printable.
std::string fourcc_name(uint32_t fourcc);

}  // namespace differential

#endif
