// SPDX-License-Identifier: Apache-2.0
#include "report/replace_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace probe {
namespace {

std::string folder_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file to replace: `path`, or what its symbolic link resolves to.
bool target_of(const std::string& path, std::string& target, std::string& problem) {
    struct stat st;
    target = path;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved)) target = resolved;
    }
    if (stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        problem = "cannot write " + path + ": it is a folder";
        return false;
    }
    return true;
}

// A new, empty file beside `target`, never one that exists (O_EXCL), whose
// name is short whatever the target's is.
int create_beside(const std::string& target, std::string& temp, std::string& problem) {
    std::string folder = folder_of(target);
    for (unsigned n = 0; n < 100; ++n) {
        temp = folder + "/.svcp-probe-" + std::to_string(getpid()) + "-" + std::to_string(n) + ".tmp";
        int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) {
            problem = "cannot write in " + folder + ": " + std::strerror(errno);
            return -1;
        }
    }
    problem = "cannot write in " + folder + ": no free temporary name";
    return -1;
}

}  // namespace

bool write_all(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    for (size_t done = 0; done < size;) {
        ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool can_replace_file(const std::string& path, std::string& problem) {
    std::string target, temp;
    if (!target_of(path, target, problem)) return false;
    int fd = create_beside(target, temp, problem);
    if (fd < 0) return false;
    close(fd);
    unlink(temp.c_str());
    return true;
}

bool replace_file(const std::string& path, const std::string& bytes, std::string& problem) {
    std::string target, temp;
    if (!target_of(path, target, problem)) return false;
    int fd = create_beside(target, temp, problem);
    if (fd < 0) return false;
    int err = 0;  // the first failure's
    auto step = [&err](bool done) {
        if (!done && !err) err = errno ? errno : EIO;
        return !err;
    };
    struct stat old;
    if (stat(target.c_str(), &old) == 0) step(fchmod(fd, old.st_mode & 07777) == 0);
    step(!err && write_all(fd, bytes.data(), bytes.size()));
    step(!err && fsync(fd) == 0);
    step(close(fd) == 0);
    bool ok = step(!err && rename(temp.c_str(), target.c_str()) == 0);
    if (!ok) {
        unlink(temp.c_str());
        problem = "cannot write " + path + ": " + std::strerror(err);
    }
    return ok;
}

}  // namespace probe
