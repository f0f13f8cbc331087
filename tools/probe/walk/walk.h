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
#include <string_view>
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

// A file of the audit, as the audit uses it: built on use from the walk's
// packed list (WalkEntries), or made for a file named as such.  The path
// below the walked folder is the last `below_size` bytes of `path`.
struct WalkEntry {
    std::string path;                       // as the probe shows it
    std::string problem;                    // set for a folder that could not be read, or a link that leads outside
    std::shared_ptr<const FolderRoute> in;  // the folder holding the file; null for a named file
    dev_t dev = 0;                          // for a link: the entry it was checked to reach
    ino_t ino = 0;
    uint32_t below_size = 0;  // of the path below the walked folder; a file argument's own name
    bool folder = false;      // the entry is that folder
    bool link = false;        // a symbolic link checked to lead inside, to the entry (dev, ino)

    std::string below() const { return path.substr(path.size() - below_size); }
};

// The walk's entries, packed, since an audit holds hundreds of thousands
// of them at once: each is its name (kept once, in blocks) under the folder
// that holds it, and its path is made from the folders' names when
// entries[i] builds it.  What few entries have (a problem, a link's
// identity) is kept apart.
struct WalkEntries {
    static constexpr uint32_t kNone = UINT32_MAX;
    struct Folder {
        std::shared_ptr<const FolderRoute> route;
        uint32_t parent = kNone;  // the folder holding it (or the link to it); kNone for a named folder
    };
    struct Packed {
        uint32_t folder = kNone;  // kNone: a file named as such, its name its path
        uint32_t block = 0, at = 0;
        uint32_t size = 0;        // of the name, and the flags above kSizeBits
        uint32_t extra = kNone;
    };
    static constexpr int kSizeBits = 28;
    static constexpr uint32_t kFolder = 1u << 28, kLink = 1u << 29, kNoBelow = 1u << 30;
    struct Extra {
        std::string problem;
        dev_t dev = 0;
        ino_t ino = 0;
    };
    std::vector<Folder> folders;  // every folder the walk read
    std::deque<Packed> packed;    // a deque: growing it never holds two copies, nor room for as many more
    std::vector<std::string> blocks;
    std::vector<Extra> extras;
    bool cut = false;  // the walk stopped at the most entries it was given

    size_t size() const { return packed.size(); }
    bool empty() const { return packed.empty(); }
    WalkEntry operator[](size_t i) const;

    struct Iterator {
        const WalkEntries* of;
        size_t i;
        WalkEntry operator*() const { return (*of)[i]; }
        Iterator& operator++() { return ++i, *this; }
        bool operator!=(const Iterator& o) const { return i != o.i; }
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size()}; }
};

// The entry's name in its folder (a named file's: its path), without
// building its path.
std::string_view entry_name(const WalkEntries& entries, size_t i);

// A file named as such: its path as given, below it its own name.  A name
// holding a NUL byte (from a list) names no file, and says so.
WalkEntry named_entry(const std::string& path);
void add_named_entry(WalkEntries& entries, const std::string& path);

// Sorted by path within each argument, so the order never depends on the walk.
// A walk given `most` stops there, with entries.cut.
WalkEntries walk_paths(const std::vector<std::string>& paths, WalkNotes& notes, size_t most = SIZE_MAX);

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
