// SPDX-License-Identifier: Apache-2.0
// libavformat's own words for why a file fails ("moov atom not found"):
// its log is kept from the terminal, and each thread's first error message
// is held for the report of the file that thread is opening; beside them,
// the text of its error codes.
#ifndef SVCP_TOOLS_PROBE_MEDIA_LIBAV_MESSAGES_H
#define SVCP_TOOLS_PROBE_MEDIA_LIBAV_MESSAGES_H

#include <string>

namespace probe {

// Once, before any file is opened.
void hold_media_library_messages();

// The first error message libav* logged on this thread since the last call
// ("" when none), and forgets it.
std::string take_media_library_message();

// libavutil's text of an AVERROR code ("Invalid data found when processing input").
std::string av_error_text(int err);

}  // namespace probe

#endif
