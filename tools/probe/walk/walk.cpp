// SPDX-License-Identifier: Apache-2.0
#include "walk/walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include "isolation/interrupts.h"

namespace probe {
namespace {

using FolderId = std::pair<dev_t, ino_t>;
using Route = std::shared_ptr<const FolderRoute>;

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;

// Links followed in a row to find where one leads, as the kernel allows.
constexpr int kMaxLinkHops = 40;

// Folders above one checked for a named folder before giving up.
constexpr int kMaxAncestors = 100000;

constexpr char kOutside[] = "link leads outside the audited folders";

struct Folder {
    std::string path, below;
    Route route;
    std::vector<FolderId> chain;  // the real folders from the argument down to this one
};

struct Walk {
    std::vector<WalkEntry> entries;
    std::vector<Folder> links;  // symbolic links to folders, followed after the real tree
    std::set<FolderId> visited;
    std::set<FolderId> roots;  // the folders the user named
    WalkNotes& notes;
};

struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) close(fd);
    }
    int release() {
        int f = fd;
        fd = -1;
        return f;
    }
};

WalkEntry unreadable_folder(const std::string& path, const std::string& below, int err) {
    WalkEntry e;
    e.path = path;
    e.below = below;
    e.problem = std::string("cannot read folder: ") + std::strerror(err);
    e.folder = true;
    return e;
}

std::string joined(const std::string& a, const std::string& b) { return a.empty() ? b : a + "/" + b; }

std::string link_text(int dirfd, const std::string& name, const std::string& shown) {
    std::string target(4096, '\0');
    ssize_t n = readlinkat(dirfd, name.c_str(), target.data(), target.size());
    return shown + " -> " + (n >= 0 ? target.substr(0, static_cast<size_t>(n)) : std::string("?"));
}

FolderId id_of(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return {0, 0};
    return {st.st_dev, st.st_ino};
}

