// SPDX-License-Identifier: Apache-2.0
#include "walk/walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include "isolation/interrupts.h"
#include "walk/link_steps.h"

namespace probe {
namespace {

using Route = std::shared_ptr<const FolderRoute>;

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;

// Descriptors left to the rest of the audit (the workers' sockets, the file
// being handed over) while the walk holds one for each folder level.
constexpr rlim_t kSpareDescriptors = 64;

constexpr char kOutside[] = "link leads outside the audited folders";
constexpr char kChanged[] = "link changed during the audit: not followed";
constexpr char kFolderChanged[] = "changed during the audit: a folder on its way is not the one walked";

// A symbolic link to a folder inside, walked after the real tree.
struct LinkedFolder {
    std::string path, below;
    Route route;  // its parent is the folder holding the link
};

struct Walk {
    WalkEntries entries;
    std::vector<LinkedFolder> links;
    std::set<FolderId> visited;
    std::set<FolderId> roots;  // the folders the user named
    size_t max_depth;          // folders held open at once
    WalkNotes& notes;
};

size_t depth_allowed() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1 << 20;
    return limit.rlim_cur > 2 * kSpareDescriptors ? limit.rlim_cur - kSpareDescriptors : limit.rlim_cur / 2;
}

WalkEntry unreadable_folder(const std::string& path, const std::string& below, const std::string& why) {
    WalkEntry e;
    e.path = path;
    e.below_size = static_cast<uint32_t>(below.size());
    e.problem = "cannot read folder: " + why;
    e.folder = true;
    return e;
}

std::string too_deep(size_t levels) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    return "deeper than " + std::to_string(levels) + " levels, as many as the descriptor limit (ulimit -n " +
           std::to_string(limit.rlim_cur) + ") allows";
}

std::string joined(const std::string& a, const std::string& b) { return a.empty() ? b : a + "/" + b; }

std::string child_path(const std::string& folder, const std::string& name) {
    return (folder == "/" ? "" : folder) + "/" + name;
}

std::string link_text(int dirfd, const std::string& name, const std::string& shown) {
    std::string target(4096, '\0');
    ssize_t n = readlinkat(dirfd, name.c_str(), target.data(), target.size());
    return shown + " -> " + (n >= 0 ? target.substr(0, static_cast<size_t>(n)) : std::string("?"));
}

bool on_route(const FolderRoute* r, FolderId id) {
    for (; r; r = r->parent.get())
        if (r->dev == id.first && r->ino == id.second) return true;
    return false;
}

size_t route_depth(const FolderRoute* r) {
    size_t n = 0;
    for (; r; r = r->parent.get()) ++n;
    return n;
}

// What the symbolic link `name` of `folder` leads to, followed by the probe
// one name at a time: a file or a folder inside the audited folders, and
// the identity of the very entry checked, which is all the audit opens
// through the link later.
struct LinkCheck {
    std::string problem;
    bool folder = false;
    FolderId id{};
};

