// SPDX-License-Identifier: Apache-2.0
// The ffmpeg command line that turns a file's not-playable streams into ones
// the chipset plays, for the reasons a re-encode can mend: one command per
// file, re-encoding every such stream and copying the rest.
#ifndef SVCP_TOOLS_PROBE_VERDICT_REMEDY_H
#define SVCP_TOOLS_PROBE_VERDICT_REMEDY_H

#include <string>
#include <vector>

#include "probe.h"
#include "verdict/remedy_target.h"

namespace probe {

// What a file's remedy does, as ffmpeg's words: every stream whose reason a
// re-encode mends re-encoded, the rest copied.  Where it is written is the
// caller's choice (report/remedy_folder.h, apply/).
struct RemedyPlan {
    std::vector<std::string> input_options;   // before "-i" ("-autorotate", "0")
    std::vector<std::string> output_options;  // after the input: "-map", "0", "-c", "copy", the re-encodes
    std::string extension;                    // the output's (".mp4"): a container that takes what is written
    std::vector<size_t> mended;               // positions in the streams of those re-encoded
    std::vector<int> mended_outputs;          // and the output stream each becomes
    std::vector<std::string> notes;           // what the output lacks and why ("data stream #2 ... left out")
};

// False when no stream's reason is one a re-encode mends, or the file is a
// raw configuration (there is no media to re-encode).  `path` names the
// input, for its extension.
// `change` says whether a stream may go to another codec family where that
// keeps its HDR or its full picture (remedy_target.h).
bool plan_remedy(const std::string& path, const std::vector<StreamReport>& streams, CodecChange change,
                 RemedyPlan& plan);

// The command's words: "ffmpeg", "-n", the input options, "-i",
// "file:INPUT", the output options, "file:OUTPUT".  The file: protocol keeps
// a name that starts with '-' or holds ':' from reading as an option or
// another protocol.
std::vector<std::string> ffmpeg_words(const RemedyPlan& plan, const std::string& input, const std::string& output);

}  // namespace probe

#endif
