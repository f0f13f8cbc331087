// SPDX-License-Identifier: Apache-2.0
// Hands one track's configuration to the library, as the media framework
// does, and turns the answer into a verdict.
#ifndef SVCP_TOOLS_PROBE_VERDICT_LIBRARY_CALL_H
#define SVCP_TOOLS_PROBE_VERDICT_LIBRARY_CALL_H

#include "probe.h"

namespace probe {

// The library's audio and video sets, which the public header does not
// list; tests/probe/verdict/tables_test.cpp holds these copies to the library.
bool is_audio_media_type(int media_type);
bool is_video_media_type(int media_type);

StreamReport check_track(TrackConfig track);

}  // namespace probe

#endif