// The folder `fd` is, or one above it, is a folder the user named.
bool below_a_root(const Walk& w, int fd) {
    Fd here(dup(fd));
    for (int n = 0; here.fd >= 0 && n < kMaxAncestors; ++n) {
        FolderId id = id_of(here.fd);
        if (w.roots.count(id)) return true;
        Fd up(openat(here.fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (up.fd < 0 || id_of(up.fd) == id) return false;  // "/" is its own parent
        std::swap(here.fd, up.fd);
    }
    return false;
}

// Where the symbolic link `name` of `dirfd` finally leads lies inside a
// folder the user named: the folder holding its last target is checked,
// by its descriptor, never by a path.
bool leads_inside(const Walk& w, int dirfd, const std::string& name) {
    Fd folder(dup(dirfd));
    std::string entry = name;
    for (int hop = 0; hop < kMaxLinkHops && folder.fd >= 0; ++hop) {
        struct stat st {};
        if (fstatat(folder.fd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
        if (!S_ISLNK(st.st_mode)) {
            if (!S_ISDIR(st.st_mode)) return below_a_root(w, folder.fd);
            Fd target(openat(folder.fd, entry.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            return target.fd >= 0 && below_a_root(w, target.fd);
        }
        std::string text(4096, '\0');
        ssize_t n = readlinkat(folder.fd, entry.c_str(), text.data(), text.size());
        if (n <= 0 || static_cast<size_t>(n) >= text.size()) return false;
        text.resize(static_cast<size_t>(n));
        while (text.size() > 1 && text.back() == '/') text.pop_back();
        size_t slash = text.find_last_of('/');
        std::string where = slash == std::string::npos ? "." : slash == 0 ? "/" : text.substr(0, slash);
        entry = slash == std::string::npos ? text : text.substr(slash + 1);
        if (entry.empty() || entry == "." || entry == "..") {  // "a/..", "/": the folder named by the whole text
            where = text;
            entry = ".";
        }
        Fd next(openat(folder.fd, where.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        std::swap(folder.fd, next.fd);
    }
    return false;
}

void read_folder(Walk& w, Folder f, int fd);

void read_names(Walk& w, const Folder& f, int fd) {
    if (interrupted()) return;  // SIGINT or SIGTERM: the audit stops with what the walk found
    Fd listing(dup(fd));
    DIR* d = listing.fd >= 0 ? fdopendir(listing.fd) : nullptr;
    if (!d) {
        w.entries.push_back(unreadable_folder(f.path, f.below, errno));
        return;
    }
    listing.release();
    std::vector<std::string> names;
    errno = 0;
    while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
    for (const std::string& name : names) {
        Folder child{(f.path == "/" ? "" : f.path) + "/" + name, joined(f.below, name), nullptr, f.chain};
        WalkEntry file;
        file.path = child.path;
        file.below = child.below;
        file.in = f.route;
        file.name = name;
        struct stat st {};
        if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            w.entries.push_back(std::move(file));  // gone meanwhile: the open says so
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            struct stat target {};
            if (fstatat(fd, name.c_str(), &target, 0) != 0) {
                file.problem = std::string("cannot open: ") + std::strerror(errno);
            } else if (!leads_inside(w, fd, name)) {
                file.problem = kOutside;
                file.folder = S_ISDIR(target.st_mode);
            } else if (S_ISDIR(target.st_mode)) {
                child.route =
                    std::make_shared<FolderRoute>(FolderRoute{f.route, name, true, target.st_dev, target.st_ino});
                w.links.push_back(std::move(child));
                continue;
            } else {
                file.link = true;
                file.dev = target.st_dev;
                file.ino = target.st_ino;
            }
            w.entries.push_back(std::move(file));
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            w.entries.push_back(std::move(file));
            continue;
        }
        if (!w.visited.insert({st.st_dev, st.st_ino}).second) {  // a bind mount, or reached by a link before
            w.notes.repeats.push_back(child.path);
            continue;
        }
        child.chain.push_back({st.st_dev, st.st_ino});
        child.route = std::make_shared<FolderRoute>(FolderRoute{f.route, name, false, st.st_dev, st.st_ino});
        Fd sub(openat(fd, name.c_str(), kDirectoryFlags | O_NOFOLLOW));
        if (sub.fd < 0 || id_of(sub.fd) != FolderId{st.st_dev, st.st_ino}) {
            w.entries.push_back(unreadable_folder(child.path, child.below, sub.fd < 0 ? errno : ESTALE));
            continue;
        }
        read_folder(w, std::move(child), sub.fd);
    }
}

void read_folder(Walk& w, Folder f, int fd) { read_names(w, f, fd); }

int open_route(const FolderRoute& r, FolderCache& cache);

// Links in path order, the real tree first: a folder reached both ways is
// listed under its real path.
void follow_links(Walk& w) {
    FolderCache cache;
    while (!w.links.empty()) {
        std::vector<Folder> batch;
        batch.swap(w.links);
        std::sort(batch.begin(), batch.end(), [](const Folder& a, const Folder& b) { return a.path < b.path; });
        for (Folder& link : batch) {
            FolderId id{link.route->dev, link.route->ino};
            int parent = open_route(*link.route->parent, cache);
            std::string text = parent >= 0 ? link_text(parent, link.route->name, link.path) : link.path + " -> ?";
            if (std::find(link.chain.begin(), link.chain.end(), id) != link.chain.end()) {
                w.notes.loops.push_back(text);
            } else if (!w.visited.insert(id).second) {
                w.notes.repeats.push_back(text);
            } else {
                w.notes.followed.push_back(text);
                link.chain.push_back(id);
                int fd = open_route(*link.route, cache);
                if (fd < 0) {
                    w.entries.push_back(unreadable_folder(link.path, link.below, errno));
                    continue;
                }
                Fd own(dup(fd));
                read_folder(w, std::move(link), own.fd);
            }
        }
    }
}

// The descriptor of a folder of the walk, through the cache: the chain of
// folders down to it is reused as far as it is the same.
int open_route(const FolderRoute& r, FolderCache& cache) {
    std::vector<const FolderRoute*> chain;
    for (const FolderRoute* p = &r; p; p = p->parent.get()) chain.push_back(p);
    std::reverse(chain.begin(), chain.end());
    size_t same = 0;
    while (same < chain.size() && same < cache.chain.size() && cache.chain[same].first == chain[same]) ++same;
    while (cache.chain.size() > same) {
        close(cache.chain.back().second);
        cache.chain.pop_back();
    }
    for (size_t i = same; i < chain.size(); ++i) {
        const FolderRoute& step = *chain[i];
        int fd = i == 0 ? open(step.name.c_str(), kDirectoryFlags)
                        : openat(cache.chain.back().second, step.name.c_str(),
                                 kDirectoryFlags | (step.link ? 0 : O_NOFOLLOW));
        if (fd < 0) return -1;
        if (id_of(fd) != FolderId{step.dev, step.ino}) {  // replaced since the walk read it
            close(fd);
            errno = ESTALE;
            return -1;
        }
        cache.chain.push_back({&step, fd});
    }
    return cache.chain.back().second;
}

}  // namespace

FolderCache::~FolderCache() {
    for (auto& [route, fd] : chain) close(fd);
}

OpenedFile open_walk_entry(const WalkEntry& e, FolderCache& cache) {
    if (!e.in) return open_audited_file(AT_FDCWD, e.path.c_str(), true);  // named: a link leads where it leads
    int folder = open_route(*e.in, cache);
    if (folder < 0) {
        OpenedFile f;
        f.problem = std::string("cannot open: ") + std::strerror(errno);
        return f;
    }
    OpenedFile f = open_audited_file(folder, e.name.c_str(), e.link);
    if (f.fd >= 0 && e.link && (f.dev != e.dev || f.ino != e.ino)) {  // the link was changed after the walk
        close(f.fd);
        f = {};
        f.problem = kOutside;
    }
    return f;
}

std::vector<WalkEntry> walk_paths(const std::vector<std::string>& paths, WalkNotes& notes) {
    Walk w{{}, {}, {}, {}, notes};
    std::vector<std::string> trimmed;
    for (std::string p : paths) {
        while (p.size() > 1 && p.back() == '/') p.pop_back();
        trimmed.push_back(p);
        struct stat st {};
        if (stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) w.roots.insert({st.st_dev, st.st_ino});
    }
    std::vector<WalkEntry> all;
    for (const std::string& p : trimmed) {
        Fd root(open(p.c_str(), kDirectoryFlags));
        if (root.fd < 0) {
            size_t slash = p.find_last_of('/');
            WalkEntry named;
            named.path = p;
            named.below = slash == std::string::npos ? p : p.substr(slash + 1);
            all.push_back(std::move(named));
            continue;
        }
        FolderId id = id_of(root.fd);
        if (!w.visited.insert(id).second) {
            notes.given_twice.push_back(p);
            continue;
        }
        Route route = std::make_shared<FolderRoute>(FolderRoute{nullptr, p, false, id.first, id.second});
        read_folder(w, {p, "", route, {id}}, root.fd);
        follow_links(w);
        std::sort(w.entries.begin(), w.entries.end(),
                  [](const WalkEntry& a, const WalkEntry& b) { return a.path < b.path; });
        for (WalkEntry& e : w.entries) all.push_back(std::move(e));
        w.entries.clear();
    }
    return all;
}

}  // namespace probe
