// SPDX-License-Identifier: Apache-2.0
#include "walk/link_steps.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <deque>

namespace probe {
namespace {

// Links followed in a row, as the kernel allows (MAXSYMLINKS).
constexpr int kMaxLinks = 40;

// Folders above one checked for a named folder before giving up.
constexpr int kMaxAncestors = 100000;

constexpr int kHeld = O_PATH | O_DIRECTORY | O_CLOEXEC;

// The names of `path` in order, "." and ".." kept: a final "." says the path
// ends on a folder.
void push_names(const std::string& path, std::deque<std::string>& todo) {
    std::deque<std::string> names;
    for (size_t start = 0; start <= path.size();) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) names.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    if (!path.empty() && path.back() == '/') names.push_back(".");  // "dir/" names the folder
    todo.insert(todo.begin(), names.begin(), names.end());
}

bool read_link(int folder, const std::string& name, std::string& text) {
    text.assign(4096, '\0');
    ssize_t n = readlinkat(folder, name.c_str(), text.data(), text.size());
    if (n < 0) return false;
    if (static_cast<size_t>(n) >= text.size()) {
        errno = ENAMETOOLONG;
        return false;
    }
    text.resize(static_cast<size_t>(n));
    if (text.empty()) {
        errno = ENOENT;  // as the kernel resolves an empty link
        return false;
    }
    return true;
}

}  // namespace

Fd& Fd::operator=(Fd&& o) noexcept {
    if (this != &o) {
        if (fd >= 0) close(fd);
        fd = o.release();
    }
    return *this;
}

Fd::~Fd() {
    if (fd >= 0) close(fd);
}

int Fd::release() {
    int f = fd;
    fd = -1;
    return f;
}

FolderId id_of(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return {0, 0};
    return {st.st_dev, st.st_ino};
}

std::set<FolderId> folder_ids(const std::vector<std::string>& paths) {
    std::set<FolderId> ids;
    for (const std::string& p : paths) {
        struct stat st {};
        // A name holding a NUL names no folder (the bytes before it might).
        if (p.find('\0') == std::string::npos && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            ids.insert({st.st_dev, st.st_ino});
    }
    return ids;
}

bool below_a_root(const std::set<FolderId>& roots, int fd) {
    Fd here(fcntl(fd, F_DUPFD_CLOEXEC, 0));
    for (int n = 0; here.fd >= 0 && n < kMaxAncestors; ++n) {
        FolderId id = id_of(here.fd);
        if (roots.count(id)) return true;
        Fd up(openat(here.fd, "..", kHeld));
        if (up.fd < 0 || id_of(up.fd) == id) return false;  // "/" is its own parent
        here = std::move(up);
    }
    return false;
}

PathEnd follow_path(int start, const std::string& path, const PathRules& rules) {
    PathEnd end;
    std::deque<std::string> todo;
    push_names(path, todo);
    end.folder = Fd(!path.empty() && path[0] == '/' ? open("/", kHeld) : openat(start, ".", kHeld));
    if (end.folder.fd < 0) {
        end.err = errno;
        return end;
    }
    auto stop = [&end](int err) {
        end.err = err;
        return std::move(end);
    };
    int links = 0;
    while (!todo.empty()) {
        std::string name = std::move(todo.front());
        todo.pop_front();
        bool last = todo.empty();
        if (name == "." || name == "..") {
            if (name == "..") {
                Fd up(openat(end.folder.fd, "..", kHeld));
                if (up.fd < 0) return stop(errno);
                end.folder = std::move(up);
            }
            if (last) {
                end.entry = ".";
                end.found = fstat(end.folder.fd, &end.st) == 0;
            }
            continue;
        }
        struct stat st {};
        if (fstatat(end.folder.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            int err = errno;
            if (err == ENOENT && rules.make_folders && !last) {
                if (mkdirat(end.folder.fd, name.c_str(), 0777) != 0 && errno != EEXIST) return stop(errno);
                todo.push_front(name);  // looked up again: what is there now is what counts
                continue;
            }
            if (err != ENOENT || !last) return stop(err);
            end.entry = name;
            return end;
        }
        if (S_ISLNK(st.st_mode) && (rules.follow_last || !last)) {
            if (rules.may_follow && !rules.may_follow(end.folder.fd)) {
                end.refused = true;
                return stop(EPERM);
            }
            std::string text;
            if (++links > kMaxLinks) return stop(ELOOP);
            if (!read_link(end.folder.fd, name, text)) {
                if (errno != EINVAL) return stop(errno);
                todo.push_front(name);  // no longer a link: looked up again
                continue;
            }
            if (text[0] == '/') {
                Fd top(open("/", kHeld));
                if (top.fd < 0) return stop(errno);
                end.folder = std::move(top);
            }
            push_names(text, todo);
            continue;
        }
        if (last) {
            end.entry = name;
            end.found = true;
            end.st = st;
            return end;
        }
        if (!S_ISDIR(st.st_mode)) return stop(ENOTDIR);
        // O_NOFOLLOW: a link put there since the lstat fails (ENOTDIR), a
        // folder put there is told by its identity.
        Fd next(openat(end.folder.fd, name.c_str(), kHeld | O_NOFOLLOW));
        if (next.fd < 0) return stop(errno);
        if (id_of(next.fd) != FolderId{st.st_dev, st.st_ino}) return stop(ESTALE);
        end.folder = std::move(next);
    }
    if (end.entry.empty()) {  // "" or "/": the folder itself
        end.entry = ".";
        end.found = fstat(end.folder.fd, &end.st) == 0;
    }
    return end;
}

}  // namespace probe
