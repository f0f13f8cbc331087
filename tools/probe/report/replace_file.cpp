// SPDX-License-Identifier: Apache-2.0
#include "report/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace probe {
namespace {

// Hidden names tried before giving up on a folder full of them.
constexpr int kMaxTries = 10000;

// The process id keeps concurrent processes apart and the serial keeps this one's calls apart, as
// in ".svcp-probe-4242-0.tmp". A leftover may still hold the name, so callers create it
// exclusively and try the next on EEXIST.
std::string hidden_name(const char* suffix) {
    static unsigned serial = 0;  // the reports are written on one thread
    return ".svcp-probe-" + std::to_string(getpid()) + "-" + std::to_string(serial++) + suffix;
}

// What the name of a report must not be: a folder (a link to one is
// replaced, so it may be).
bool is_folder(int folder, const std::string& name) {
    struct stat st {};
    return name.empty() || name == "." || name == ".." ||
           (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode));
}

}  // namespace

HeldSignals::HeldSignals() {
    sigset_t all;
    sigfillset(&all);
    // A fault's signal must stay deliverable: POSIX leaves the behaviour undefined when one is
    // raised while blocked.
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) sigdelset(&all, fault);
    sigprocmask(SIG_BLOCK, &all, &before);
}

HeldSignals::~HeldSignals() { sigprocmask(SIG_SETMASK, &before, nullptr); }

// Closing is enough to free a file of no name; a hidden one must be unlinked. This body runs
// before `held` is destroyed, so signals stay blocked until the name is gone. Clearing `name`
// beforehand keeps the file.
TemporaryFile::~TemporaryFile() {
    if (fd >= 0) close(fd);
    if (!name.empty()) unlinkat(folder, name.c_str(), 0);
}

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

bool write_temporary(int folder, const void* data, size_t size, mode_t mode, bool sync, const char* suffix,
                     TemporaryFile& out) {
    return write_temporary(
        folder, [data, size](int fd) { return write_all(fd, data, size); }, mode, sync, suffix, out);
}

bool write_temporary(int folder, const FileWriter& write, mode_t mode, bool sync, const char* suffix,
                     TemporaryFile& out) {
    out.folder = folder;
    // A file of no name gets one through /proc/self/fd (link_temporary);
    // without /proc mounted, a hidden name from the start.
    bool unnamed = access("/proc/self/fd", X_OK) == 0;
    int fd = unnamed ? openat(folder, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, mode) : -1;
    for (int n = 0; fd < 0 && n < kMaxTries; ++n) {
        // On the first pass errno is still that of the O_TMPFILE open. These three values lead to
        // a hidden name; another, such as EACCES, is returned at once. Without /proc that open was
        // never tried, so errno is not consulted.
        if (n == 0 && unnamed && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return false;  // not for lack of O_TMPFILE
        out.name = hidden_name(suffix);
        fd = openat(folder, out.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            int err = errno;
            // The name was not created here, so it is cleared lest the destructor unlink someone
            // else's file; errno is saved first for the caller.
            out.name.clear();
            if (err != EEXIST) {
                errno = err;
                return false;
            }
        }
    }
    if (fd < 0) return false;
    // Owned by `out` from here on, so a failure below still gets the file closed and removed by
    // its destructor.
    out.fd = fd;
    // The umask applies at creation; the mode asked for is the one meant.
    bool ok = fchmod(fd, mode) == 0 && write(fd) && (!sync || fsync(fd) == 0);
    // A named file is closed now because close() can report a late write error; fd is reset first
    // so the destructor does not close it twice. A file of no name must stay open, or it would
    // vanish before link_temporary names it.
    if (!out.name.empty()) {
        out.fd = -1;
        if (close(fd) != 0) ok = false;
    }
    return ok;
}

bool link_temporary(TemporaryFile& temp, const std::string& name) {
    if (temp.name.empty()) {
        std::string self = "/proc/self/fd/" + std::to_string(temp.fd);
        // The /proc entry is a symbolic link to the open file; without AT_SYMLINK_FOLLOW, linkat
        // would try to link that entry itself.
        return linkat(AT_FDCWD, self.c_str(), temp.folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    }
    return linkat(temp.folder, temp.name.c_str(), temp.folder, name.c_str(), 0) == 0;
}

bool can_replace_file(int folder, const std::string& name, const std::string& shown, std::string& problem) {
    if (is_folder(folder, name)) {
        problem = "cannot write " + shown + ": it is a folder";
        return false;
    }
    // An empty file made the same way as the real one; the destructor removes it on return.
    TemporaryFile temp;
    if (!write_temporary(folder, "", 0, 0600, false, ".tmp", temp)) {
        problem = "cannot write " + shown + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool replace_file(int folder, const std::string& name, const std::string& shown, const std::string& bytes,
                  std::string& problem) {
    return replace_file(
        folder, name, shown, [&bytes](int fd) { return write_all(fd, bytes.data(), bytes.size()); }, problem);
}

bool replace_file(int folder, const std::string& name, const std::string& shown, const FileWriter& write,
                  std::string& problem) {
    auto fail = [&](int err) {
        problem = "cannot write " + shown + ": " + (err ? std::strerror(err) : "it is a folder");
        return false;
    };
    if (is_folder(folder, name)) return fail(0);
    struct stat old {};
    // The link itself is looked at, so a symbolic link does not count as kept and its replacement
    // gets a new file's mode.
    bool kept = fstatat(folder, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
    // umask() can be read only by setting it, hence the second call to put it back. A mask of 022
    // gives 0666 & ~022 = 0644.
    mode_t mode = kept ? old.st_mode & 07777 : 0666 & ~[] {
        mode_t mask = umask(0);
        umask(mask);
        return mask;
    }();
    TemporaryFile temp;
    // Synced before the rename, so that a crash cannot leave the final name on contents that never
    // reached the disk.
    if (!write_temporary(folder, write, mode, true, ".tmp", temp)) return fail(errno);
    if (temp.name.empty()) {  // a name of its own first: rename() needs one
        for (int n = 0; n < kMaxTries; ++n) {
            std::string hidden = hidden_name(".tmp");
            if (link_temporary(temp, hidden)) {
                temp.name = hidden;
                break;
            }
            // Only a taken name is worth another try with the next serial; other errors end it.
            if (errno != EEXIST) return fail(errno);
        }
        if (temp.name.empty()) return fail(EEXIST);
    }
    // The rename swaps the name in one step: a reader opens either the old file or the whole new
    // one.
    if (renameat(folder, temp.name.c_str(), folder, name.c_str()) != 0) return fail(errno);
    temp.name.clear();  // it is the report now
    return true;
}

}  // namespace probe
