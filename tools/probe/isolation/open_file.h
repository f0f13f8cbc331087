// SPDX-License-Identifier: Apache-2.0
// How the probe opens a file of an audit: judged first by lstat (fstatat,
// AT_SYMLINK_NOFOLLOW) of its name, so that a device node, a socket or a
// FIFO is refused before any open (a device's driver never sees one); then
// opened read-only, never through a final symbolic link it was not told to
// follow, never waiting on a FIFO (O_NONBLOCK), never passed on to a program
// it starts (O_CLOEXEC); then judged again by what the descriptor is, which
// must be the very file looked at.
#ifndef SVCP_TOOLS_PROBE_ISOLATION_OPEN_FILE_H
#define SVCP_TOOLS_PROBE_ISOLATION_OPEN_FILE_H

#include <sys/types.h>

#include <string>

namespace probe {

struct OpenedFile {
    int fd = -1;          // a regular, non-empty file; -1 with `problem`
    std::string problem;  // "cannot read: Permission denied", "empty file", ...
    bool not_expected = false;  // the name held another file than `expected`, which was not opened
    mode_t mode = 0;      // the file's permission bits
    dev_t dev = 0;
    ino_t ino = 0;
};

// The problem of a symbolic link to nothing.
extern const char kDangling[];

// The file an earlier look found (device and inode).
struct FileIdentity {
    dev_t dev = 0;
    ino_t ino = 0;
};

// `name` below the folder `dirfd` (AT_FDCWD for a name the user gave);
// `follow` lets a final symbolic link lead on.  With `expected`, a name
// that now holds another file is not opened (`not_expected`).  The caller
// closes fd.
OpenedFile open_audited_file(int dirfd, const char* name, bool follow, const FileIdentity* expected = nullptr);

}  // namespace probe

#endif
