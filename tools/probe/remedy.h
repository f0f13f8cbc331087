// SPDX-License-Identifier: Apache-2.0
// The ffmpeg command line that turns a not-playable stream into one the
// chipset plays, for the reasons a re-encode can mend.
#ifndef SVCP_TOOLS_REMEDY_H
#define SVCP_TOOLS_REMEDY_H

#include <string>

#include "probe.h"

namespace probe {

// The word safe to paste into a POSIX shell: single-quoted.
std::string shell_quote(const std::string& word);

// "" when the reason is not one a re-encode mends, or the file is a raw
// configuration (there is no media to re-encode).
std::string remedy_command(const std::string& path, const StreamReport& s);

}  // namespace probe

#endif
