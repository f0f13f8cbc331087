// Opens a media file with libavformat and builds, for every audio and video
// stream, the configuration bytes a media framework hands the library.
#ifndef SVCP_TOOLS_MEDIA_FILE_H
#define SVCP_TOOLS_MEDIA_FILE_H

#include <string>
#include <vector>

#include "probe.h"

namespace probe {

// False, with `problem` set, when the file cannot be opened as media.
bool read_media_tracks(const std::string& path, std::vector<TrackConfig>& tracks, std::string& problem);

}  // namespace probe

#endif
