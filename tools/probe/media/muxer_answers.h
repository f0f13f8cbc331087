// SPDX-License-Identifier: Apache-2.0
// libavformat's answers about its muxers, by value, that a remedy's
// container is chosen by (verdict/remedy_container), each kept once asked.
// A process that has the media module loaded answers them itself; the audit,
// which does not load it, asks the worker pool's process that has (see
// answer_muxers_by), and loads the module only where none is running (the
// remedies --apply runs after the audit).
#ifndef SVCP_TOOLS_PROBE_MEDIA_MUXER_ANSWERS_H
#define SVCP_TOOLS_PROBE_MEDIA_MUXER_ANSWERS_H

#include <functional>
#include <string>

namespace probe {

// The name of the muxer libavformat guesses for a file name ("mp4" for
// "x.mp4"), "" for none.
std::string muxer_of_file(const std::string& file_name);

// The extensions of the muxer of that short name ("mp4,m4a"... as
// libavformat lists them), "" for none or no such muxer.
std::string muxer_extensions(const std::string& short_name);

// Whether the muxer guessed for the file name takes the codec (by FFmpeg's
// codec name): 1 yes, 0 no, -1 it cannot tell, -2 no codec of that name,
// -3 no muxer for the name.
int muxer_takes(const std::string& file_name, const std::string& codec);

// The question kinds, as they travel to a process that answers them.
constexpr char kMuxerOfFile = 'M';
constexpr char kMuxerExtensions = 'E';
constexpr char kMuxerTakes = 'T';

// One question answered with the media module of this process (loaded on
// the first); "" where it cannot be loaded.
std::string answer_muxer_question(char kind, const std::string& a, const std::string& b);

// Who answers while it runs: false when it cannot (the question then goes
// to the module, loaded here); an empty function for none.
using MuxerAsker = std::function<bool(char kind, const std::string& a, const std::string& b, std::string& answer)>;
void answer_muxers_by(MuxerAsker asker);

}  // namespace probe

#endif
