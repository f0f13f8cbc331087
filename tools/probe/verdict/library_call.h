// SPDX-License-Identifier: Apache-2.0
// Hands one track's configuration to the library, as the media framework
// does, and turns the answer into a verdict.
#ifndef SVCP_TOOLS_PROBE_VERDICT_LIBRARY_CALL_H
#define SVCP_TOOLS_PROBE_VERDICT_LIBRARY_CALL_H

#include "probe.h"
#include "verdict/library_answer.h"

namespace probe {

StreamReport check_track(TrackConfig track);

}  // namespace probe

#endif
