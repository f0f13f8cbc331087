// SPDX-License-Identifier: Apache-2.0
#include "report/dump_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

}  // namespace

bool dump_configs(FileReport& file, const std::string& below, const DumpFolder& dir, std::string& problem,
                  mode_t source_mode) {
    mode_t mode = (source_mode & S_IROTH) ? 0644 : 0600;
    auto fail = [&](const std::string& what) {
        problem = "cannot write " + what + ": " + std::strerror(errno);
        return false;
    };
    long limit = fpathconf(dir.fd, _PC_NAME_MAX);
    size_t name_max = limit > 32 ? static_cast<size_t>(limit) : 255;

    std::vector<std::string> parts = segments(below);
    std::string base = parts.empty() ? "_" : parts.back();
    if (!parts.empty()) parts.pop_back();
    std::string shown = dir.shown + "/";
    Fd folder;
    folder.fd = fcntl(dir.fd, F_DUPFD_CLOEXEC, 0);
    if (folder.fd < 0) return fail(dir.shown);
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
        std::string name = numbered(base, 1, name_max, suffix);
        // Written whole under no name (or a hidden one), then linked to the
        // first free name: link() never replaces one, and a partial file
        // never bears a name the raw mode would read.
        TemporaryFile temp;
        if (!write_temporary(folder.fd, s.track.bytes.data(), s.track.bytes.size(), mode, false, ".partial", temp))
            return fail(shown + name);
        bool linked = false;
        for (int n = 1; n <= kMaxTries && !linked; ++n) {
            name = numbered(base, n, name_max, suffix);
            linked = link_temporary(temp, name);
            if (!linked && errno != EEXIST) break;
        }
        if (!linked) return fail(shown + name);
        s.dumped_to = shown + name;
    }
    return true;
}

}  // namespace probe
