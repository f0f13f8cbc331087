// SPDX-License-Identifier: Apache-2.0
// The walk stage (walk/): which files an audit reads, on how many CPUs, and the audit that drives them.
// The files of an audit: each argument, and every file under the folders
// among them, through symbolic links to folders too.  Each real folder is
// read once; a link back to a folder above it is a loop, reported and not
// followed.  The walk goes from each named folder's descriptor (openat,
// fdopendir), so no path is too long for it, without recursion, holding one
// descriptor per folder level (a folder deeper than the descriptor limit
// allows is a row of its own).  A symbolic link is followed only where it
// leads inside a folder the user named: the probe follows it one name at a
// time (walk/link_steps.h) and records the identity of the entry it checked,
// and the audit opens that entry alone, O_NOFOLLOW in the folder holding it.
#ifndef SVCP_TOOLS_PROBE_WALK_WALK_H
#define SVCP_TOOLS_PROBE_WALK_WALK_H

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "isolation/open_file.h"
#include "probe.h"

namespace probe {

// How to reach a folder again: from its parent, by name, and what it was.
struct FolderRoute {
    std::shared_ptr<const FolderRoute> parent;  // null for a named folder
    std::string name;                           // below the parent; a named folder's path
    bool link = false;                          // reached through a symbolic link checked to lead inside
    dev_t dev = 0;                              // the folder the walk read
    ino_t ino = 0;
};

// One of these per file of an audit (hundreds of thousands of them), so its
// fields are laid out to pack: the file's name in its folder is the last
// segment of `path`, and the path below the walked folder its last
// `below_size` bytes.
struct WalkEntry {
    std::string path;                       // as the probe shows it
    std::string problem;                    // set for a folder that could not be read, or a link that leads outside
    std::shared_ptr<const FolderRoute> in;  // the folder holding the file; null for a named file
    dev_t dev = 0;                          // for a link: the entry it was checked to reach; once opened, the file
    ino_t ino = 0;
    mode_t mode = 0;          // the file's permission bits, once opened
    uint32_t below_size = 0;  // of the path below the walked folder; a file argument's own name
    bool folder = false;      // the entry is that folder
    bool link = false;        // a symbolic link checked to lead inside, to the entry (dev, ino)

    std::string below() const { return path.substr(path.size() - below_size); }
};

// The walk's entries: a deque, so that growing it never holds two copies of
// hundreds of thousands of them at once, nor room for as many more.
using WalkEntries = std::deque<WalkEntry>;

// Sorted by path within each argument, so the order never depends on the walk.
WalkEntries walk_paths(const std::vector<std::string>& paths, WalkNotes& notes);

// The folders opened last, kept for the files that follow them.
struct FolderCache {
    std::vector<std::pair<const FolderRoute*, int>> chain;  // from a named folder down
    FolderCache() = default;
    FolderCache(const FolderCache&) = delete;
    FolderCache& operator=(const FolderCache&) = delete;
    ~FolderCache();
};

// Opens a file of the walk as an audit opens it: a link only to the entry it
// was checked to reach, a folder only if it is still the one walked.  The
// cache gives up its upper folders when descriptors run out.
OpenedFile open_walk_entry(const WalkEntry& e, FolderCache& cache);

}  // namespace probe

#endif
