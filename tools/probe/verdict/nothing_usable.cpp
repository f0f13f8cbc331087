// SPDX-License-Identifier: Apache-2.0
#include "verdict/nothing_usable.h"

#include "media/names.h"

namespace probe {
namespace {

// What each header check reads before it decides anything.
struct Needed {
    int media_type;
    const char* what;
};
constexpr Needed kNeeded[] = {
    {SVCP_MT_H264, "H.264 sequence or picture parameter set (SPS, PPS)"},
    {SVCP_MT_HEVC, "HEVC sequence or picture parameter set (SPS, PPS)"},
    {SVCP_MT_MPEG4, "MPEG-4 Part 2 video object layer header (VOL) or H.263 picture header"},
    {SVCP_MT_VC1, "whole VC-1 sequence header"},
    {SVCP_MT_WMV3, "whole WMV9 sequence header (STRUCT_C)"},
    {SVCP_MT_VP8, "VP8 key frame header"},
};
constexpr char kH263Needed[] = "H.263 picture header";

}  // namespace

bool is_nothing_usable(int result) { return result > 0; }

std::string nothing_usable_reason(const StreamReport& s) {
    std::string what = "header the " + codec_family(s.media_type) + " check reads";
    for (const Needed& n : kNeeded)
        if (n.media_type == s.media_type) what = n.what;
    if (s.media_type == SVCP_MT_MPEG4 && s.track.codec.compare(0, 4, "h263") == 0) what = kH263Needed;  // h263, h263p
    std::string where = s.track.raw ? "the file" : "the container's configuration";
    if (s.track.from_packets) where += s.track.raw ? "" : " or the stream's first packets";
    return "no " + what + " in " + where + (s.track.bytes.empty() ? " (no bytes to check)" : "");
}

}  // namespace probe
