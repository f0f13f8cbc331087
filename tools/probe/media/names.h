// SPDX-License-Identifier: Apache-2.0
// Names the probe shows: result codes, FourCCs, and what the codec table's
// rows name (codecs and their FourCCs, profiles and levels in each codec's
// own numbering, families).
#ifndef SVCP_TOOLS_PROBE_MEDIA_NAMES_H
#define SVCP_TOOLS_PROBE_MEDIA_NAMES_H

#include <cstdint>
#include <string>
#include <vector>

namespace probe {

struct ResultName {
    int code;
    const char* name;
    const char* meaning;
};

// Null for a code the library does not define.
const ResultName* find_result(int code);
// "SVCP_REFUSED", or the number for an unknown code.
std::string result_name(int code);

// 'avc1' packed with the first character in the top byte.
uint32_t fourcc_from_text(const std::string& text);  // 0 unless exactly four characters
std::string fourcc_text(uint32_t fourcc);            // unprintable bytes as '.'
std::string fourcc_shown(uint32_t fourcc);           // quoted when it holds a space: 'AAC '

// The FourCC the probe hands the library for a codec (FFmpeg's codec name),
// or 0 when the library's table has none for it.
uint32_t default_fourcc_for_codec(const std::string& codec);
// FFmpeg's name for the codec of a FourCC of the table ("h264" for x264,
// "h263" for s263, "wmav2" for WMA2), "" for one outside it.
std::string codec_for_fourcc(uint32_t fourcc);
// The FourCC of a --type name, FFmpeg's codec names or a short one
// ("hevc", "wmav2", "atrac3", "h265"), in any case; or 0.
uint32_t fourcc_for_type(const std::string& type);
std::string type_names();  // for the usage text
// FFmpeg's names of every codec the probe hands to the library.
std::vector<std::string> checked_codec_names();

// Every FourCC of the library's map, in the order of the README's map (held
// to the map by tests/probe/verdict/tables_test.cpp).
std::vector<std::string> table_fourccs();

std::string profile_name(int media_type, uint32_t profile);  // "" when unnamed
// level_1b: level_idc 11 with constraint_set3_flag in Baseline or Main.
std::string level_name(int media_type, uint32_t level, bool level_1b = false);  // "" when unnamed
std::string audio_format_name(int media_type, uint32_t format);
std::string codec_family(int media_type);  // "H.264", "AAC", ...

// HDR by libavformat's name of the transfer characteristics (H.273): "PQ",
// "HLG", or "".
std::string hdr_of(const std::string& transfer);

}  // namespace probe

#endif
