// SPDX-License-Identifier: Apache-2.0
// One file in, one report out: a raw track configuration or a media file.
#ifndef SVCP_TOOLS_PROBE_FILE_H
#define SVCP_TOOLS_PROBE_FILE_H

#include <cstdint>
#include <string>

#include "probe.h"

namespace probe {

// The FourCC a raw configuration file's extension names (x.WVC1 -> WVC1),
// or 0 when the extension is not a FourCC of the library's table.
uint32_t raw_fourcc_from_extension(const std::string& path);

// forced_fourcc != 0 reads the file as one raw configuration of that FourCC;
// else a file is raw when its extension is a FourCC of the table and its
// content is not media libavformat recognises.  `fd` is a regular, non-empty
// file open for reading; `path` names it in the report.  A playlist, a
// manifest or a script is listed "not checked (playlist: hls)", unread.
FileReport probe_descriptor(int fd, const std::string& path, uint32_t forced_fourcc);

// A warning when the picture size the container states and the one the
// library read from the configuration disagree (beyond the coded size's
// rounding); "" when they agree or either is unknown.
std::string size_disagreement(const StreamReport& s);

// A file judged whole, no stream read: a playlist not followed
// (NotChecked, "playlist: hls"), a crash of libavformat (Error).
FileReport whole_file_verdict(const std::string& path, Verdict verdict, const std::string& why);

}  // namespace probe

#endif
