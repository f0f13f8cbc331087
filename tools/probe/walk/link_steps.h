// SPDX-License-Identifier: Apache-2.0
// Paths followed one name at a time from a folder's descriptor, symbolic
// links read and taken apart by the probe rather than the kernel, so that
// every folder on the way is held and checked (fstat) before the next name
// is looked up in it, and where a link leads is known by descriptor before
// anything there is opened.
#ifndef SVCP_TOOLS_PROBE_WALK_LINK_STEPS_H
#define SVCP_TOOLS_PROBE_WALK_LINK_STEPS_H

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace probe {

using FolderId = std::pair<dev_t, ino_t>;

// A descriptor closed with its owner.
struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    Fd(Fd&& o) noexcept : fd(o.release()) {}
    Fd& operator=(Fd&& o) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();
    int release();
};

FolderId id_of(int fd);  // {0, 0} when fstat fails

// The folders among `paths` as the walk opens them (a named link leads where
// it leads): the audited folders.
std::set<FolderId> folder_ids(const std::vector<std::string>& paths);

// The folder `fd` is one of `roots`, or lies below one ("..", by descriptor,
// up to "/").
bool below_a_root(const std::set<FolderId>& roots, int fd);

struct PathRules {
    bool follow_last = true;   // a final symbolic link leads on
    bool make_folders = false; // a missing folder on the way is made (mode 0777 less the umask)
    // Asked with the folder holding each symbolic link met, before it is
    // read; false stops there (`refused`).
    std::function<bool(int folder)> may_follow;
};

// Where a path ends: the folder holding its last name, held, and that name.
struct PathEnd {
    Fd folder;            // O_PATH descriptor; the deepest folder reached when `err` is set
    std::string entry;    // the last name in it; "." when the path ends on the folder itself
    bool found = false;   // the entry exists; `st` is its lstat
    struct stat st {};
    int err = 0;          // a folder on the way could not be reached (errno; ELOOP past 40 links)
    bool refused = false; // may_follow said no
};

// `path` below the folder `start` (an absolute path from "/"), at most 40
// symbolic links in a row, as the kernel allows.
PathEnd follow_path(int start, const std::string& path, const PathRules& rules);

}  // namespace probe

#endif
