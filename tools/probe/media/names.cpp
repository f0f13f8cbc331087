// SPDX-License-Identifier: Apache-2.0
#include "media/names.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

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

struct CodecFourcc {
    const char* codec;  // FFmpeg's codec name, or a --type name
    const char* fourcc;
};

// FFmpeg codec name -> the FourCC a framework uses for it.  The first row of
// a media type also names the codec of a raw configuration of that type.
// clang-format off
constexpr CodecFourcc kCodecFourccs[] = {
    {"h264", "avc1"},  {"hevc", "hvc1"},  {"mpeg4", "mp4v"}, {"h263", "s263"}, {"h263p", "s263"},
    {"vc1", "WVC1"},   {"wmv3", "WMV3"},  {"vp8", "VP80"},   {"vp9", "VP90"},  {"aac", "mp4a"},
    {"aac_latm", "mp4a"}, {"wmav1", "WMA1"}, {"wmav2", "WMA2"}, {"wmapro", "WMAP"}, {"cook", "cook"},
    {"atrac3", "atrc"}, {"sipr", "sipr"}, {"wmalossless", "WMAP"}, {"wmavoice", "WMAP"},
};
// clang-format on

// --type names beside FFmpeg's codec names: the usual short ones.
// clang-format off
constexpr CodecFourcc kTypeAliases[] = {
    {"avc", "avc1"},  {"h265", "hvc1"}, {"wmv9", "WMV3"}, {"wma1", "WMA1"},
    {"wma2", "WMA2"}, {"wma3", "WMAP"}, {"atrac", "atrc"}, {"ra", "cook"},
};
// clang-format on

// Codecs whose stream is not the configuration the library reads: no --type.
// (LATM carries the AudioSpecificConfig inside a StreamMuxConfig.)
constexpr const char* kNoRawType[] = {"aac_latm"};

bool raw_type(const char* codec) {
    for (const char* c : kNoRawType)
        if (std::string(c) == codec) return false;
    return true;
}

// The FourCCs of the table that name H.263 within the MPEG-4 Part 2 media type.
constexpr const char* kH263Fourccs[] = {"H263", "h263", "s263", "S263"};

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
// handed with (kCodecFourccs); the reader accepts only kWmaFormatTags.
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

template <size_t N>
uint32_t find_fourcc(const CodecFourcc (&table)[N], const std::string& key) {
    for (const CodecFourcc& c : table)
        if (key == c.codec) return fourcc_from_text(c.fourcc);
    return 0;
}

}  // namespace

const char* const kTableFourccs[] = {
    "mp4v", "MP4V", "XVID", "xvid", "DIVX", "divx", "DX50", "FMP4", "fmp4", "M4S2", "H263", "h263",
    "s263", "S263", "avc1", "avc3", "AVC1", "H264", "h264", "x264", "X264", "WVC1", "wvc1", "WMVA",
    "WMV3", "wmv3", "VP80", "vp08", "hvc1", "hev1", "HEVC", "H265", "h265", "x265", "VP90", "vp09",
    "mp4a", "MP4A", "AAC ", "aac ", "WMA1", "WMA2", "WMAP", "WMA3", "cook", "COOK", "atrc", "sipr",
};
const int kTableFourccCount = static_cast<int>(sizeof kTableFourccs / sizeof kTableFourccs[0]);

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

uint32_t default_fourcc_for_codec(const std::string& codec) { return find_fourcc(kCodecFourccs, codec); }

uint32_t fourcc_for_type(const std::string& type) {
    std::string name = lower(type);
    if (!raw_type(name.c_str())) return 0;
    uint32_t f = find_fourcc(kCodecFourccs, name);
    return f ? f : find_fourcc(kTypeAliases, name);
}

std::string type_names() {
    std::string s;
    for (const CodecFourcc& c : kCodecFourccs)
        if (raw_type(c.codec)) s += (s.empty() ? "" : ", ") + std::string(c.codec);
    for (const CodecFourcc& c : kTypeAliases) s += ", " + std::string(c.codec);
    return s;
}

std::vector<std::string> checked_codec_names() {
    std::vector<std::string> names;
    for (const CodecFourcc& c : kCodecFourccs) names.push_back(c.codec);
    return names;
}

