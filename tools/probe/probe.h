// SPDX-License-Identifier: Apache-2.0
// Records shared by the probe's readers, the library call and the reports.
#ifndef SVCP_TOOLS_PROBE_H
#define SVCP_TOOLS_PROBE_H

#include <cstdint>
#include <string>
#include <vector>

#include "svcp.h"

namespace probe {

// The one vocabulary of verdicts: "playable", "not playable: <reason>",
// "not checked (<codec>)", "error: <the probe's own failure>".  A file that
// cannot be read at all is "unreadable: <problem>" (FileReport).
enum class Verdict { Playable, NotPlayable, NotChecked, Error };

// Who decided that a stream is not playable.
enum class Refuser {
    None,
    CapabilityCheck,  // the library refused it (SVCP_REFUSED and its log line)
    LargestPicture,   // larger than query 101 answers for its FourCC
    HeaderCheck,      // the library's header check rejected the bytes
    DolbyVision,      // Dolby Vision whose base layer alone is no picture a decoder without it shows
};

// Dolby Vision's decoder configuration record (dvcC, dvvC, a Matroska
// BlockAdditionMapping), as libavformat reads it.
struct DolbyVisionFacts {
    bool present = false;
    int profile = 0, level = 0;  // dv_profile, dv_level
    int compatibility = 0;       // dv_bl_signal_compatibility_id: what the base layer alone is
    bool rpu = false, el = false, bl = false;
};

// HDR10 static metadata: the mastering display (SMPTE ST 2086: mdcv,
// SmDm, MasteringMetadata) and the content light level (CTA-861.3: clli,
// CoLL, MaxCLL/MaxFALL), where the container carries them.
struct Hdr10Facts {
    bool mastering = false;
    double primaries[6] = {};  // red x, y; green x, y; blue x, y (CIE 1931)
    double white_point[2] = {};
    double min_luminance = 0, max_luminance = 0;  // cd/m2
    bool light_level = false;
    unsigned max_cll = 0, max_fall = 0;  // cd/m2
};

// What libavformat says of a stream.  Shown, marked as libavformat's, where
// the library filled nothing in (a rejected header); read for the remedy.
struct ContainerFacts {
    bool present = false;           // false for a raw configuration file
    std::string kind;               // "video", "audio", "subtitle", "data", "attachment"
    bool attached_picture = false;  // cover art
    int width = 0, height = 0;
    int profile = -1;          // FFmpeg's profile number, -1 when unknown
    std::string profile_name;  // FFmpeg's profile name, "" when unknown
    int level = -1;
    std::string pix_fmt;      // "yuv420p", ...
    bool field_order_known = false;
    bool interlaced = false;  // a field order other than progressive
    int sample_rate = 0, channels = 0;
    double frame_rate = 0;  // the container's average frame rate; 0 when it gives none
    // What decides playback beside the profile, from the container or the
    // VUI as libavformat reads them.
    int bit_depth = 0;          // luma bits of pix_fmt, 0 when unknown
    std::string chroma_format;  // "4:2:0", "4:2:2", "4:4:4", "4:0:0"; "" when unknown
    int rotation = 0;           // display matrix: degrees clockwise the picture turns for display
    std::string transfer;       // transfer_characteristics ("smpte2084"); "" when unspecified
    std::string primaries;      // colour_primaries ("bt2020"); "" when unspecified
    std::string matrix;         // matrix_coefficients ("bt2020nc"); "" when unspecified
    std::string format;         // the demuxer's name ("mov,mp4,m4a,3gp,3g2,mj2")
    std::string format_name;    // its long name ("QuickTime / MOV")
    int64_t bit_rate = 0;       // bits per second the stream takes, as the container says; 0 when unknown
    // What the container stores beside the configuration that decides
    // playback: the sample entry or codec tag as stored ("encv", "dvh1",
    // "ai12", "DAVC"), "" when it stores none; the protection scheme of an
    // encrypted track ("cenc", "cbcs"), "" when it is not encrypted; the
    // picture size the container states before any codec read the stream
    // (0 when it states none).
    std::string container_tag;
    std::string encryption;
    // The configuration is libavformat's stand-in, not the stream's: an
    // AVC-Intra sample entry (ai12, ai5q, ...) stored without its avcC, for
    // which libavformat writes the parameter sets of the format's standard.
    bool stand_in_configuration = false;
    int stored_width = 0, stored_height = 0;
    DolbyVisionFacts dolby_vision;
    Hdr10Facts hdr10;
    double duration = -1;       // of the whole file, like format: seconds; -1 when the container gives none
};

// The probe's own reading of an AAC AudioSpecificConfig: the channel count the
// channelConfiguration code stands for, and the rates of SBR.
struct AacFacts {
    bool present = false;
    unsigned channel_configuration = 0;
    int channels = -1;         // from the code, or counted in the program_config_element
    unsigned core_rate = 0;    // samplingFrequency of the core (the library's answer)
    unsigned output_rate = 0;  // extensionSamplingFrequency with SBR, else the core rate
    bool sbr = false, ps = false;
    bool implicit = false;  // SBR/PS found by the decoder, not signalled in the config
};

// One track's configuration as a media framework hands it to the library.
struct TrackConfig {
    int index = 0;        // stream index in the file; 0 for a raw file
    bool raw = false;     // the whole file is the configuration
    std::string codec;    // FFmpeg's codec name ("h264", "aac", "mp3", ...)
    uint32_t fourcc = 0;  // first character in the top byte
    std::vector<uint8_t> bytes;
    bool checked = true;        // a codec the library checks; else "not checked"
    bool from_packets = false;  // the bytes were sought in the stream's first packets
    std::string problem;        // why no configuration could be built
    ContainerFacts container;
    AacFacts aac;
};

struct StreamReport {
    TrackConfig track;
    int media_type = 0;
    bool audio = false;
    bool called = false;  // the library was called
    int result = 0;
    android::SVidConfigParserOut video{};
    android::SAudConfigParserOut sound{};
    std::vector<std::string> log;  // logcat brief form: "I/MM_SPEC_CHK: ..."
    std::string refusal;           // text of the capability check's refusal line
    Verdict verdict = Verdict::Error;
    Refuser refused_by = Refuser::None;
    std::string why;                         // the verdict's text after "not playable: " / "error: "
    uint32_t max_width = 0, max_height = 0;  // query 101's largest picture; 0 for audio
    int channels = -1;                       // channel count; -1 when the record gives none
    std::string remedy;                      // ffmpeg command line giving a playable stream, or ""
    std::string dumped_to;                   // where --dump-config wrote the configuration, or ""
};

// A rendition of a ladder (an HLS variant stream or alternative rendition,
// a DASH Representation): what the ladder declares of it and which of the
// files it names were read.  Set by the audit, not by the worker.
// What a rendition's remedy re-encodes, as its media playlist gives it: the
// audit's own, never sent by a worker.
struct RenditionMedia {
    std::string playlist_below;      // the media playlist's path below its audited folder
    std::vector<std::string> files;  // walk paths: the initialisation section (when `init`), then every segment
    bool init = false;
    std::vector<double> durations;  // each segment's EXTINF
    int target_duration = -1;  // EXT-X-TARGETDURATION
    int64_t media_sequence = 0;
    bool vod = false;      // EXT-X-ENDLIST or EXT-X-PLAYLIST-TYPE:VOD
    std::string problem;   // why no re-encode rebuilds it as it is ("" when one can)
};

struct RenditionFacts {
    bool present = false;
    std::string ladder;    // "hls" or "dash"
    std::string playlist;  // the master playlist or manifest, as the walk shows it
    std::string name;      // the variant's URI, "Representation <id>"
    std::string codecs;    // the declared CODECS / @codecs, "" when none
    int width = 0, height = 0;  // the declared RESOLUTION / @width, @height, 0 when none
    long long bandwidth = -1;
    bool live = false;  // a live playlist or dynamic manifest, judged on what it lists now
    // The declared codecs name streams another rendition carries (a variant's
    // audio in an EXT-X-MEDIA group, that group's video in the variant).
    bool audio_elsewhere = false, video_elsewhere = false;
    std::vector<std::string> read;  // the files read: the initialisation segment, the first media segment
    int segments = 0;               // the segments the ladder names for it
    RenditionMedia media;
};

struct FileReport {
    std::string path;
    bool readable = false;
    std::string problem;  // why the file could not be read
    // A file judged as a whole, no stream read: a playlist or a container
    // the probe does not demux (NotChecked), libavformat crashing on it
    // (Error).  Its streams are then empty.
    bool whole = false;
    Verdict whole_verdict = Verdict::NotChecked;
    std::string whole_why;
    std::vector<StreamReport> streams;
    std::string remedy;  // the one ffmpeg command line that mends every stream a re-encode mends, or ""
    // What a reader should know though no verdict rests on it: a picture
    // size the container and the parameter sets disagree on, a file that
    // ends before the media its index names.
    std::vector<std::string> warnings;
    RenditionFacts rendition;  // for a rendition of a ladder
    // What the remedy's output lacks or changes and why ("data stream #2 left
    // out: ...", "#0: H.264 becomes HEVC to keep its HDR ..."); the audit's
    // own, written with the remedy, never sent by a worker.
    std::vector<std::string> remedy_notes;
};

// What the walk met of symbolic links to folders and repeated folders,
// for the summary and the web page.
struct WalkNotes {
    std::vector<std::string> followed;     // "link -> target", symbolic links to folders walked
    std::vector<std::string> loops;        // links to a folder above them, not followed
    std::vector<std::string> repeats;      // links (or bind mounts) to a folder walked already
    std::vector<std::string> given_twice;  // folder arguments walked already
};

}  // namespace probe

#endif
