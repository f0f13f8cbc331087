// SPDX-License-Identifier: Apache-2.0
// The capability check's refusal in words: the rule its log line names, with
// the profile's name, the stream's chroma format and bit depth where the
// profile stands for them.  The line itself stays in the stream's log.
#ifndef SVCP_TOOLS_PROBE_VERDICT_REFUSAL_REASON_H
#define SVCP_TOOLS_PROBE_VERDICT_REFUSAL_REASON_H

#include <string>

#include "probe.h"

namespace probe {

// "H.264 High 4:2:2 (profile 122) is not supported by this chipset"; the
// line as it stands when it is not one of the check's refusals.
std::string refusal_reason(const StreamReport& s);

}  // namespace probe

#endif
