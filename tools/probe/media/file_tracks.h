// SPDX-License-Identifier: Apache-2.0
// The tracks of one file as the worker reads them through libavformat (the
// media module's half of probe_descriptor): a raw configuration, or each
// stream of a media file with the configuration a framework would build.
#ifndef SVCP_TOOLS_PROBE_MEDIA_FILE_TRACKS_H
#define SVCP_TOOLS_PROBE_MEDIA_FILE_TRACKS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "probe.h"

namespace probe {

// The largest real configuration is a few KiB (parameter sets with their
// scaling lists, a Matroska CodecPrivate): one past this is no
// configuration, whatever it holds, and is neither checked nor carried on,
// so no file can make a report of its own size.  A raw file is read no
// further than one byte past it.
constexpr size_t kMaxConfigBytes = size_t{1} << 20;

// The file is media by its content, though its extension is `fourcc`: it
// starts with a container's signature (ID3, RIFF, ftyp, EBML, OggS, ...), or
// libavformat knows it (its probe score is above what an extension alone
// gives: an AVI named .divx, Annex B named .h265), or a real demuxer's weaker
// guess reads it as another codec than the FourCC's (an MP3 named .mp4a).
bool recognised_as_media(int fd, const std::string& path, uint32_t fourcc);

// See MediaModule::file_tracks.
bool file_tracks(int fd, const std::string& path, uint32_t forced_fourcc, FileReport& report,
                 std::vector<TrackConfig>& tracks);

}  // namespace probe

#endif
