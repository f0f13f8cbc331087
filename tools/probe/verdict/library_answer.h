// SPDX-License-Identifier: Apache-2.0
// One call of the library on a track's configuration, as the media framework
// makes it, with the lines it logs and the verdict in the probe's words.  No
// libavformat: the Python module asks the library through it too.
#ifndef SVCP_TOOLS_PROBE_VERDICT_LIBRARY_ANSWER_H
#define SVCP_TOOLS_PROBE_VERDICT_LIBRARY_ANSWER_H

#include "probe.h"

namespace probe {

// The library's audio and video sets, which the public header does not
// list; tests/probe/verdict/tables_test.cpp holds these copies to the library.
bool is_audio_media_type(int media_type);
bool is_video_media_type(int media_type);

// Calls svid_config_parser or saud_config_parser (by r.audio) on r.track's
// bytes and FourCC, and fills result, the record, log, refusal, channels and
// the verdict.  r.media_type and r.audio are the caller's.
void ask_library(StreamReport& r);

}  // namespace probe

#endif
