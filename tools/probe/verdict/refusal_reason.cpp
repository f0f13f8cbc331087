// SPDX-License-Identifier: Apache-2.0
#include "verdict/refusal_reason.h"

#include <cstdlib>
#include <cstring>

#include "media/codec_table.h"
#include "media/names.h"
#include "media/picture_format.h"

namespace probe {
namespace {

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
    const CodecRow* row = codec_row(s.media_type);
    bool readable = with_format && row && row->picture_format;
    std::string format = readable ? format_words(row->picture_format(s.track.bytes)) : "";
    std::string numbered = "profile " + std::to_string(profile) + (format.empty() ? "" : ": " + format);
    return name.empty() ? numbered : name + " (" + numbered + ")";
}

}  // namespace

std::string refusal_reason(const StreamReport& s) {
    const std::string& line = s.refusal;
    for (const CodecRow& row : codec_rows())
        for (const RefusalLine& r : row.refusals) {
            if (!opens_with(line, r.opening)) continue;
            long n = number_after(line, std::strlen(r.opening));
            switch (r.detail) {
            case RefusalLine::Profile:
            case RefusalLine::ProfileWithFormat:
                if (n < 0) break;
                return std::string(r.words) + " " + profile_words(s, n, r.detail == RefusalLine::ProfileWithFormat) +
                       kNotSupported;
            case RefusalLine::WarpingPoints: {
                if (n < 0) break;
                std::string words = r.words;
                return words.replace(words.find('#'), 1, std::to_string(n)) + kNotSupported;
            }
            case RefusalLine::None: return r.words + std::string(kNotSupported);
            }
        }
    return line;
}

}  // namespace probe
