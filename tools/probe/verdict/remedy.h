// SPDX-License-Identifier: Apache-2.0
// The ffmpeg command line that turns a file's not-playable streams into ones
// the chipset plays, for the reasons a re-encode can mend: one command per
// file, re-encoding every such stream and copying the rest.
#ifndef SVCP_TOOLS_PROBE_VERDICT_REMEDY_H
#define SVCP_TOOLS_PROBE_VERDICT_REMEDY_H

#include <string>
#include <vector>

#include "probe.h"

namespace probe {

// The word safe to paste into a POSIX shell: single-quoted.
std::string shell_quote(const std::string& word);

// "" when no stream's reason is one a re-encode mends, or the file is a raw
// configuration (there is no media to re-encode).  `mended`, when given,
// gets the positions in `streams` of those the command re-encodes.
std::string file_remedy(const std::string& path, const std::vector<StreamReport>& streams,
                        std::vector<size_t>* mended = nullptr);

// The remedy of a file of this one stream.
std::string remedy_command(const std::string& path, const StreamReport& s);

}  // namespace probe

#endif