std::string codec_for_fourcc(uint32_t fourcc) {
    for (const char* h263 : kH263Fourccs)
        if (fourcc_from_text(h263) == fourcc) return "h263";
    for (const CodecFourcc& c : kCodecFourccs)
        if (fourcc_from_text(c.fourcc) == fourcc) return c.codec;
    int media_type = chk_fcc2mt(fourcc);
    if (media_type == 0) return "";
    for (const CodecFourcc& c : kCodecFourccs)
        if (chk_fcc2mt(fourcc_from_text(c.fourcc)) == media_type) return c.codec;
    for (const CodecFourcc& c : kCodecFourccs)  // 'AAC ' has a media type of its own
        if (codec_family(chk_fcc2mt(fourcc_from_text(c.fourcc))) == codec_family(media_type)) return c.codec;
    return "";
}

std::string profile_name(int media_type, uint32_t profile) {
    switch (media_type) {
    case SVCP_MT_H264: return lookup(kH264Profiles, profile);
    case SVCP_MT_HEVC: return lookup(kHevcProfiles, profile);
    case SVCP_MT_MPEG4: return mpeg4_part(profile, false);
    case SVCP_MT_VC1:
    case SVCP_MT_WMV3: return lookup(kVc1Profiles, profile);
    case SVCP_MT_VP8: return "version " + std::to_string(profile);
    case SVCP_MT_VP9: return "Profile " + std::to_string(profile);
    default: return "";
    }
}

std::string level_name(int media_type, uint32_t level, bool level_1b) {
    char text[16];
    switch (media_type) {
    case SVCP_MT_H264:  // level_idc is ten times the level number (Table A-1); 9 is 1b
        if (level == 9 || (level == 11 && level_1b)) return "1b";
        if (std::find(std::begin(kH264Levels), std::end(kH264Levels), level) == std::end(kH264Levels)) return "";
        std::snprintf(text, sizeof text, "%u.%u", level / 10, level % 10);
        return text;
    case SVCP_MT_HEVC:  // general_level_idc is thirty times the level number (Table A.8)
        if (level == 0 || level % 3 != 0) return "";
        std::snprintf(text, sizeof text, "%u.%u", level / 30, level % 30 / 3);
        return text;
    case SVCP_MT_MPEG4: return mpeg4_part(level, true);
    default: return "";
    }
}

std::string vp9_profile_meaning(long profile) {
    return profile < 0 ? "" : lookup(kVp9ProfileMeanings, static_cast<uint32_t>(profile));
}

std::string audio_format_name(int media_type, uint32_t format) {
    switch (media_type) {
    case SVCP_MT_AAC:
    case SVCP_MT_AAC2: return lookup(kAacObjectTypes, format);
    case SVCP_MT_WMA1:
    case SVCP_MT_WMA2:
    case SVCP_MT_WMA3:
        for (const WmaFormat& w : kWmaFormats)
            if (w.tag == format) return w.name;
        return "";
    default: return "";
    }
}

uint32_t wma_format_tag(const std::string& codec) {
    for (const WmaFormat& w : kWmaFormats)
        if (codec == w.codec) return w.tag;
    return 0;
}

std::string codec_family(int media_type) {
    switch (media_type) {
    case SVCP_MT_MPEG4: return "MPEG-4/H.263";
    case SVCP_MT_H264: return "H.264";
    case SVCP_MT_VC1: return "VC-1";
    case SVCP_MT_WMV3: return "WMV9";
    case SVCP_MT_VP8: return "VP8";
    case SVCP_MT_HEVC: return "HEVC";
    case SVCP_MT_VP9: return "VP9";
    case SVCP_MT_AAC:
    case SVCP_MT_AAC2: return "AAC";
    case SVCP_MT_WMA1:
    case SVCP_MT_WMA2:
    case SVCP_MT_WMA3: return "WMA";
    case SVCP_MT_RA1:
    case SVCP_MT_RA2: return "RealAudio";
    default: return "";
    }
}

std::string hdr_of(const std::string& transfer) {
    if (transfer == "smpte2084") return "PQ";
    if (transfer == "arib-std-b67") return "HLG";
    return "";
}

}  // namespace probe
