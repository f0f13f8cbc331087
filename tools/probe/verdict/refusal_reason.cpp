// SPDX-License-Identifier: Apache-2.0
#include "verdict/refusal_reason.h"

#include <cstdlib>
#include <cstring>

#include "media/picture_format.h"
#include "media/names.h"

namespace probe {
namespace {

enum class Detail {
    None,
    Profile,            // the line ends in the refused profile number
    ProfileWithFormat,  // the same, with the SPS's chroma format and bit depth, which HEVC's profile names leave open
    WarpingPoints,      // the line's number is the GMC warping point count
};

// The refusal lines of the capability check, by their fixed opening words,
// and what each says in the codec standard's terms.
struct RefusalLine {
    const char* opening;
    Detail detail;
    const char* words;  // Profile: the codec family; else the reason, '#' standing for the number
};
constexpr RefusalLine kRefusalLines[] = {
    {"H264: not supported profile=", Detail::Profile, "H.264"},
    {"HEVC: not supported profile=", Detail::ProfileWithFormat, "HEVC"},
    {"H264: interlace is not supported", Detail::None, "H.264 interlaced coding (frame_mbs_only_flag 0)"},
    {"MPEG4: interlace is not supported", Detail::None, "MPEG-4 Part 2 interlaced coding (interlaced 1 in the VOL)"},
    {"MPEG4: GMC with ", Detail::WarpingPoints, "MPEG-4 Part 2 global motion compensation with # warping points (GMC)"},
    {"VC1: interlace is not supported", Detail::None, "VC-1 interlaced coding (INTERLACE 1)"},
};
constexpr char kNotSupported[] = " is not supported by this chipset";

bool opens_with(const std::string& line, const char* opening) {
    return line.compare(0, std::strlen(opening), opening) == 0;
}

// The first number in the line after its opening words, or -1.
long number_after(const std::string& line, size_t from) {
    size_t at = line.find_first_of("0123456789", from);
    return at == std::string::npos ? -1 : std::strtol(line.c_str() + at, nullptr, 10);
}

// "4:2:2 10-bit" (the luma depth; "10/12-bit" where chroma differs); "" when
// the SPS does not say both depths.
std::string format_words(const PictureFormat& f) {
    if (f.bit_depth == 0 || f.bit_depth_chroma == 0) return "";
    std::string depth = std::to_string(f.bit_depth);
    if (f.chroma_format != chroma_format_name(0) && f.bit_depth_chroma != f.bit_depth)
        depth += "/" + std::to_string(f.bit_depth_chroma);
    return f.chroma_format + " " + depth + "-bit";
}

// "High 4:2:2 (profile 122)"; "Format Range Extensions (profile 4: 4:2:2
// 10-bit)", with the stream's own format where the name does not say it.
std::string profile_words(const StreamReport& s, long profile, bool with_format) {
    std::string name = profile_name(s.media_type, static_cast<uint32_t>(profile));
    std::string format = with_format ? format_words(picture_format("hevc", s.track.bytes)) : "";
    std::string numbered = "profile " + std::to_string(profile) + (format.empty() ? "" : ": " + format);
    return name.empty() ? numbered : name + " (" + numbered + ")";
}

}  // namespace

std::string refusal_reason(const StreamReport& s) {
    const std::string& line = s.refusal;
    for (const RefusalLine& r : kRefusalLines) {
        if (!opens_with(line, r.opening)) continue;
        long n = number_after(line, std::strlen(r.opening));
        switch (r.detail) {
        case Detail::Profile:
        case Detail::ProfileWithFormat:
            if (n < 0) break;
            return std::string(r.words) + " " + profile_words(s, n, r.detail == Detail::ProfileWithFormat) +
                   kNotSupported;
        case Detail::WarpingPoints: {
            if (n < 0) break;
            std::string words = r.words;
            return words.replace(words.find('#'), 1, std::to_string(n)) + kNotSupported;
        }
        case Detail::None: return r.words + std::string(kNotSupported);
        }
    }
    return line;
}

}  // namespace probe
