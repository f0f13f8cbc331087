// SPDX-License-Identifier: Apache-2.0
#include "media/names.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "media/codec_table.h"
#include "svcp.h"

namespace probe {
namespace {

constexpr ResultName kResults[] = {
    {SVCP_OK, "SVCP_OK", "success"},
    {SVCP_VP8_NO_INPUT, "SVCP_VP8_NO_INPUT", "VP8: no data"},
    {SVCP_NO_HEADER, "SVCP_NO_HEADER", "nothing usable in the data"},
    {SVCP_VP9_TOO_SHORT, "SVCP_VP9_TOO_SHORT", "VP9: fewer than 3 bytes"},
    {SVCP_MP4V_UNSUPPORTED, "SVCP_MP4V_UNSUPPORTED", "MPEG-4: header kind the decoder lacks"},
    {SVCP_MP4V_MALFORMED, "SVCP_MP4V_MALFORMED", "MPEG-4: malformed header"},
    {SVCP_SPEC_REFUSED, "SVCP_SPEC_REFUSED", "refused by the capability check"},
    {SVCP_NO_CONTEXT, "SVCP_NO_CONTEXT", "no check context"},
    {SVCP_H264_ERROR, "SVCP_H264_ERROR", "H.264 header check failed"},
    {SVCP_MP4V_ERROR, "SVCP_MP4V_ERROR", "MPEG-4 Part 2 / H.263 header check failed"},
    {SVCP_WMV_ERROR, "SVCP_WMV_ERROR", "VC-1 / WMV9 header check failed"},
    {SVCP_REFUSED, "SVCP_REFUSED", "the chipset's decoder cannot play it"},
    {SVCP_MEDIA_TYPE_UNSUPPORTED, "SVCP_MEDIA_TYPE_UNSUPPORTED", "media type not served"},
    {SVCP_VP8_ERROR, "SVCP_VP8_ERROR", "VP8 header check failed"},
    {SVCP_SIZE_MISMATCH, "SVCP_SIZE_MISMATCH", "answer size does not match"},
    {SVCP_HEVC_ERROR, "SVCP_HEVC_ERROR", "HEVC header check failed"},
    {SVCP_VP9_ERROR, "SVCP_VP9_ERROR", "VP9 header check failed"},
    {SVCP_VP9_UNUSABLE, "SVCP_VP9_UNUSABLE", "VP9: header not usable"},
    {SVCP_AUD_UNSUPPORTED, "SVCP_AUD_UNSUPPORTED", "audio format not supported"},
    {SVCP_AUD_TOO_SHORT, "SVCP_AUD_TOO_SHORT", "audio configuration too short"},
    {SVCP_AUD_NO_DATA, "SVCP_AUD_NO_DATA", "no audio configuration data"},
};

std::string lower(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

struct Named {
    uint32_t value;
    const char* name;
};

// clang-format off
constexpr Named kH264Profiles[] = {
    {66, "Baseline"},   {77, "Main"},           {88, "Extended"},     {100, "High"},
    {110, "High 10"},   {122, "High 4:2:2"},    {244, "High 4:4:4 Predictive"},
    {44, "CAVLC 4:4:4 Intra"}, {83, "Scalable Baseline"}, {86, "Scalable High"},
    {118, "Multiview High"},   {128, "Stereo High"},
};
// clang-format on
// clang-format off
constexpr Named kHevcProfiles[] = {
    {1, "Main"}, {2, "Main 10"}, {3, "Main Still Picture"}, {4, "Format Range Extensions"},
    {5, "High Throughput"}, {9, "Screen Content Coding"},
};
// clang-format on
// profile_and_level_indication of the visual object sequence header
// (ISO/IEC 14496-2 Table G.1): its profile part and its level part.
struct Mpeg4ProfileLevel {
    uint32_t value;
    const char* profile;
    const char* level;
};
// clang-format off
constexpr Mpeg4ProfileLevel kMpeg4ProfileLevels[] = {
    {0x01, "Simple", "1"}, {0x02, "Simple", "2"}, {0x03, "Simple", "3"}, {0x04, "Simple", "4a"},
    {0x05, "Simple", "5"}, {0x06, "Simple", "6"}, {0x08, "Simple", "0"},
    {0xF0, "Advanced Simple", "0"}, {0xF1, "Advanced Simple", "1"}, {0xF2, "Advanced Simple", "2"},
    {0xF3, "Advanced Simple", "3"}, {0xF4, "Advanced Simple", "4"}, {0xF5, "Advanced Simple", "5"},
    {0xF7, "Advanced Simple", "3b"},
};
// clang-format on

std::string mpeg4_part(uint32_t value, bool level) {
    for (const Mpeg4ProfileLevel& p : kMpeg4ProfileLevels)
        if (p.value == value) return level ? p.level : p.profile;
    return "";
}

// VP9 profiles (VP9 bitstream 7.2): bit depth and chroma subsampling.
// clang-format off
constexpr Named kVp9ProfileMeanings[] = {
    {0, "8-bit 4:2:0"}, {1, "8-bit 4:2:2/4:4:0/4:4:4"}, {2, "10/12-bit 4:2:0"}, {3, "10/12-bit 4:2:2/4:4:0/4:4:4"},
};
// clang-format on
constexpr Named kVc1Profiles[] = {{0, "Simple"}, {4, "Main"}, {12, "Advanced"}};
// level_idc of the levels H.264 defines (Table A-1), 1b aside.
constexpr uint32_t kH264Levels[] = {10, 11, 12, 13, 20, 21, 22, 30, 31, 32, 40, 41, 42, 50, 51, 52, 60, 61, 62};
// clang-format off
constexpr Named kAacObjectTypes[] = {
    {1, "AAC Main"}, {2, "AAC LC"}, {3, "AAC SSR"}, {4, "AAC LTP"}, {5, "HE-AAC (SBR)"},
    {29, "HE-AAC v2 (PS)"},
};
// clang-format on
// Every WMA wFormatTag, FFmpeg's codec of it and its name.  WMA Lossless and
// WMA Voice belong to the WMA 9 family of WMA Pro, whose FourCC they are
// handed with (the codec table); the reader accepts only kWmaFormatTags.
struct WmaFormat {
    uint32_t tag;
    const char* codec;
    const char* name;
};
// clang-format off
constexpr WmaFormat kWmaFormats[] = {
    {kWmaFormatTags[0], "wmav1", "WMA v1"}, {kWmaFormatTags[1], "wmav2", "WMA v2"},
    {kWmaFormatTags[2], "wmapro", "WMA Pro"}, {0x163, "wmalossless", "WMA Lossless"}, {0x00A, "wmavoice", "WMA Voice"},
};
// clang-format on

template <size_t N>
std::string lookup(const Named (&table)[N], uint32_t value) {
    for (const Named& n : table)
        if (n.value == value) return n.name;
    return "";
}

}  // namespace

const ResultName* find_result(int code) {
    for (const ResultName& r : kResults)
        if (r.code == code) return &r;
    return nullptr;
}

std::string result_name(int code) {
    const ResultName* r = find_result(code);
    return r ? r->name : std::to_string(code);
}

uint32_t fourcc_from_text(const std::string& text) {
    if (text.size() != 4) return 0;
    uint32_t v = 0;
    for (char c : text) v = v << 8 | static_cast<unsigned char>(c);
    return v;
}

std::string fourcc_text(uint32_t fourcc) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = static_cast<char>((fourcc >> shift) & 0xFF);
        s += (c >= 0x20 && c < 0x7F) ? c : '.';
    }
    return s;
}

