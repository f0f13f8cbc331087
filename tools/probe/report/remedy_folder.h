// SPDX-License-Identifier: Apache-2.0
// Where a pasted remedy writes: a folder the user names, outside every
// audited folder, so the folder's author can plant no name there; each
// output under a name free on the disk when the remedy is shown, and one
// command line that reads the input's exact bytes whatever its name holds.
#ifndef SVCP_TOOLS_PROBE_REPORT_REMEDY_FOLDER_H
#define SVCP_TOOLS_PROBE_REPORT_REMEDY_FOLDER_H

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "probe.h"
#include "verdict/remedy_target.h"

namespace probe {

constexpr char kDefaultRemedyFolder[] = "svcp-remedies";

struct RemedyFolder {
    std::string dir;  // as the user named it; "" when remedies are not shown
    CodecChange codec_change = CodecChange::Any;  // --remedy-codec
    // Paths below `dir` named by this run's remedies, by their hash (true: a
    // folder), so two files never get the same output: a path per file to
    // mend would grow with the audit.  Two paths of one hash only cost the
    // second a "~N"; a folder is still looked at on the disk.
    std::unordered_map<uint64_t, bool> handed_out;
};

// "" when `dir` may take remedies.  Else why not: it lies inside one of
// the `audited` folders (by device and inode, so through any link or bind
// mount), or the way to it looks a name up inside one, where the folder's
// author could put a link that leads it anywhere.  `dir` need not exist.
std::string remedy_folder_problem(const std::string& dir, const std::vector<std::string>& audited);

// The segments of the output's path below the remedies' folder: `below`
// (the file's path below its audited folder) mirrored segment by segment,
// each made safe for a file name, ".playable" and `extension` in place of
// the last one's extension, and "~N" before them for the N-th try of a
// name (n > 1).
std::string mirrored_folder(const std::string& segment, int n);
std::string mirrored_file(const std::string& name, const std::string& extension, int n);
std::vector<std::string> below_segments(const std::string& below);

// The file's remedy (FileReport::remedy, and each mended stream's):
// "mkdir -p -- DIR/... && ffmpeg -n ... file:DIR/.../name.playable.ext",
// its output at the first name that nothing holds on the disk (a file, a
// folder, a link, dangling or not) and that no earlier remedy took, each
// word quoted once (shell_word); its notes in file.remedy_notes.  None when
// the folder is "" or no re-encode mends the file.
// A rendition of a ladder (file.rendition) gets one remedy for the whole
// rendition (verdict/rendition_remedy.h), its output a new folder mirroring
// the media playlist's path: "mkdir -p -- DIR/... && mkdir -- DIR/.../v2.playable
// && cat -- SEGMENTS... | ffmpeg ..."; where none rebuilds it, a warning says why.
void place_remedy(FileReport& file, const std::string& below, RemedyFolder& folder);

// The new rendition's folder for the media playlist `playlist` ("v2.m3u8"
// -> "v2.playable", "v2.playable~2" for n = 2).
std::string mirrored_rendition_folder(const std::string& playlist, int n);

// A name of the source's made safe for the new rendition's folder, with room
// for the segment numbers and extensions its names add.
std::string rendition_file_name(const std::string& name);

}  // namespace probe

#endif
