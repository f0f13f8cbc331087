// SPDX-License-Identifier: Apache-2.0
// The container a remedy writes: one whose muxer takes every codec of the
// mended file, by libavformat's own answer.
#ifndef SVCP_TOOLS_PROBE_VERDICT_REMEDY_CONTAINER_H
#define SVCP_TOOLS_PROBE_VERDICT_REMEDY_CONTAINER_H

#include <string>
#include <vector>

namespace probe {

struct OutputStream {
    std::string codec;    // FFmpeg's codec name; "" or unknown: not asked about
    bool as_held = true;  // the codec the input holds in that stream (copied, or re-encoded to its own codec)
    bool attached_picture = false;
};

// ".mp4" of "dir/a.mp4"; "" for "dir/a" and "dir/.hidden".
std::string extension_of(const std::string& path);

// libavformat's name of the muxer an extension stands for ("mp4" for
// ".mp4", "matroska" for ".mkv"), for writing to a file of no name; "" for none.
std::string muxer_of(const std::string& extension);

// The first extension whose muxer (as libavformat names it) takes every
// stream written: the input's own (".mp4"), that of its demuxer's family
// (Matroska's ".mkv" for a Matroska file named ".webm"), ".mp4", else
// ".mkv".  Where the input's own muxer cannot answer for a codec (MPEG-TS
// answers for none) a stream of the codec the input holds there is taken,
// and so is a copied cover picture.
std::string output_extension(const std::string& path, const std::string& demuxer,
                             const std::vector<OutputStream>& streams);

}  // namespace probe

#endif