std::string fourcc_shown(uint32_t fourcc) {
    std::string text = fourcc_text(fourcc);
    return text.find(' ') == std::string::npos ? text : "'" + text + "'";
}

uint32_t default_fourcc_for_codec(const std::string& codec) {
    const StreamCodec* c = stream_codec(codec);
    return c ? fourcc_from_text(c->fourcc) : 0;
}

uint32_t fourcc_for_type(const std::string& type) {
    std::string name = lower(type);
    const StreamCodec* c = stream_codec(name);
    if (c) return c->raw_type ? fourcc_from_text(c->fourcc) : 0;
    for (const CodecRow& row : codec_rows())
        for (const TypeName& alias : row.type_names)
            if (name == alias.name) return fourcc_from_text(alias.fourcc);
    return 0;
}

std::string type_names() {
    std::string s;
    for (const CodecRow& row : codec_rows())
        for (const StreamCodec& c : row.codecs)
            if (c.raw_type) s += (s.empty() ? "" : ", ") + std::string(c.name);
    for (const CodecRow& row : codec_rows())
        for (const TypeName& alias : row.type_names) s += ", " + std::string(alias.name);
    return s;
}

std::vector<std::string> checked_codec_names() {
    std::vector<std::string> names;
    for (const CodecRow& row : codec_rows())
        for (const StreamCodec& c : row.codecs) names.push_back(c.name);
    return names;
}

