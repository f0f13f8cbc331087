// SPDX-License-Identifier: Apache-2.0
#include "isolation/open_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace probe {

// The header's extern declaration gives this const external linkage, so other sources can use it;
// kNowALink below stays local.
const char kDangling[] = "dangling symbolic link: its target does not exist";

namespace {

constexpr char kNowALink[] = "a symbolic link put there during the audit, not followed";

std::string failed(const char* what, int err) {
    // A refused permission replaces the caller's prefix: "cannot open: " with EACCES still reads
    // "cannot read: Permission denied".
    bool denied = err == EACCES || err == EPERM;
    return std::string(denied ? "cannot read: " : what) + std::strerror(err);
}

// Why a file of this type and size is not read, or "".
const char* refusal(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return st.st_size == 0 ? "empty file" : "";
    if (S_ISDIR(st.st_mode)) return "is a directory (--recursive walks folders)";
    if (S_ISLNK(st.st_mode)) return kNowALink;
    if (S_ISSOCK(st.st_mode)) return "not a regular file (a socket)";
    if (S_ISCHR(st.st_mode)) return "not a regular file (a character device)";
    if (S_ISBLK(st.st_mode)) return "not a regular file (a block device)";
    return "not a regular file";  // a FIFO
}

// An inode number is unique only within its device, so both must match.
bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

OpenedFile open_audited_file(int dirfd, const char* name, bool follow, const FileIdentity* expected) {
    OpenedFile f;
    struct stat named {};
    if (fstatat(dirfd, name, &named, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
        int err = errno;
        struct stat link {};
        // The second look, at the link itself, tells a link to nothing from a name that is absent.
        // It overwrites errno, hence the copy in err.
        bool dangling = follow && err == ENOENT && fstatat(dirfd, name, &link, AT_SYMLINK_NOFOLLOW) == 0;
        f.problem = dangling ? kDangling : failed("cannot open: ", err);
        return f;
    }
    // Tested before the type and size, so a replacement that is also empty or a folder is still
    // reported as not_expected.
    if (expected && (named.st_dev != expected->dev || named.st_ino != expected->ino)) {
        f.not_expected = true;
        f.problem = "changed during the audit: not the file checked";
        return f;
    }
    if (*refusal(named)) {
        f.problem = refusal(named);
        return f;
    }
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (follow ? 0 : O_NOFOLLOW);
    int fd = openat(dirfd, name, flags);
    if (fd < 0) {
        // O_NOFOLLOW's ELOOP: a link came in the file's place since the look.
        f.problem = !follow && errno == ELOOP ? kNowALink : failed("cannot open: ", errno);
        return f;
    }
    struct stat st {};
    // The descriptor stays on one file whatever happens to the name, so this second judgement
    // holds for what will be read.
    if (fstat(fd, &st) != 0) {
        f.problem = failed("cannot read: ", errno);
    } else if (!same_file(st, named)) {  // replaced between the look and the open
        // Without an expected identity the file is refused just the same, but the flag stays
        // false.
        f.not_expected = expected != nullptr;
        f.problem = "changed during the audit: not the file checked";
    } else if (*refusal(st)) {
        // The same inode can have been truncated since the first look, so its size is judged
        // again.
        f.problem = refusal(st);
    } else {
        // The one path that leaves the descriptor open; the others fall through to close(fd).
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
