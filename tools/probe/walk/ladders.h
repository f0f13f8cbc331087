// SPDX-License-Identifier: Apache-2.0
// The ladders of an audit: each HLS master playlist (or media playlist no
// master names) and DASH manifest among the walked files, read by the
// probe's own parsers, becomes one job per rendition.  A rendition's
// initialisation segment and first media segment are files of the walk,
// opened as the walk opens them, and joined into one descriptor a worker
// reads as one file; nothing a ladder names outside the audited folders is
// opened.  The files a ladder names are no rows of their own.
#ifndef SVCP_TOOLS_PROBE_WALK_LADDERS_H
#define SVCP_TOOLS_PROBE_WALK_LADDERS_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "probe.h"
#include "walk/walk.h"

namespace probe {

// A part of a walked file: all of it (length -1) or a byte range.
struct Piece {
    size_t entry = 0;
    int64_t offset = 0;
    int64_t length = -1;
};

struct RenditionJob {
    RenditionFacts facts;
    std::vector<Piece> pieces;          // the initialisation segment, then the first media segment
    std::string problem;                // why it cannot be read: a segment missing, outside, ...
    std::vector<std::string> warnings;  // segments missing or outside, a live playlist
    std::vector<size_t> media;          // the walk entries of facts.media.files, for a remedy's run
};

struct LadderPlan {
    std::vector<char> named;                           // per walk entry: a file a ladder names (no row of its own)
    std::map<size_t, std::vector<RenditionJob>> jobs;  // per ladder's walk entry, its renditions in order
};

// A playlist or manifest is read up to this size; a larger one is not a ladder.
constexpr size_t kMaxLadderBytes = size_t{4} << 20;
// A playlist's text read from `fd`, up to that size; false with `problem`.
bool read_playlist(int fd, std::string& text, std::string& problem);
// What of a segment a rendition's worker gets: enough for the stream
// information, bounded so a ladder of huge segments costs little memory.
constexpr int64_t kMaxInitBytes = int64_t{16} << 20;
constexpr int64_t kMaxSegmentBytes = int64_t{32} << 20;

// Reads every ladder among `entries` (by its name: .m3u8, .m3u, .mpd).
LadderPlan plan_ladders(const WalkEntries& entries, FolderCache& cache);

// A ladder named as such, in a walk of its own folder: only it is read (and
// the media playlists a master names), its segments only among that
// walk's files, as in any walk.  No jobs when it is no ladder the probe reads.
LadderPlan plan_named_ladder(const WalkEntries& entries, size_t ladder, FolderCache& cache);

// Whether the file is read as a ladder, by its name (.m3u8, .m3u, .mpd).
bool is_ladder_name(const std::string& path);

// The rendition's pieces joined in a memory file, at its start; -1 with
// `problem` when a piece cannot be opened or read.  The caller closes it.
// Each piece's file as opened goes into `opened` (device and inode), where given.
int joined_descriptor(const RenditionJob& job, const WalkEntries& entries, FolderCache& cache,
                      std::string& problem, std::vector<FileIdentity>* opened = nullptr);

// The walk path of `uri` as the ladder at `ladder` names it: resolved
// against the ladder's folder, never above the walked folder; "" with
// `problem` for a URL, an absolute path or one that climbs out.
std::string resolve_in_walk(const WalkEntry& ladder, const std::string& uri, std::string& problem);

// The report of a rendition as the worker made it, told what the ladder
// declares: its path and facts set, the declaration held against its
// streams, no remedy (the ladder's packager makes the renditions).
void finish_rendition(FileReport& r, const RenditionJob& job);

}  // namespace probe

#endif
