// SPDX-License-Identifier: Apache-2.0
#include "media/codec_table.h"

#include <iterator>

#include "media/names.h"
#include "svcp.h"

namespace probe {
namespace {

// The capability check of a remedy candidate, as the dispatch asks it once
// a header check has filled the family's context.
template <typename Context>
int ask(int media_type, Context& ctx) {
    android::SVidConfigParserOut out{};
    out.ctx = &ctx;
    return android::spec_vid_check_spec(media_type, &out);
}

uint8_t minus8(int bit_depth) { return static_cast<uint8_t>(bit_depth - 8); }

int h264_capability(unsigned profile, int bit_depth) {
    _SVD_H264_CTX ctx{};
    ctx.sps.profile_idc = static_cast<uint8_t>(profile);
    ctx.sps.chroma_format_idc = 1;
    ctx.sps.bit_depth_luma_minus8 = ctx.sps.bit_depth_chroma_minus8 = minus8(bit_depth);
    ctx.sps.frame_mbs_only_flag = 1;
    return ask(SVCP_MT_H264, ctx);
}

int hevc_capability(unsigned profile, int bit_depth) {
    _SVD_HEVC_CTX ctx{};
    ctx.general_profile_idc = static_cast<uint8_t>(profile);
    ctx.chroma_format_idc = 1;
    ctx.bit_depth_luma_minus8 = ctx.bit_depth_chroma_minus8 = minus8(bit_depth);
    ctx.general_progressive_source_flag = 1;
    return ask(SVCP_MT_HEVC, ctx);
}

int vp9_capability(unsigned profile, int bit_depth) {
    _SVD_VP9_CTX ctx{};
    ctx.profile = static_cast<uint8_t>(profile);
    ctx.bit_depth = static_cast<uint8_t>((bit_depth - 8) / 2);  // 0: 8, 1: 10, 2: 12 bits
    return ask(SVCP_MT_VP9, ctx);
}

int vp8_capability(unsigned, int) {
    _SVD_VP8_CTX ctx{};
    return ask(SVCP_MT_VP8, ctx);
}

int mpeg4_capability(unsigned, int) {
    _SVD_SMP4VD_CTX ctx{};
    ctx.profile = ctx.level = 0x03;  // Simple Profile, level 3: progressive, no sprites
    return ask(SVCP_MT_MPEG4, ctx);
}

// clang-format off
constexpr int kMpeg4Types[] = {SVCP_MT_MPEG4};
constexpr const char* kMpeg4Fourccs[] = {"mp4v", "MP4V", "XVID", "xvid", "DIVX", "divx", "DX50", "FMP4", "fmp4",
                                         "M4S2", "H263", "h263", "s263", "S263"};
// The FourCCs of the map that name H.263 within the MPEG-4 Part 2 media type.
constexpr const char* kH263Fourccs[] = {"H263", "h263", "s263", "S263"};
constexpr StreamCodec kMpeg4Codecs[] = {
    {"mpeg4", "mp4v", ConfigSource::Extradata, nullptr, NalSyntax::H264, true, {},
     "MPEG-4 Part 2 video object layer header (VOL) or H.263 picture header", LevelKept::NonZero, true},
    {"h263", "s263", ConfigSource::FirstPacket, nullptr, NalSyntax::H264, true, kH263Fourccs,
     "H.263 picture header", LevelKept::None, false, false},
    {"h263p", "s263", ConfigSource::FirstPacket, nullptr, NalSyntax::H264, true, {},
     "H.263 picture header", LevelKept::NonZero, true},
};
constexpr RemedyCandidate kMpeg4Remedies[] = {{0, {"mpeg4", "mp4v", "mpeg4 -q:@ 3 -pix_fmt:@ yuv420p", 8}}};

constexpr int kH264Types[] = {SVCP_MT_H264};
constexpr const char* kH264Fourccs[] = {"avc1", "avc3", "AVC1", "H264", "h264", "x264", "X264"};
constexpr StreamCodec kH264Codecs[] = {{"h264", "avc1", ConfigSource::AnnexB, "h264_mp4toannexb", NalSyntax::H264, true,
                                        {}, "H.264 sequence or picture parameter set (SPS, PPS)", LevelKept::Coded,
                                        true}};
constexpr TypeName kH264Names[] = {{"avc", "avc1"}};
constexpr uint32_t kH264Played[] = {66, 77, 100};
constexpr RemedyCandidate kH264Remedies[] = {
    {110, {"h264", "avc1", "libx264 -profile:@ high10 -pix_fmt:@ yuv420p10le", 10}},
    {100, {"h264", "avc1", "libx264 -profile:@ high -pix_fmt:@ yuv420p", 8}},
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

constexpr int kVp8Types[] = {SVCP_MT_VP8};
constexpr const char* kVp8Fourccs[] = {"VP80", "vp08"};
constexpr StreamCodec kVp8Codecs[] = {{"vp8", "VP80", ConfigSource::FirstKeyFrame, nullptr, NalSyntax::H264, true, {},
                                       "VP8 key frame header"}};
constexpr RemedyCandidate kVp8Remedies[] = {{0, {"vp8", "VP80", "libvpx -pix_fmt:@ yuv420p", 8}}};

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

constexpr int kVp9Types[] = {SVCP_MT_VP9};
constexpr const char* kVp9Fourccs[] = {"VP90", "vp09"};
constexpr StreamCodec kVp9Codecs[] = {{"vp9", "VP90", ConfigSource::FirstKeyFrame}};
constexpr uint32_t kVp9Played[] = {0, 1, 2};
constexpr RemedyCandidate kVp9Remedies[] = {
    {2, {"vp9", "VP90", "libvpx-vp9 -profile:@ 2 -pix_fmt:@ yuv420p12le", 12}},
    {2, {"vp9", "VP90", "libvpx-vp9 -profile:@ 2 -pix_fmt:@ yuv420p10le", 10}},
    {0, {"vp9", "VP90", "libvpx-vp9 -pix_fmt:@ yuv420p", 8}},
};

// 'AAC ' has a media type of its own.
constexpr int kAacTypes[] = {SVCP_MT_AAC, SVCP_MT_AAC2};
constexpr const char* kAacFourccs[] = {"mp4a", "MP4A", "AAC ", "aac "};
// LATM carries the AudioSpecificConfig inside a StreamMuxConfig: no --type.
constexpr StreamCodec kAacCodecs[] = {
    {"aac", "mp4a", ConfigSource::AudioSpecificConfig},
    {"aac_latm", "mp4a", ConfigSource::LatmMuxConfig, nullptr, NalSyntax::H264, false},
};
constexpr uint32_t kAacPlayed[] = {2, 5, 29};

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

constexpr int kRealAudioTypes[] = {SVCP_MT_RA1, SVCP_MT_RA2};
constexpr const char* kRealAudioFourccs[] = {"cook", "COOK", "atrc", "sipr"};
constexpr StreamCodec kRealAudioCodecs[] = {
    {"cook", "cook", ConfigSource::RealAudio},
    {"atrac3", "atrc", ConfigSource::RealAudio},
    {"sipr", "sipr", ConfigSource::RealAudio},
};
constexpr TypeName kRealAudioNames[] = {{"atrac", "atrc"}, {"ra", "cook"}};

const CodecRow kCodecRows[] = {
    {"MPEG-4/H.263", MediaKind::Video, kMpeg4Types, kMpeg4Fourccs, kMpeg4Codecs, {}, {}, kMpeg4Remedies,
     mpeg4_capability, mpeg4_profile_name, mpeg4_level_name, nullptr, nullptr},
    {"H.264", MediaKind::Video, kH264Types, kH264Fourccs, kH264Codecs, kH264Names, kH264Played, kH264Remedies,
     h264_capability, h264_profile_name, h264_level_name, nullptr, h264_picture_format},
    {"VC-1", MediaKind::Video, kVc1Types, kVc1Fourccs, kVc1Codecs, {}, {}, {},
     nullptr, vc1_profile_name, nullptr, nullptr, nullptr},
    {"WMV9", MediaKind::Video, kWmv3Types, kWmv3Fourccs, kWmv3Codecs, kWmv3Names, {}, {},
     nullptr, vc1_profile_name, nullptr, nullptr, nullptr},
    {"VP8", MediaKind::Video, kVp8Types, kVp8Fourccs, kVp8Codecs, {}, {}, kVp8Remedies,
     vp8_capability, vp8_profile_name, nullptr, nullptr, nullptr},
    {"HEVC", MediaKind::Video, kHevcTypes, kHevcFourccs, kHevcCodecs, kHevcNames, kHevcPlayed, kHevcRemedies,
     hevc_capability, hevc_profile_name, hevc_level_name, nullptr, hevc_picture_format},
    {"VP9", MediaKind::Video, kVp9Types, kVp9Fourccs, kVp9Codecs, {}, kVp9Played, kVp9Remedies,
     vp9_capability, vp9_profile_name, nullptr, nullptr, vp9_picture_format},
    {"AAC", MediaKind::Audio, kAacTypes, kAacFourccs, kAacCodecs, {}, kAacPlayed, {},
     nullptr, nullptr, nullptr, aac_object_type_name, nullptr},
    {"WMA", MediaKind::Audio, kWmaTypes, kWmaFourccs, kWmaCodecs, kWmaNames, kWmaFormatTags, {},
     nullptr, nullptr, nullptr, wma_format_name, nullptr},
    {"RealAudio", MediaKind::Audio, kRealAudioTypes, kRealAudioFourccs, kRealAudioCodecs, kRealAudioNames, {}, {},
     nullptr, nullptr, nullptr, nullptr, nullptr},
};
// clang-format on

}  // namespace

List<CodecRow> codec_rows() { return kCodecRows; }

const CodecRow* codec_row(int media_type) {
    for (const CodecRow& row : kCodecRows)
        for (int t : row.media_types)
            if (t == media_type) return &row;
    return nullptr;
}

const CodecRow* codec_row_of_codec(const std::string& codec) {
    for (const CodecRow& row : kCodecRows)
        for (const StreamCodec& c : row.codecs)
            if (codec == c.name) return &row;
    return nullptr;
}

const StreamCodec* stream_codec(const std::string& codec) {
    for (const CodecRow& row : kCodecRows)
        for (const StreamCodec& c : row.codecs)
            if (codec == c.name) return &c;
    return nullptr;
}

const StreamCodec* stream_codec(int media_type, const std::string& codec) {
    const CodecRow* row = codec_row(media_type);
    if (!row) return nullptr;
    for (const StreamCodec& c : row->codecs)
        if (codec == c.name) return &c;
    return row->codecs.items;
}

}  // namespace probe
