// SPDX-License-Identifier: Apache-2.0
// The codecs the probe hands to the library, one row each: the FourCCs the
// library's map gives the family, FFmpeg's codecs of it with where each
// one's configuration comes from (and the filter that turns its parameter
// sets into Annex B), what the chipset plays of it, the re-encodes a remedy
// may aim at, its names and the reader of the facts its bytes say of the
// picture.  Every stage reads this table for what it knows of a codec, so a
// new codec is a row here plus its facts reader; the probe reads the table
// without libavformat, which only the media stage's packet side calls.
#ifndef SVCP_TOOLS_PROBE_MEDIA_CODEC_TABLE_H
#define SVCP_TOOLS_PROBE_MEDIA_CODEC_TABLE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "media/parameter_sets.h"
#include "media/picture_format.h"
#include "probe.h"

namespace probe {

// A constant list of a row: an array's first element and its length.
template <typename T>
struct List {
    const T* items = nullptr;
    size_t count = 0;
    constexpr List() = default;
    template <size_t N>
    constexpr List(const T (&array)[N]) : items(array), count(N) {}
    constexpr const T* begin() const { return items; }
    constexpr const T* end() const { return items + count; }
    constexpr bool empty() const { return count == 0; }
};

// Where a track's configuration comes from.  The last two are where the
// first packets are read when the container lacks it.
enum class ConfigSource {
    Extradata,      // the container's codec configuration as it stands (MPEG-4 Part 2, VC-1)
    AnnexB,         // H.264/HEVC parameter sets in Annex B form
    FirstPacket,    // H.263; MPEG-4 Part 2 without extradata
    FirstKeyFrame,  // VP8, VP9
    WaveFormatEx,   // WMA
    RcvHeader,      // WMV9 simple/main
    RealAudio,
    AudioSpecificConfig,  // AAC
    LatmMuxConfig,        // AAC in LATM: the StreamMuxConfig of the first AudioMuxElement
    AdtsHeader,           // AAC without an AudioSpecificConfig: the first frame's header
    InBandParameterSets,  // H.264/HEVC parameter sets the record lacks
};

// What the library's output record holds of a codec's level.
enum class LevelKept {
    None,          // no level (VC-1, WMV9, VP8, H.263)
    Coded,         // the coded level_idc
    NonZero,       // profile_and_level_indication, 0 where no visual object sequence header gave one
    BitDepthCode,  // VP9: the level field holds the bit depth code, no level
};

// One of FFmpeg's codecs a family takes, as libavformat names it.
struct StreamCodec {
    const char* name;    // FFmpeg's codec name ("h264", "h263p", "wmalossless")
    const char* fourcc;  // the FourCC a framework hands the library with it
    ConfigSource source;
    const char* bsf = nullptr;  // FFmpeg's converter of length-prefixed parameter sets to Annex B
    NalSyntax nal_syntax = NalSyntax::H264;
    bool raw_type = true;  // --type takes it: its stream is the configuration the library reads
    // FourCCs of the family's map that name this codec where a raw
    // configuration comes with one (H263 is h263, not mpeg4).
    List<const char*> named_by = {};
    // What its header check reads before it decides anything, for the
    // reason of a stream that holds none of it; null: "header the <family> check reads".
    const char* header_read = nullptr;
    LevelKept level = LevelKept::None;
    bool reads_interlacing = false;            // the record's interlaced field is read from the stream
    bool record_has_profile = true;            // false: H.263, whose picture's source format stands for it
    bool record_has_data_partitioned = false;  // the VOL's data_partitioned (MPEG-4 Part 2)
};

// A --type name beside FFmpeg's codec names: the usual short one.
struct TypeName {
    const char* name;    // "h265"
    const char* fourcc;  // what it reads the file as
};

// What a re-encode of a not-playable stream aims at.
struct RemedyTarget {
    const char* codec;    // FFmpeg's name of the codec written ("hevc")
    const char* fourcc;   // the FourCC it goes to the library with, for query 101
    const char* options;  // after "-c:N ", '@' standing for N
    int bit_depth;
};

struct RemedyCandidate {
    unsigned profile;  // profile_idc, general_profile_idc, VP9 profile
    RemedyTarget target;
};

enum class MediaKind { Video, Audio };

// How the audio record's format shows: AAC's object type as a number
// ("AAC LC (2)"), WMA's wFormatTag in hex ("WMA v2 (0x161)"), or, where the
// record holds none of its own (RealAudio), the codec's name.
enum class AudioFormatShown { Number, Tag, CodecName };

// What the audio record's channels field holds: a count, AAC's
// channelConfiguration (Table 1.19), or nothing (RealAudio).
enum class AudioChannelsKept { Count, ChannelConfiguration, None };

// A refusal line of the family's capability rule, by its fixed opening
// words, and what it says in the codec standard's terms.
struct RefusalLine {
    enum Detail {
        None,
        Profile,            // the line ends in the refused profile number
        ProfileWithFormat,  // the same, with the SPS's chroma format and bit depth (HEVC's names leave them open)
        WarpingPoints,      // the line's number is the GMC warping point count
    };
    const char* opening;
    Detail detail;
    const char* words;  // Profile: the codec family; else the reason, '#' standing for the number
};

struct CodecRow {
    const char* family;  // "H.264": the name reasons and notes give it
    MediaKind kind;
    List<int> media_types;      // what chk_fcc2mt gives its FourCCs
    List<const char*> fourccs;  // every FourCC of the library's map for it, in the map's order
    List<StreamCodec> codecs;   // the first names the codec of a raw configuration of the family
    List<TypeName> type_names;  // --type names beside FFmpeg's
    // What the header check plays (H.264 profile_idc, HEVC
    // general_profile_idc, VP9 profile, AAC audioObjectType, WMA
    // wFormatTag); empty where it refuses no profile.  The probe's copy,
    // held to the library by tests/probe/verdict/tables_test.cpp.
    List<uint32_t> played;
    List<RemedyCandidate> remedies;  // best first: a higher bit depth before a lower one, 4:2:0 throughout
    // A stream of another family may move to this one where its own loses
    // what this keeps (its HDR, its full picture); the rows' order is the
    // order of preference.
    bool others_move_to;
    List<RefusalLine> refusals;
    // The capability check asked of progressive 4:2:0 at a candidate's
    // profile and depth, in the context record the family's header check fills.
    int (*capability_check)(unsigned profile, int bit_depth) = nullptr;
    std::string (*profile_name)(uint32_t profile) = nullptr;                 // video; "" when unnamed
    std::string (*level_name)(uint32_t level, bool level_1b) = nullptr;      // "" when unnamed
    std::string (*format_name)(uint32_t format) = nullptr;                   // audio: object type, format tag
    PictureFormat (*picture_format)(const std::vector<uint8_t>&) = nullptr;  // its facts reader
    // What made the header check reject a stream when a profile (or H.263+,
    // an object type, a format tag) it does not play explains it, from the
    // bytes the library saw or else from libavformat: "H.264 profile 244
    // (High 4:4:4 Predictive)"; "" when none does.  Null: nothing explains it.
    std::string (*rejected_profile)(const StreamReport&) = nullptr;
    // H.264's level 1b: level_idc 11 with constraint_set3_flag (Baseline, Main).
    bool (*level_1b)(const StreamReport&) = nullptr;
    // Audio: the probe's own reading of the configuration (AAC's
    // AudioSpecificConfig: SBR, PS, the channels of channelConfiguration).
    AacFacts (*audio_facts)(const std::vector<uint8_t>& config, size_t* end_bits) = nullptr;
    AudioFormatShown format_shown = AudioFormatShown::Tag;
    AudioChannelsKept channels_kept = AudioChannelsKept::Count;
};

// The media type's row reads the probe's AAC facts (SBR, PS, channelConfiguration).
bool has_aac_facts(int media_type);

// The row lists the value among what its header check plays, or lists none.
bool row_plays(const CodecRow& row, long value);

// The wFormatTag of a WMA codec (FFmpeg's name: wmav1, ..., wmalossless,
// wmavoice), or 0: what a WaveFormatEx carries where the container gives none.
uint32_t wma_format_tag(const std::string& codec);

// Every row, in the order of the README's FourCC map.
List<CodecRow> codec_rows();

// The row of a media type, of one of FFmpeg's codecs ("h263p"), or of a
// FourCC the library maps; null for none.
const CodecRow* codec_row(int media_type);
const CodecRow* codec_row_of_codec(const std::string& codec);
const StreamCodec* stream_codec(const std::string& codec);
// The codec's entry in the row of the media type it went to the library
// with; the row's first codec where the codec is not in that row; null for
// a media type of no row.
const StreamCodec* stream_codec(int media_type, const std::string& codec);

}  // namespace probe

#endif
