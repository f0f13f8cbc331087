// SPDX-License-Identifier: Apache-2.0
#include "report/dump_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "report/replace_file.h"
#include "report/text_safety.h"
#include "media/names.h"

namespace probe {
namespace {

// Tries of "name~2", "name~3", ... before giving up on a taken name.
constexpr int kMaxTries = 10000;

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};

std::vector<std::string> segments(const std::string& path) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        std::string seg = path.substr(start, slash - start);
        if (!seg.empty() && seg != ".") out.push_back(seg);
        start = slash + 1;
    }
    return out;
}

std::string numbered(const std::string& segment, int n, size_t name_max, const std::string& suffix) {
    std::string mark = n > 1 ? "~" + std::to_string(n) : "";
    return safe_segment(segment, name_max - suffix.size() - mark.size()) + mark + suffix;
}

// The folder below `parent`, made if missing; a name taken by a file or a
// link goes to the next "~N", so nothing is followed out of DIR.
int enter_folder(int parent, const std::string& segment, size_t name_max, std::string& shown) {
    for (int n = 1; n <= kMaxTries; ++n) {
        std::string name = numbered(segment, n, name_max, "");
        if (mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST) return -1;
        int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            shown += name + "/";
            return fd;
        }
        if (errno != ENOTDIR && errno != ELOOP) return -1;
    }
    errno = EEXIST;
    return -1;
}

// The bytes in a temporary file of `folder`, complete, or none: a file of
// no name (O_TMPFILE) where the file system has them, `temp` "" and its
// descriptor in `unnamed`; else a hidden name in `temp`.  A partial file
// never bears a name the raw mode would read, and an interrupted run
// leaves none.
bool write_temporary(int folder, const std::vector<uint8_t>& bytes, mode_t mode, std::string& temp, Fd& unnamed) {
    static unsigned serial = 0;  // the dump runs on one thread
    Fd out;
    temp.clear();
    out.fd = openat(folder, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, mode);
    if (out.fd >= 0) {
        // The umask applies at creation; the mode is the source's, no more.
        bool ok = fchmod(out.fd, mode) == 0 && write_all(out.fd, bytes.data(), bytes.size());
        if (ok) std::swap(unnamed.fd, out.fd);
        return ok;
    }
    for (int n = 0; n < kMaxTries && out.fd < 0; ++n) {
        temp = ".svcp-probe-" + std::to_string(getpid()) + "-" + std::to_string(serial++) + ".partial";
        out.fd = openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (out.fd < 0 && errno != EEXIST) return false;
    }
    if (out.fd < 0) return false;
    bool ok = fchmod(out.fd, mode) == 0 && write_all(out.fd, bytes.data(), bytes.size());
    int closed = close(out.fd);
    out.fd = -1;
    if (ok && closed == 0) return true;
    int reason = errno;  // of the write or the close
    unlinkat(folder, temp.c_str(), 0);
    errno = reason;
    return false;
}

}  // namespace

bool dump_configs(FileReport& file, const std::string& below, const std::string& dir, std::string& problem,
                  mode_t source_mode) {
    mode_t mode = (source_mode & S_IROTH) ? 0644 : 0600;
    auto fail = [&](const std::string& what) {
        problem = "cannot write " + what + ": " + std::strerror(errno);
        return false;
    };
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {  // the step that failed says why: no right to make it, a file in its way
        problem = "cannot write " + dir + ": " + ec.message();
        return false;
    }
    Fd root;
    root.fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root.fd < 0) return fail(dir);
    long limit = fpathconf(root.fd, _PC_NAME_MAX);
    size_t name_max = limit > 32 ? static_cast<size_t>(limit) : 255;

    std::vector<std::string> parts = segments(below);
    std::string base = parts.empty() ? "_" : parts.back();
    if (!parts.empty()) parts.pop_back();
    std::string shown = dir + "/";
    Fd folder;
    folder.fd = dup(root.fd);
    for (const std::string& seg : parts) {
        int fd = enter_folder(folder.fd, seg, name_max, shown);
        if (fd < 0) return fail(shown + safe_segment(seg, name_max));
        close(folder.fd);
        folder.fd = fd;
    }
    for (StreamReport& s : file.streams) {
        if (s.track.bytes.empty() || s.track.fourcc == 0) continue;
        std::string fourcc = fourcc_text(s.track.fourcc);
        for (char& c : fourcc)
            if (c == ' ' || c == '.' || c == '/') c = '_';
        std::string suffix = ".s" + std::to_string(s.track.index) + "." + fourcc;
        std::string temp, name = numbered(base, 1, name_max, suffix);
        Fd unnamed;
        if (!write_temporary(folder.fd, s.track.bytes, mode, temp, unnamed)) return fail(shown + name);
        std::string from = temp.empty() ? "/proc/self/fd/" + std::to_string(unnamed.fd) : temp;
        int from_folder = temp.empty() ? AT_FDCWD : folder.fd;
        // The complete file takes the first free name: link() never replaces one.
        int linked = -1;
        for (int n = 1; n <= kMaxTries && linked != 0; ++n) {
            name = numbered(base, n, name_max, suffix);
            linked = linkat(from_folder, from.c_str(), folder.fd, name.c_str(), temp.empty() ? AT_SYMLINK_FOLLOW : 0);
            if (linked != 0 && errno != EEXIST) break;
        }
        int reason = errno;
        if (!temp.empty()) unlinkat(folder.fd, temp.c_str(), 0);
        errno = reason;
        if (linked != 0) return fail(shown + name);
        s.dumped_to = shown + name;
    }
    return true;
}

}  // namespace probe
