// SPDX-License-Identifier: Apache-2.0
// The CODECS attribute of an HLS variant and a DASH Representation@codecs:
// a comma-separated list of RFC 6381 codec strings, each read into the
// profile and level it declares, so a ladder's declaration can be held
// against the streams it names.
#ifndef SVCP_TOOLS_PROBE_MEDIA_RFC6381_CODECS_H
#define SVCP_TOOLS_PROBE_MEDIA_RFC6381_CODECS_H

#include <string>
#include <string_view>
#include <vector>

namespace probe {

enum class DeclaredFamily { H264, Hevc, Vp9, Vp8, Mpeg4Visual, Aac, Other };

struct DeclaredCodec {
    std::string text;  // the codec string as declared ("avc1.64001f")
    DeclaredFamily family = DeclaredFamily::Other;
    bool video = false, audio = false;
    bool well_formed = true;  // false: a string of a known sample entry whose fields do not parse
    // H.264 profile_idc, HEVC general_profile_idc, VP9 profile, MPEG-4 Visual
    // profile_and_level_indication, AAC audioObjectType; -1 when not given.
    int profile = -1;
    // H.264 level_idc, HEVC general_level_idc (30 times the level), VP9's
    // level times ten; -1 when not given.
    int level = -1;
    int constraint_flags = -1;  // H.264 constraint_set0..5 flags byte
    bool high_tier = false;     // HEVC general_tier_flag
    int bit_depth = -1;         // VP9
};

// Every entry of the list, in order; an empty entry is skipped.
std::vector<DeclaredCodec> parse_codecs_attribute(std::string_view codecs);

// One entry ("avc1.4d401e", "hvc1.2.4.L120.B0", "vp09.00.41.08", "mp4a.40.2").
DeclaredCodec parse_codec_string(std::string_view text);

// "H.264 Main level 3.0", "HEVC Main 10 level 4.0", "AAC audio object type 2 (AAC LC)":
// what the string declares, in words for a mismatch.
std::string declared_words(const DeclaredCodec& c);

}  // namespace probe

#endif
