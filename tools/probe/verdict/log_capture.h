// SPDX-License-Identifier: Apache-2.0
// The library writes its diagnostics through the Android log calls; the
// probe defines them in the executable (in front of liblog.so) and keeps each
// thread's lines, so a verdict can quote the refusal line of its own call.
#ifndef SVCP_TOOLS_PROBE_VERDICT_LOG_CAPTURE_H
#define SVCP_TOOLS_PROBE_VERDICT_LOG_CAPTURE_H

#include <string>
#include <vector>

namespace probe {

struct LoggedLine {
    int priority;
    std::string tag;
    std::string text;
};

// Returns the lines written on this thread since the last call, and forgets them.
std::vector<LoggedLine> take_logged_lines();

std::string brief_form(const LoggedLine& line);

}  // namespace probe

#endif
