// SPDX-License-Identifier: Apache-2.0
// The libavformat demuxers an audit hands a file to: containers and
// elementary streams of media, each of which reads the one file it is given.
// Playlists, manifests and scripts name other resources and are never
// demuxed.
#ifndef SVCP_TOOLS_PROBE_MEDIA_DEMUXER_ALLOWLIST_H
#define SVCP_TOOLS_PROBE_MEDIA_DEMUXER_ALLOWLIST_H

#include <string>

namespace probe {

// "" when the demuxer may read the file; else why it is not demuxed, the
// words of the verdict "not checked (...)": "playlist: hls" for a demuxer
// that follows what the file names, "container: mxf" for any other.
std::string not_demuxed_reason(const char* demuxer_name);

}  // namespace probe

#endif
