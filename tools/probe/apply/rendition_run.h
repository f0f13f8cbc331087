// SPDX-License-Identifier: Apache-2.0
// What --apply adds for a rendition of a ladder: its segments fed to ffmpeg
// in playlist order, each opened as the audit opens a file, and the new
// rendition ffmpeg wrote checked against the source before it is probed.
#ifndef SVCP_TOOLS_PROBE_APPLY_RENDITION_RUN_H
#define SVCP_TOOLS_PROBE_APPLY_RENDITION_RUN_H

#include <sys/types.h>

#include <string>
#include <vector>

#include "probe.h"
#include "verdict/rendition_remedy.h"
#include "walk/walk.h"

namespace probe {

struct Feeder {
    pid_t pid = -1;
    int log = -1;  // why it stopped, once it has
    Feeder() = default;
    Feeder(const Feeder&) = delete;
    Feeder& operator=(const Feeder&) = delete;
    ~Feeder();
};

// A process of the probe's own writing `media`'s files in order into a
// pipe, each refused when it is not the file the audit read (a WalkEntry
// that carries the identity the audit opened); the pipe's read end, for
// ffmpeg, or -1 with `problem`.  The caller closes it.
int start_feeder(const std::vector<WalkEntry>& media, Feeder& f, std::string& problem);

// Waits for it to end: "" when it fed every file, else why not.
std::string feeder_result(Feeder& f);

// The new rendition in `folder` as its playlist `names.playlist` names it:
// as many segments as the source's, each EXTINF within `frame` seconds of
// the source's; with `finish`, its EXT-X-TARGETDURATION made the source's
// where the source's is the larger (ffmpeg writes the longest segment's).
// A DASH manifest (`muxer` "dash"): one Representation, as many segment
// files as the source's, its segment duration within `frame` of the
// source's.  Then its initialisation section and first segment joined in a
// memory file for the probe, whose name `first` gets.  -1 with `problem`.
int new_rendition(int folder, const std::string& muxer, const RenditionNames& names, const RenditionMedia& source,
                  double frame, bool finish, std::string& first, std::string& problem);

}  // namespace probe

#endif
