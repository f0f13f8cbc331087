// SPDX-License-Identifier: Apache-2.0
// How the probe opens a file of an audit: read-only, never through a final
// symbolic link it was not told to follow, never waiting on a FIFO or a
// device (O_NONBLOCK), never passed on to a program it starts (O_CLOEXEC),
// and then judged by what the descriptor is, not by what the name was.
#ifndef SVCP_TOOLS_PROBE_ISOLATION_OPEN_FILE_H
#define SVCP_TOOLS_PROBE_ISOLATION_OPEN_FILE_H

#include <sys/types.h>

#include <string>

namespace probe {

struct OpenedFile {
    int fd = -1;          // a regular, non-empty file; -1 with `problem`
    std::string problem;  // "cannot read: Permission denied", "empty file", ...
    mode_t mode = 0;      // the file's permission bits
    dev_t dev = 0;
    ino_t ino = 0;
};

// `name` below the folder `dirfd` (AT_FDCWD for a name the user gave);
// `follow` lets a final symbolic link lead on.  The caller closes fd.
OpenedFile open_audited_file(int dirfd, const char* name, bool follow);

}  // namespace probe

#endif
