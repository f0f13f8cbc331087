// SPDX-License-Identifier: Apache-2.0
// The files of an audit: each argument, and every file under the folders
// among them, through symbolic links to folders too.  Each real folder is
// read once; a link back to a folder above it is a loop, reported and not
// followed.
#ifndef SVCP_TOOLS_WALK_H
#define SVCP_TOOLS_WALK_H

#include <string>
#include <vector>

namespace probe {

struct WalkEntry {
    std::string path;     // as the probe opens it
    std::string below;    // the path below the walked folder; a file argument's own name
    std::string problem;  // set for a folder that could not be read
    bool folder = false;  // the entry is that folder
};

struct WalkNotes {
    std::vector<std::string> followed;     // "link -> target", symbolic links to folders walked
    std::vector<std::string> loops;        // links to a folder above them, not followed
    std::vector<std::string> repeats;      // links (or bind mounts) to a folder walked already
    std::vector<std::string> given_twice;  // folder arguments walked already
};

// Sorted by path within each argument, so the order never depends on the walk.
std::vector<WalkEntry> walk_paths(const std::vector<std::string>& paths, WalkNotes& notes);

}  // namespace probe

#endif