LinkCheck check_link(const Walk& w, int folder, const std::string& name) {
    LinkCheck c;
    PathEnd end = follow_path(folder, name, {});
    if (end.err || !end.found) {
        // Where it would lead, as far as it goes.
        bool inside = end.folder.fd >= 0 && below_a_root(w.roots, end.folder.fd);
        c.problem = !inside                          ? kOutside
                    : end.err && end.err != ENOENT   ? "cannot follow link: " + std::string(std::strerror(end.err))
                                                     : kDangling;
        return c;
    }
    c.id = {end.st.st_dev, end.st.st_ino};
    if (!S_ISDIR(end.st.st_mode)) {
        if (!below_a_root(w.roots, end.folder.fd)) c.problem = kOutside;
        return c;
    }
    c.folder = true;
    Fd target(openat(end.folder.fd, end.entry.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (target.fd < 0 || id_of(target.fd) != c.id)
        c.problem = "cannot follow link: " + std::string(std::strerror(target.fd < 0 ? errno : ESTALE));
    else if (!below_a_root(w.roots, target.fd))
        c.problem = kOutside;
    return c;
}

// The names in the folder `fd` but "." and ".."; false with errno.
bool list_names(int fd, std::vector<std::string>& names) {
    int listing = openat(fd, ".", kDirectoryFlags);
    DIR* d = listing >= 0 ? fdopendir(listing) : nullptr;
    if (!d) {
        int err = errno;
        if (listing >= 0) close(listing);
        errno = err;
        return false;
    }
    while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
    return true;
}

// A folder of the walk being read: its descriptor, and its names.
struct Level {
    Route route;
    Fd fd;
    std::vector<std::string> names;
    size_t next = 0;
    size_t path_size = 0, below_size = 0;  // its own path and below, to come back to
};

// The folder `fd` and every real folder below it, depth first and without
// recursion: what is held is one descriptor and the names of each level,
// and the paths of the folder being read.  `held` folders are open above it.
void read_tree(Walk& w, std::string path, std::string below, Route route, Fd fd, size_t held) {
    std::vector<Level> levels;
    auto enter = [&](Route r, Fd f) {
        if (interrupted()) return;  // SIGINT or SIGTERM: the audit stops with what the walk found
        Level level;
        if (!list_names(f.fd, level.names)) {
            w.entries.push_back(unreadable_folder(path, below, std::strerror(errno)));
            return;
        }
        level.route = std::move(r);
        level.fd = std::move(f);
        level.path_size = path.size();
        level.below_size = below.size();
        levels.push_back(std::move(level));
    };
    enter(std::move(route), std::move(fd));
    while (!levels.empty()) {
        Level& top = levels.back();
        path.resize(top.path_size);
        below.resize(top.below_size);
        if (top.next == top.names.size()) {
            levels.pop_back();
            continue;
        }
        std::string name = std::move(top.names[top.next++]);
        WalkEntry file;
        file.path = child_path(path, name);
        std::string file_below = joined(below, name);
        file.below_size = static_cast<uint32_t>(file_below.size());
        file.in = top.route;
        struct stat st {};
        if (fstatat(top.fd.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            w.entries.push_back(std::move(file));  // gone meanwhile: the open says so
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            LinkCheck c = check_link(w, top.fd.fd, name);
            if (c.problem.empty() && c.folder) {
                w.links.push_back({std::move(file.path), std::move(file_below),
                                   std::make_shared<FolderRoute>(FolderRoute{top.route, name, true, c.id.first,
                                                                             c.id.second})});
                continue;
            }
            file.problem = std::move(c.problem);
            file.folder = c.folder;
            file.link = file.problem.empty();
            file.dev = c.id.first;
            file.ino = c.id.second;
        }
        if (!S_ISDIR(st.st_mode)) {
            w.entries.push_back(std::move(file));
            continue;
        }
        if (!w.visited.insert({st.st_dev, st.st_ino}).second) {  // a bind mount, or reached by a link before
            w.notes.repeats.push_back(file.path);
            continue;
        }
        if (held + levels.size() >= w.max_depth) {
            w.entries.push_back(unreadable_folder(file.path, file_below, too_deep(levels.size())));
            continue;
        }
        Fd sub(openat(top.fd.fd, name.c_str(), kDirectoryFlags | O_NOFOLLOW));
        if (sub.fd < 0 || id_of(sub.fd) != FolderId{st.st_dev, st.st_ino}) {
            w.entries.push_back(unreadable_folder(file.path, file_below, std::strerror(sub.fd < 0 ? errno : ESTALE)));
            continue;
        }
        Route child = std::make_shared<FolderRoute>(FolderRoute{top.route, name, false, st.st_dev, st.st_ino});
        path = std::move(file.path);
        below = std::move(file_below);
        enter(std::move(child), std::move(sub));  // `top` is no more
    }
}

// One folder of a route below the folder `parent`: a real one by its name
// (O_NOFOLLOW), one reached through a symbolic link by following the link
// again one name at a time, the folder itself opened O_NOFOLLOW in the
// folder holding it.
int open_step(int parent, const FolderRoute& step) {
    if (!step.link) return openat(parent, step.name.c_str(), kDirectoryFlags | O_NOFOLLOW);
    PathEnd end = follow_path(parent, step.name, {});
    if (end.err || !end.found) {
        errno = end.err ? end.err : ENOENT;
        return -1;
    }
    return openat(end.folder.fd, end.entry.c_str(), kDirectoryFlags | O_NOFOLLOW);
}

// Closes the folders of the cache above the last one, to be opened again
// when needed; false when there were none.
bool free_descriptors(FolderCache& cache) {
    bool freed = false;
    for (size_t i = 0; i + 1 < cache.chain.size(); ++i)
        if (cache.chain[i].second >= 0) {
            close(cache.chain[i].second);
            cache.chain[i].second = -1;
            freed = true;
        }
    return freed;
}

// The descriptor of a folder of the walk, through the cache: the chain of
// folders down to it is reused as far as it is the same, and each folder
// opened is checked to be the one the walk read.
int open_route(const FolderRoute& r, FolderCache& cache) {
    std::vector<const FolderRoute*> chain;
    for (const FolderRoute* p = &r; p; p = p->parent.get()) chain.push_back(p);
    std::reverse(chain.begin(), chain.end());
    size_t same = 0;
    while (same < chain.size() && same < cache.chain.size() && cache.chain[same].first == chain[same]) ++same;
    while (same > 0 && cache.chain[same - 1].second < 0) --same;  // closed to free descriptors
    while (cache.chain.size() > same) {
        if (cache.chain.back().second >= 0) close(cache.chain.back().second);
        cache.chain.pop_back();
    }
    for (size_t i = same; i < chain.size(); ++i) {
        const FolderRoute& step = *chain[i];
        auto open_it = [&] {
            return i == 0 ? open(step.name.c_str(), kDirectoryFlags) : open_step(cache.chain.back().second, step);
        };
        int fd = open_it();
        if (fd < 0 && errno == EMFILE && free_descriptors(cache)) fd = open_it();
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

// Links in path order, the real tree first: a folder reached both ways is
// listed under its real path.
void follow_links(Walk& w) {
    FolderCache cache;
    while (!w.links.empty() && !interrupted()) {
        std::vector<LinkedFolder> batch;
        batch.swap(w.links);
        std::sort(batch.begin(), batch.end(),
                  [](const LinkedFolder& a, const LinkedFolder& b) { return a.path < b.path; });
        for (LinkedFolder& link : batch) {
            FolderId id{link.route->dev, link.route->ino};
            int parent = open_route(*link.route->parent, cache);
            std::string text = parent >= 0 ? link_text(parent, link.route->name, link.path) : link.path + " -> ?";
            if (on_route(link.route->parent.get(), id)) {
                w.notes.loops.push_back(text);
            } else if (!w.visited.insert(id).second) {
                w.notes.repeats.push_back(text);
            } else {
                w.notes.followed.push_back(text);
                int fd = open_route(*link.route, cache);
                Fd own(fd >= 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1);
                if (own.fd < 0) {
                    WalkEntry row = unreadable_folder(link.path, link.below, std::strerror(errno));
                    if (errno == ESTALE) row.problem = kChanged;  // it leads elsewhere than where it was checked to
                    w.entries.push_back(std::move(row));
                    continue;
                }
                size_t held = route_depth(link.route.get()) + 1;
                read_tree(w, link.path, link.below, link.route, std::move(own), held);
            }
        }
    }
}

}  // namespace

FolderCache::~FolderCache() {
    for (auto& [route, fd] : chain)
        if (fd >= 0) close(fd);
}

OpenedFile open_walk_entry(const WalkEntry& e, FolderCache& cache) {
    if (!e.in) return open_audited_file(AT_FDCWD, e.path.c_str(), true);  // named: a link leads where it leads
    OpenedFile f;
    int folder = open_route(*e.in, cache);
    if (folder < 0) {
        f.problem = errno == ESTALE ? kFolderChanged : std::string("cannot open: ") + std::strerror(errno);
        return f;
    }
    std::string name = e.path.substr(e.path.find_last_of('/') + 1);
    if (!e.link) return open_audited_file(folder, name.c_str(), false);
    // The link followed again, one name at a time: only the entry the walk
    // checked is opened, in the folder holding it.
    PathEnd end = follow_path(folder, name, {});
    FileIdentity checked{e.dev, e.ino};
    if (!end.err && end.found) f = open_audited_file(end.folder.fd, end.entry.c_str(), false, &checked);
    if (end.err || !end.found || f.not_expected) f.problem = kChanged;
    return f;
}

WalkEntries walk_paths(const std::vector<std::string>& paths, WalkNotes& notes) {
    std::vector<std::string> trimmed;
    for (std::string p : paths) {
        while (p.size() > 1 && p.back() == '/') p.pop_back();
        trimmed.push_back(p);
    }
    // One list of every entry, each argument's sorted in its place: a
    // second copy of them would double the audit's memory.
    Walk w{{}, {}, {}, folder_ids(trimmed), depth_allowed(), notes};
    for (const std::string& p : trimmed) {
        size_t first = w.entries.size();
        Fd root(open(p.c_str(), kDirectoryFlags));
        if (root.fd < 0) {
            size_t slash = p.find_last_of('/');
            WalkEntry named;
            named.path = p;
            named.below_size = static_cast<uint32_t>(slash == std::string::npos ? p.size() : p.size() - slash - 1);
            w.entries.push_back(std::move(named));
            continue;
        }
        FolderId id = id_of(root.fd);
        if (!w.visited.insert(id).second) {
            notes.given_twice.push_back(p);
            continue;
        }
        Route route = std::make_shared<FolderRoute>(FolderRoute{nullptr, p, false, id.first, id.second});
        read_tree(w, p, "", route, std::move(root), 0);
        follow_links(w);
        std::sort(w.entries.begin() + static_cast<long>(first), w.entries.end(),
                  [](const WalkEntry& a, const WalkEntry& b) { return a.path < b.path; });
    }
    return std::move(w.entries);
}

}  // namespace probe
