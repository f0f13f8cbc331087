// SPDX-License-Identifier: Apache-2.0
// One block per codec family: its names, its lists, the capability check of
// its remedy candidates and what explains a rejected header, then its row.
#include "media/codec_table.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "media/aac_config_reader.h"
#include "media/names.h"
#include "media/picture_headers.h"
#include "svcp.h"

namespace probe {
namespace {

// One row of a code-to-name table, searched by lookup().
struct Named {
    uint32_t value;
    const char* name;
};

// The table's length comes from its array type, so a row can be added without touching a count. A
// value not listed gives "", which numbered() then shows as the bare number.
template <size_t N>
std::string lookup(const Named (&table)[N], uint32_t value) {
    for (const Named& n : table)
        if (n.value == value) return n.name;
    return "";
}

// "profile 244 (High 4:4:4 Predictive)"
std::string numbered(const char* what, long value, const std::string& name) {
    // Without a name only the number is left: value 244 and an empty name give "profile 244".
    std::string s = std::string(what) + " " + std::to_string(value);
    return name.empty() ? s : s + " (" + name + ")";
}

// The report's media type must belong to a row: codec_row() gives null for others, and it is
// dereferenced here unchecked.
const CodecRow& row_of(const StreamReport& s) { return *codec_row(s.media_type); }

// The capability check of a remedy candidate, as the dispatch asks it once
// a header check has filled the family's context.
template <typename Context>
int ask(int media_type, Context& ctx) {
    // Only ctx is set, the rest of the record staying zero. The context's type is lost in that
    // pointer, so media_type has to be the one that goes with Context; a mismatch would compile
    // all the same. The context is the caller's local and lives just for this call.
    android::SVidConfigParserOut out{};
    out.ctx = &ctx;
    return android::spec_vid_check_spec(media_type, &out);
}

// Depth as the sequence headers code it: 8 gives 0, 10 gives 2. The depth must be at least 8, as a
// smaller one would wrap round in the unsigned byte.
uint8_t minus8(int bit_depth) { return static_cast<uint8_t>(bit_depth - 8); }

// clang-format off

// ---- MPEG-4 Part 2 / H.263

// profile_and_level_indication of the visual object sequence header
// (ISO/IEC 14496-2 Table G.1): its profile part and its level part.
struct Mpeg4ProfileLevel {
    // The whole indication byte, not a profile number: profile and level are coded together, so
    // 0x03 is Simple level 3 and 0xF3 Advanced Simple level 3.
    uint32_t value;
    const char* profile;
    const char* level;
};
constexpr Mpeg4ProfileLevel kMpeg4ProfileLevels[] = {
    {0x01, "Simple", "1"}, {0x02, "Simple", "2"}, {0x03, "Simple", "3"}, {0x04, "Simple", "4a"},
    {0x05, "Simple", "5"}, {0x06, "Simple", "6"}, {0x08, "Simple", "0"},
    {0xF0, "Advanced Simple", "0"}, {0xF1, "Advanced Simple", "1"}, {0xF2, "Advanced Simple", "2"},
    {0xF3, "Advanced Simple", "3"}, {0xF4, "Advanced Simple", "4"}, {0xF5, "Advanced Simple", "5"},
    {0xF7, "Advanced Simple", "3b"},
};

// One search serves both name functions, and level picks the column: 0xF7 gives "Advanced Simple"
// or "3b". An indication outside the table gives "" for both, so a profile is not named without
// its level.
std::string mpeg4_part(uint32_t value, bool level) {
    for (const Mpeg4ProfileLevel& p : kMpeg4ProfileLevels)
        if (p.value == value) return level ? p.level : p.profile;
    return "";
}
std::string mpeg4_profile_name(uint32_t value) { return mpeg4_part(value, false); }
// The unnamed flag is H.264's level 1b; it is taken here because the rows share one signature for
// level names.
std::string mpeg4_level_name(uint32_t value, bool) { return mpeg4_part(value, true); }

// Both arguments are ignored: the family has a single remedy candidate, listed with profile 0 and
// 8 bits, and the fixed context below describes it.
int mpeg4_capability(unsigned, int) {
    _SVD_SMP4VD_CTX ctx{};
    ctx.profile = ctx.level = 0x03;  // Simple Profile, level 3: progressive, no sprites
    return ask(SVCP_MT_MPEG4, ctx);
}

constexpr RefusalLine kMpeg4Refusals[] = {
    {"MPEG4: interlace is not supported", RefusalLine::None, "MPEG-4 Part 2 interlaced coding (interlaced 1 in the VOL)"},
    {"MPEG4: GMC with ", RefusalLine::WarpingPoints, "MPEG-4 Part 2 global motion compensation with # warping points (GMC)"},
};

// A header the check does not read: H.263+'s PLUSPTYPE.
std::string mpeg4_rejected(const StreamReport& s) {
    // Other source formats give "", so this explanation is kept for the one header form it names.
    if (h263_source_format(s.track.bytes) != kH263ExtendedPtype) return "";
    return "H.263+ (extended picture type, PLUSPTYPE)";
}

constexpr int kMpeg4Types[] = {SVCP_MT_MPEG4};
constexpr const char* kMpeg4Fourccs[] = {"mp4v", "MP4V", "XVID", "xvid", "DIVX", "divx", "DX50", "FMP4", "fmp4",
                                         "M4S2", "H263", "h263", "s263", "S263"};
// The FourCCs of the map that name H.263 within the MPEG-4 Part 2 media type.
constexpr const char* kH263Fourccs[] = {"H263", "h263", "s263", "S263"};
// The order matters at the front: stream_codec() with a media type falls back to the first entry,
// so a codec name not listed here is treated as "mpeg4". H.263 has entries of its own because its
// header is taken from the first packet, not from extradata.
constexpr StreamCodec kMpeg4Codecs[] = {
    {"mpeg4", "mp4v", ConfigSource::Extradata, nullptr, NalSyntax::H264, true, {},
     "MPEG-4 Part 2 video object layer header (VOL) or H.263 picture header", LevelKept::NonZero, true, true, true},
    {"h263", "s263", ConfigSource::FirstPacket, nullptr, NalSyntax::H264, true, kH263Fourccs,
     "H.263 picture header", LevelKept::None, false, false},
    {"h263p", "s263", ConfigSource::FirstPacket, nullptr, NalSyntax::H264, true, {},
     "H.263 picture header", LevelKept::NonZero, true, true, true},
};
// The leading 0 stands for no particular profile, since mpeg4_capability() does not look at it;
// the closing 8 is the bit depth.
constexpr RemedyCandidate kMpeg4Remedies[] = {{0, {"mpeg4", "mp4v", "mpeg4 -q:@ 3 -pix_fmt:@ yuv420p", 8}}};

// ---- H.264

constexpr Named kH264Profiles[] = {
    {66, "Baseline"},   {77, "Main"},           {88, "Extended"},     {100, "High"},
    {110, "High 10"},   {122, "High 4:2:2"},    {244, "High 4:4:4 Predictive"},
    {44, "CAVLC 4:4:4 Intra"}, {83, "Scalable Baseline"}, {86, "Scalable High"},
    {118, "Multiview High"},   {128, "Stereo High"},
};
// level_idc of the levels H.264 defines (Table A-1), 1b aside.
constexpr uint32_t kH264Levels[] = {10, 11, 12, 13, 20, 21, 22, 30, 31, 32, 40, 41, 42, 50, 51, 52, 60, 61, 62};

std::string h264_profile_name(uint32_t profile_idc) { return lookup(kH264Profiles, profile_idc); }

// Each entry pairs the start of a refusal message with the way it is worded for the user. The
// first text has to match the library's message, so a change of wording there has to be followed
// here.
constexpr RefusalLine kH264Refusals[] = {
    {"H264: not supported profile=", RefusalLine::Profile, "H.264"},
    {"H264: interlace is not supported", RefusalLine::None, "H.264 interlaced coding (frame_mbs_only_flag 0)"},
};

// level_idc is ten times the level number (Table A-1); 9 is 1b.
std::string h264_level_name(uint32_t level, bool level_1b) {
    // Level 1b comes in two codings: level_idc 9 says it outright, while 11 needs the flag worked
    // out by h264_level_1b(). Without the flag 11 goes on to "1.1".
    if (level == 9 || (level == 11 && level_1b)) return "1b";
    // The list keeps undefined codes from looking like levels: 23 would otherwise print as "2.3".
    if (std::find(std::begin(kH264Levels), std::end(kH264Levels), level) == std::end(kH264Levels)) return "";
    char text[16];
    // For 31 the quotient is 3 and the remainder 1, giving "3.1".
    std::snprintf(text, sizeof text, "%u.%u", level / 10, level % 10);
    return text;
}

// level_idc 11 with constraint_set3_flag means level 1b in Baseline and Main.
bool h264_level_1b(const StreamReport& s) {
    const android::SVidConfigParserOut& v = s.video;
    // The profile is part of the test because the flag does not mean level 1b in the High
    // profiles. The parameter set is examined last, only once level and profile already fit.
    return v.level == 11 && (v.profile == 66 || v.profile == 77) && h264_constraint_set3(s.track.bytes);
}

// Builds the parts of an SPS that describe the candidate: chroma_format_idc 1 is 4:2:0, and
// profile 110 with 10 bits gives both minus8 fields the value 2. frame_mbs_only_flag has to be
// set, as the zero left by the initialiser would declare interlaced coding, which the library
// refuses.
int h264_capability(unsigned profile, int bit_depth) {
    _SVD_H264_CTX ctx{};
    ctx.sps.profile_idc = static_cast<uint8_t>(profile);
    ctx.sps.chroma_format_idc = 1;
    ctx.sps.bit_depth_luma_minus8 = ctx.sps.bit_depth_chroma_minus8 = minus8(bit_depth);
    ctx.sps.frame_mbs_only_flag = 1;
    return ask(SVCP_MT_H264, ctx);
}

std::string h264_rejected(const StreamReport& s) {
    // FFmpeg's profile carries constraint bits above profile_idc.
    int profile_idc = h264_profile_idc(s.track.bytes);
    // The stream's own bytes come first and the container's profile is the fallback. The mask
    // drops FFmpeg's flags: Constrained Baseline is 66 + 512 = 578 there, and 578 & 0xFF is 66
    // again.
    if (profile_idc < 0 && s.track.container.profile >= 0) profile_idc = s.track.container.profile & 0xFF;
    // A profile the row plays cannot be the reason for the refusal, so nothing is claimed about
    // it.
    if (profile_idc < 0 || row_plays(row_of(s), profile_idc)) return "";
    return "H.264 " + numbered("profile", profile_idc, h264_profile_name(static_cast<uint32_t>(profile_idc)));
}

constexpr int kH264Types[] = {SVCP_MT_H264};
constexpr const char* kH264Fourccs[] = {"avc1", "avc3", "AVC1", "H264", "h264", "x264", "X264"};
constexpr StreamCodec kH264Codecs[] = {{"h264", "avc1", ConfigSource::AnnexB, "h264_mp4toannexb", NalSyntax::H264, true,
                                        {}, "H.264 sequence or picture parameter set (SPS, PPS)", LevelKept::Coded,
                                        true}};
// A further name for the type, next to the codec names, and the FourCC it stands for.
constexpr TypeName kH264Names[] = {{"avc", "avc1"}};
// The profile_idc values row_plays() accepts for this family; any other makes h264_rejected() name
// the profile.
constexpr uint32_t kH264Played[] = {66, 77, 100};
// The higher bit depth stands first. Profile 110 is not in kH264Played, so it is h264_capability()
// that puts this candidate to the library.
constexpr RemedyCandidate kH264Remedies[] = {
    {110, {"h264", "avc1", "libx264 -profile:@ high10 -pix_fmt:@ yuv420p10le", 10}},
    {100, {"h264", "avc1", "libx264 -profile:@ high -pix_fmt:@ yuv420p", 8}},
};

// ---- VC-1 and WMV9

constexpr Named kVc1Profiles[] = {{0, "Simple"}, {4, "Main"}, {12, "Advanced"}};
// Used by the VC-1 row and the WMV9 row alike.
std::string vc1_profile_name(uint32_t profile) { return lookup(kVc1Profiles, profile); }

constexpr RefusalLine kVc1Refusals[] = {
    {"VC1: interlace is not supported", RefusalLine::None, "VC-1 interlaced coding (INTERLACE 1)"},
};

constexpr int kVc1Types[] = {SVCP_MT_VC1};
constexpr const char* kVc1Fourccs[] = {"WVC1", "wvc1", "WMVA"};
constexpr StreamCodec kVc1Codecs[] = {{"vc1", "WVC1", ConfigSource::Extradata, nullptr, NalSyntax::H264, true, {},
                                       "whole VC-1 sequence header", LevelKept::None, true}};

constexpr int kWmv3Types[] = {SVCP_MT_WMV3};
constexpr const char* kWmv3Fourccs[] = {"WMV3", "wmv3"};
constexpr StreamCodec kWmv3Codecs[] = {{"wmv3", "WMV3", ConfigSource::RcvHeader, nullptr, NalSyntax::H264, true, {},
                                        "whole WMV9 sequence header (STRUCT_C)", LevelKept::None, true}};
constexpr TypeName kWmv3Names[] = {{"wmv9", "WMV3"}};

// ---- VP8

std::string vp8_profile_name(uint32_t version) { return "version " + std::to_string(version); }

// A zeroed context is enough, and neither argument changes it: the only VP8 candidate is listed
// with profile 0 and 8 bits.
int vp8_capability(unsigned, int) {
    _SVD_VP8_CTX ctx{};
    return ask(SVCP_MT_VP8, ctx);
}

constexpr int kVp8Types[] = {SVCP_MT_VP8};
constexpr const char* kVp8Fourccs[] = {"VP80", "vp08"};
constexpr StreamCodec kVp8Codecs[] = {{"vp8", "VP80", ConfigSource::FirstKeyFrame, nullptr, NalSyntax::H264, true, {},
                                       "VP8 key frame header"}};
constexpr RemedyCandidate kVp8Remedies[] = {{0, {"vp8", "VP80", "libvpx -pix_fmt:@ yuv420p", 8}}};

// ---- HEVC

constexpr Named kHevcProfiles[] = {
    {1, "Main"}, {2, "Main 10"}, {3, "Main Still Picture"}, {4, "Format Range Extensions"},
    {5, "High Throughput"}, {9, "Screen Content Coding"},
};
std::string hevc_profile_name(uint32_t general_profile_idc) { return lookup(kHevcProfiles, general_profile_idc); }

constexpr RefusalLine kHevcRefusals[] = {{"HEVC: not supported profile=", RefusalLine::ProfileWithFormat, "HEVC"}};

// general_level_idc is thirty times the level number (Table A.8).
std::string hevc_level_name(uint32_t level, bool) {
    // A tenth of a level counts 3, so a code that is not a multiple of 3 names no level, and 0
    // means none was given.
    if (level == 0 || level % 3 != 0) return "";
    char text[16];
    // For 93 the quotient is 3 and the remainder 3, which over 3 is 1: "3.1". In the same way 120
    // gives "4.0".
    std::snprintf(text, sizeof text, "%u.%u", level / 30, level % 30 / 3);
    return text;
}

// Describes a progressive 4:2:0 stream of the candidate's profile and depth: profile 2 with 10
// bits sets both minus8 fields to 2.
int hevc_capability(unsigned profile, int bit_depth) {
    _SVD_HEVC_CTX ctx{};
    ctx.general_profile_idc = static_cast<uint8_t>(profile);
    ctx.chroma_format_idc = 1;
    ctx.bit_depth_luma_minus8 = ctx.bit_depth_chroma_minus8 = minus8(bit_depth);
    ctx.general_progressive_source_flag = 1;
    return ask(SVCP_MT_HEVC, ctx);
}

std::string hevc_rejected(const StreamReport& s) {
    // Only the container's profile is consulted here; a negative one means it is unknown, and then
    // no reason is given.
    int profile = s.track.container.profile;
    if (profile < 0 || row_plays(row_of(s), profile)) return "";
    return "HEVC " + numbered("profile", profile, hevc_profile_name(static_cast<uint32_t>(profile)));
}

constexpr int kHevcTypes[] = {SVCP_MT_HEVC};
constexpr const char* kHevcFourccs[] = {"hvc1", "hev1", "HEVC", "H265", "h265", "x265"};
constexpr StreamCodec kHevcCodecs[] = {{"hevc", "hvc1", ConfigSource::AnnexB, "hevc_mp4toannexb", NalSyntax::Hevc, true,
                                        {}, "HEVC sequence or picture parameter set (SPS, PPS)", LevelKept::Coded}};
constexpr TypeName kHevcNames[] = {{"h265", "hvc1"}};
constexpr uint32_t kHevcPlayed[] = {1, 2, 3};
constexpr RemedyCandidate kHevcRemedies[] = {
    {2, {"hevc", "hvc1", "libx265 -profile:@ main10 -pix_fmt:@ yuv420p10le", 10}},
    {1, {"hevc", "hvc1", "libx265 -profile:@ main -pix_fmt:@ yuv420p", 8}},
};

// ---- VP9

// VP9 profiles (VP9 bitstream 7.2): bit depth and chroma subsampling.
constexpr Named kVp9ProfileMeanings[] = {
    {0, "8-bit 4:2:0"}, {1, "8-bit 4:2:2/4:4:0/4:4:4"}, {2, "10/12-bit 4:2:0"}, {3, "10/12-bit 4:2:2/4:4:0/4:4:4"},
};
std::string vp9_profile_name(uint32_t profile) { return "Profile " + std::to_string(profile); }

// The depth matters as much as the profile: two remedy candidates share profile 2 and differ only
// in 12 or 10 bits. VP9's context takes a code for the depth, not the depth less 8 that H.264 and
// HEVC use.
int vp9_capability(unsigned profile, int bit_depth) {
    _SVD_VP9_CTX ctx{};
    ctx.profile = static_cast<uint8_t>(profile);
    ctx.bit_depth = static_cast<uint8_t>((bit_depth - 8) / 2);  // 0: 8, 1: 10, 2: 12 bits
    return ask(SVCP_MT_VP9, ctx);
}

std::string vp9_rejected(const StreamReport& s) {
    // The container is asked first and the frame header only when it knows no profile, the reverse
    // of the order in h264_rejected().
    int profile = s.track.container.profile >= 0 ? s.track.container.profile : vp9_profile(s.track.bytes);
    if (profile < 0 || row_plays(row_of(s), profile)) return "";
    // The meaning is looked up rather than taken from vp9_profile_name(), which would only repeat
    // the number. Profile 3 gives "VP9 profile 3 (10/12-bit 4:2:2/4:4:0/4:4:4)".
    return "VP9 " + numbered("profile", profile, lookup(kVp9ProfileMeanings, static_cast<uint32_t>(profile)));
}

constexpr int kVp9Types[] = {SVCP_MT_VP9};
constexpr const char* kVp9Fourccs[] = {"VP90", "vp09"};
constexpr StreamCodec kVp9Codecs[] = {{"vp9", "VP90", ConfigSource::FirstKeyFrame, nullptr, NalSyntax::H264, true, {},
                                       nullptr, LevelKept::BitDepthCode}};
constexpr uint32_t kVp9Played[] = {0, 1, 2};
// From the deepest to the plainest, with the depth given as the last number of each entry.
constexpr RemedyCandidate kVp9Remedies[] = {
    {2, {"vp9", "VP90", "libvpx-vp9 -profile:@ 2 -pix_fmt:@ yuv420p12le", 12}},
    {2, {"vp9", "VP90", "libvpx-vp9 -profile:@ 2 -pix_fmt:@ yuv420p10le", 10}},
    {0, {"vp9", "VP90", "libvpx-vp9 -pix_fmt:@ yuv420p", 8}},
};

// ---- AAC

constexpr Named kAacObjectTypes[] = {
    {1, "AAC Main"}, {2, "AAC LC"}, {3, "AAC SSR"}, {4, "AAC LTP"}, {5, "HE-AAC (SBR)"},
    {29, "HE-AAC v2 (PS)"},
};
std::string aac_object_type_name(uint32_t audio_object_type) { return lookup(kAacObjectTypes, audio_object_type); }

// The audio readers record the object type or format tag they refused.
std::string aac_rejected(const StreamReport& s) {
    // Any other result, or an object type the row plays, has a cause this function cannot name. An
    // unsupported type 1 gives "audio object type 1 (AAC Main)".
    if (s.result != SVCP_AUD_UNSUPPORTED || row_plays(row_of(s), s.sound.format)) return "";
    return numbered("audio object type", s.sound.format, aac_object_type_name(s.sound.format));
}

// 'AAC ' has a media type of its own.
constexpr int kAacTypes[] = {SVCP_MT_AAC, SVCP_MT_AAC2};
// A FourCC is four characters, so the trailing space in "AAC " is part of the code.
constexpr const char* kAacFourccs[] = {"mp4a", "MP4A", "AAC ", "aac "};
// LATM carries the AudioSpecificConfig inside a StreamMuxConfig: no --type.
constexpr StreamCodec kAacCodecs[] = {
    {"aac", "mp4a", ConfigSource::AudioSpecificConfig},
    {"aac_latm", "mp4a", ConfigSource::LatmMuxConfig, nullptr, NalSyntax::H264, false},
};
// Main, SSR and LTP have names in kAacObjectTypes but are absent here, which is how aac_rejected()
// comes to name them.
constexpr uint32_t kAacPlayed[] = {2, 5, 29};

// ---- WMA

// wFormatTag of WMA v1, v2 and Pro: the tags the library's WMA reader
// accepts, which the public header does not list.
constexpr uint32_t kWmaFormatTags[] = {0x160, 0x161, 0x162};
// Every WMA wFormatTag, FFmpeg's codec of it and its name.
struct WmaFormat {
    uint32_t tag;
    const char* codec;
    const char* name;
};
// The first three tags are taken from kWmaFormatTags, which is also the row's list of played
// formats. Lossless and Voice are here only so that they can be recognised and named.
constexpr WmaFormat kWmaFormats[] = {
    {kWmaFormatTags[0], "wmav1", "WMA v1"}, {kWmaFormatTags[1], "wmav2", "WMA v2"},
    {kWmaFormatTags[2], "wmapro", "WMA Pro"}, {0x163, "wmalossless", "WMA Lossless"}, {0x00A, "wmavoice", "WMA Voice"},
};

std::string wma_format_name(uint32_t format_tag) {
    for (const WmaFormat& w : kWmaFormats)
        if (w.tag == format_tag) return w.name;
    return "";
}

std::string wma_rejected(const StreamReport& s) {
    // Formats in the row's played list give no reason here, even when the result is unsupported.
    if (s.result != SVCP_AUD_UNSUPPORTED || row_plays(row_of(s), s.sound.format)) return "";
    char tag[24];
    // The tag is padded to four digits but may be longer: thirteen characters of text, eight
    // digits at most for 32 bits and the terminator make 22, within the 24 of the buffer.
    std::snprintf(tag, sizeof tag, "format tag 0x%04X", s.sound.format);
    std::string name = wma_format_name(s.sound.format);
    // Tag 0x163 gives "WMA Lossless (format tag 0x0163)"; one without a name, such as 0x1, gives
    // "WMA format tag 0x0001".
    return name.empty() ? std::string("WMA ") + tag : name + " (" + tag + ")";
}

constexpr int kWmaTypes[] = {SVCP_MT_WMA1, SVCP_MT_WMA2, SVCP_MT_WMA3};
constexpr const char* kWmaFourccs[] = {"WMA1", "WMA2", "WMAP", "WMA3"};
// WMA Lossless and WMA Voice belong to the WMA 9 family of WMA Pro, whose
// FourCC they are handed with.
constexpr StreamCodec kWmaCodecs[] = {
    {"wmav1", "WMA1", ConfigSource::WaveFormatEx},       {"wmav2", "WMA2", ConfigSource::WaveFormatEx},
    {"wmapro", "WMAP", ConfigSource::WaveFormatEx},      {"wmalossless", "WMAP", ConfigSource::WaveFormatEx},
    {"wmavoice", "WMAP", ConfigSource::WaveFormatEx},
};
constexpr TypeName kWmaNames[] = {{"wma1", "WMA1"}, {"wma2", "WMA2"}, {"wma3", "WMAP"}};

// ---- RealAudio

constexpr int kRealAudioTypes[] = {SVCP_MT_RA1, SVCP_MT_RA2};
constexpr const char* kRealAudioFourccs[] = {"cook", "COOK", "atrc", "sipr"};
constexpr StreamCodec kRealAudioCodecs[] = {
    {"cook", "cook", ConfigSource::RealAudio},
    {"atrac3", "atrc", ConfigSource::RealAudio},
    {"sipr", "sipr", ConfigSource::RealAudio},
};
constexpr TypeName kRealAudioNames[] = {{"atrac", "atrc"}, {"ra", "cook"}};

// The entries are positional, so an unused member before a used one needs its {} or nullptr, while
// those at the end may be left out. A null function means the family has no such check or name. A
// media type or codec name must stand in one row only, since the searches below return the first
// match.
const CodecRow kCodecRows[] = {
    {"MPEG-4/H.263", MediaKind::Video, kMpeg4Types, kMpeg4Fourccs, kMpeg4Codecs, {}, {}, kMpeg4Remedies, false,
     kMpeg4Refusals, mpeg4_capability, mpeg4_profile_name, mpeg4_level_name, nullptr, nullptr, mpeg4_rejected},
    {"H.264", MediaKind::Video, kH264Types, kH264Fourccs, kH264Codecs, kH264Names, kH264Played, kH264Remedies, true,
     kH264Refusals, h264_capability, h264_profile_name, h264_level_name, nullptr, h264_picture_format, h264_rejected,
     h264_level_1b},
    {"VC-1", MediaKind::Video, kVc1Types, kVc1Fourccs, kVc1Codecs, {}, {}, {}, false,
     kVc1Refusals, nullptr, vc1_profile_name, nullptr, nullptr, nullptr, nullptr},
    {"WMV9", MediaKind::Video, kWmv3Types, kWmv3Fourccs, kWmv3Codecs, kWmv3Names, {}, {}, false,
     {}, nullptr, vc1_profile_name, nullptr, nullptr, nullptr, nullptr},
    {"VP8", MediaKind::Video, kVp8Types, kVp8Fourccs, kVp8Codecs, {}, {}, kVp8Remedies, false,
     {}, vp8_capability, vp8_profile_name, nullptr, nullptr, nullptr, nullptr},
    {"HEVC", MediaKind::Video, kHevcTypes, kHevcFourccs, kHevcCodecs, kHevcNames, kHevcPlayed, kHevcRemedies, true,
     kHevcRefusals, hevc_capability, hevc_profile_name, hevc_level_name, nullptr, hevc_picture_format, hevc_rejected},
    {"VP9", MediaKind::Video, kVp9Types, kVp9Fourccs, kVp9Codecs, {}, kVp9Played, kVp9Remedies, true,
     {}, vp9_capability, vp9_profile_name, nullptr, nullptr, vp9_picture_format, vp9_rejected},
    {"AAC", MediaKind::Audio, kAacTypes, kAacFourccs, kAacCodecs, {}, kAacPlayed, {}, false,
     {}, nullptr, nullptr, nullptr, aac_object_type_name, nullptr, aac_rejected, nullptr, read_audio_specific_config,
     AudioFormatShown::Number, AudioChannelsKept::ChannelConfiguration},
    {"WMA", MediaKind::Audio, kWmaTypes, kWmaFourccs, kWmaCodecs, kWmaNames, kWmaFormatTags, {}, false,
     {}, nullptr, nullptr, nullptr, wma_format_name, nullptr, wma_rejected},
    {"RealAudio", MediaKind::Audio, kRealAudioTypes, kRealAudioFourccs, kRealAudioCodecs, kRealAudioNames, {}, {}, false,
     {}, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, AudioFormatShown::CodecName,
     AudioChannelsKept::None},
};
// clang-format on

}  // namespace

// Goes from FFmpeg's codec name to the tag, the opposite way to wma_format_name(): "wmapro" gives
// 0x162. The 0 for other codecs is no tag of the table, so it can serve as "not WMA".
uint32_t wma_format_tag(const std::string& codec) {
    for (const WmaFormat& w : kWmaFormats)
        if (codec == w.codec) return w.tag;
    return 0;
}

List<CodecRow> codec_rows() { return kCodecRows; }

// True just for the media types of the AAC row, the one row that sets audio_facts. A media type
// without a row gives false.
bool has_aac_facts(int media_type) {
    const CodecRow* row = codec_row(media_type);
    return row && row->audio_facts;
}

bool row_plays(const CodecRow& row, long value) {
    // An empty list means the row sets no limit, not that it plays nothing: each value then
    // passes, as for VC-1 or RealAudio.
    if (row.played.empty()) return true;
    for (uint32_t v : row.played)
        if (static_cast<long>(v) == value) return true;
    return false;
}

// Null when no row has the media type; row_of() relies on this not happening.
const CodecRow* codec_row(int media_type) {
    for (const CodecRow& row : kCodecRows)
        for (int t : row.media_types)
            if (t == media_type) return &row;
    return nullptr;
}

// Finds the family by codec name when no media type is known. The comparison is exact and case
// matters.
const CodecRow* codec_row_of_codec(const std::string& codec) {
    for (const CodecRow& row : kCodecRows)
        for (const StreamCodec& c : row.codecs)
            if (codec == c.name) return &row;
    return nullptr;
}

// Searches all the families and has no fallback: an unlisted codec gives null, unlike the overload
// that takes a media type.
const StreamCodec* stream_codec(const std::string& codec) {
    for (const CodecRow& row : kCodecRows)
        for (const StreamCodec& c : row.codecs)
            if (codec == c.name) return &c;
    return nullptr;
}

// Looks only within the family of the media type, so a codec of another family is not found even
// if it is in the table. Null means that the media type has no row.
const StreamCodec* stream_codec(int media_type, const std::string& codec) {
    const CodecRow* row = codec_row(media_type);
    if (!row) return nullptr;
    for (const StreamCodec& c : row->codecs)
        if (codec == c.name) return &c;
    // An unlisted codec is handled as the family's first entry, so each row's codec list has to be
    // non-empty and open with its default: for the HEVC type an unknown name gives the "hevc"
    // entry.
    return row->codecs.items;
}

}  // namespace probe