std::vector<std::string> table_fourccs() {
    std::vector<std::string> fourccs;
    for (const CodecRow& row : codec_rows()) fourccs.insert(fourccs.end(), row.fourccs.begin(), row.fourccs.end());
    return fourccs;
}

std::string codec_for_fourcc(uint32_t fourcc) {
    for (const CodecRow& row : codec_rows())
        for (const StreamCodec& c : row.codecs)
            for (const char* named : c.named_by)
                if (fourcc_from_text(named) == fourcc) return c.name;
    for (const CodecRow& row : codec_rows())
        for (const StreamCodec& c : row.codecs)
            if (fourcc_from_text(c.fourcc) == fourcc) return c.name;
    // Another FourCC of the family: the first codec of its media type, else
    // the family's first ('AAC ' has a media type of its own).
    int media_type = chk_fcc2mt(fourcc);
    const CodecRow* row = codec_row(media_type);
    if (!row) return "";
    for (const StreamCodec& c : row->codecs)
        if (chk_fcc2mt(fourcc_from_text(c.fourcc)) == media_type) return c.name;
    return row->codecs.items[0].name;
}

std::string h264_profile_name(uint32_t profile_idc) { return lookup(kH264Profiles, profile_idc); }

// level_idc is ten times the level number (Table A-1); 9 is 1b.
std::string h264_level_name(uint32_t level, bool level_1b) {
    if (level == 9 || (level == 11 && level_1b)) return "1b";
    if (std::find(std::begin(kH264Levels), std::end(kH264Levels), level) == std::end(kH264Levels)) return "";
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u", level / 10, level % 10);
    return text;
}

std::string hevc_profile_name(uint32_t general_profile_idc) { return lookup(kHevcProfiles, general_profile_idc); }

// general_level_idc is thirty times the level number (Table A.8).
std::string hevc_level_name(uint32_t level, bool) {
    if (level == 0 || level % 3 != 0) return "";
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u", level / 30, level % 30 / 3);
    return text;
}

std::string mpeg4_profile_name(uint32_t value) { return mpeg4_part(value, false); }
std::string mpeg4_level_name(uint32_t value, bool) { return mpeg4_part(value, true); }
std::string vc1_profile_name(uint32_t profile) { return lookup(kVc1Profiles, profile); }
std::string vp8_profile_name(uint32_t version) { return "version " + std::to_string(version); }
std::string vp9_profile_name(uint32_t profile) { return "Profile " + std::to_string(profile); }
std::string aac_object_type_name(uint32_t audio_object_type) { return lookup(kAacObjectTypes, audio_object_type); }

std::string wma_format_name(uint32_t format_tag) {
    for (const WmaFormat& w : kWmaFormats)
        if (w.tag == format_tag) return w.name;
    return "";
}

std::string profile_name(int media_type, uint32_t profile) {
    const CodecRow* row = codec_row(media_type);
    return row && row->profile_name ? row->profile_name(profile) : "";
}

std::string level_name(int media_type, uint32_t level, bool level_1b) {
    const CodecRow* row = codec_row(media_type);
    return row && row->level_name ? row->level_name(level, level_1b) : "";
}

std::string vp9_profile_meaning(long profile) {
    return profile < 0 ? "" : lookup(kVp9ProfileMeanings, static_cast<uint32_t>(profile));
}

std::string audio_format_name(int media_type, uint32_t format) {
    const CodecRow* row = codec_row(media_type);
    return row && row->format_name ? row->format_name(format) : "";
}

uint32_t wma_format_tag(const std::string& codec) {
    for (const WmaFormat& w : kWmaFormats)
        if (codec == w.codec) return w.tag;
    return 0;
}

std::string codec_family(int media_type) {
    const CodecRow* row = codec_row(media_type);
    return row ? row->family : "";
}

std::string hdr_of(const std::string& transfer) {
    if (transfer == "smpte2084") return "PQ";
    if (transfer == "arib-std-b67") return "HLG";
    return "";
}

}  // namespace probe
