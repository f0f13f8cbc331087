// SPDX-License-Identifier: Apache-2.0
// The media stage (media/): a file opened through libavformat, each track's configuration bytes built and read.
// Opens a media file with libavformat and builds, for every stream of a codec
// the library checks, the configuration bytes a media framework hands it;
// every other stream (cover art, MP3, subtitles, ...) comes back not checked.
#ifndef SVCP_TOOLS_PROBE_MEDIA_MEDIA_FILE_H
#define SVCP_TOOLS_PROBE_MEDIA_MEDIA_FILE_H

#include <string>
#include <vector>

#include "probe.h"

struct AVStream;

namespace probe {

struct MediaInput;  // media/descriptor_input.h

// The warning of a file whose streams have configurations but no samples
// (an initialization segment alone): no remedy can re-encode it.
constexpr char kNoSamples[] =
    "the file holds no media samples (an initialization segment alone): nothing to play or re-encode";
// Inline: the audit asks it of a report without loading the media module.
inline bool holds_no_samples(const FileReport& report) {
    for (const std::string& w : report.warnings)
        if (w == kNoSamples) return true;
    return false;
}

// False, with `problem` set, when the file cannot be opened as media or only a
// catch-all demuxer opened it and no stream is one the library checks.
// `warnings`, when given, gets what the file says of itself that a reader
// should know (a file that ends before the media its index names, one that
// holds no samples at all: kNoSamples).
bool read_media_tracks(const MediaInput& in, std::vector<TrackConfig>& tracks, std::string& problem,
                       std::vector<std::string>* warnings = nullptr);

// What libavformat says of one of the streams it opened.
ContainerFacts stream_facts(const AVStream* st);

// A demuxer that takes almost anything (text as art, a lone image): what it
// alone recognises is no media.
bool is_catch_all_demuxer(const char* name);

}  // namespace probe

#endif
