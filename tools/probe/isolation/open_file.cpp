// SPDX-License-Identifier: Apache-2.0
#include "isolation/open_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace probe {

OpenedFile open_audited_file(int dirfd, const char* name, bool follow) {
    OpenedFile f;
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (follow ? 0 : O_NOFOLLOW);
    int fd = openat(dirfd, name, flags);
    if (fd < 0) {
        int err = errno;
        bool denied = err == EACCES || err == EPERM;
        f.problem = std::string(denied ? "cannot read: " : "cannot open: ") + std::strerror(err);
        return f;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        f.problem = std::string("cannot read: ") + std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        f.problem = "is a directory (--recursive walks folders)";
    } else if (!S_ISREG(st.st_mode)) {
        f.problem = "not a regular file";
    } else if (st.st_size == 0) {
        f.problem = "empty file";
    } else {
        f.fd = fd;
        f.mode = st.st_mode & 07777;
        f.dev = st.st_dev;
        f.ino = st.st_ino;
        return f;
    }
    close(fd);
    return f;
}

}  // namespace probe
