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
    Route route;          // its parent is the folder holding the link
    uint32_t parent = 0;  // that folder's index among the entries' folders
};

struct Walk {
    WalkEntries entries;
    std::vector<LinkedFolder> links;
    std::set<FolderId> visited;
    std::set<FolderId> roots;  // the folders the user named
    size_t max_depth;          // folders held open at once
    WalkNotes& notes;
    size_t most = SIZE_MAX;    // entries, past which the walk stops (entries.cut)
};

size_t depth_allowed() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1 << 20;
    return limit.rlim_cur > 2 * kSpareDescriptors ? limit.rlim_cur - kSpareDescriptors : limit.rlim_cur / 2;
}

// The name of an entry, kept in the blocks.
constexpr size_t kBlockSize = 64 << 10;

void add_entry(WalkEntries& entries, uint32_t folder, std::string_view name, uint32_t flags,
               std::string problem = {}, FolderId id = {}) {
    WalkEntries::Packed p;
    p.folder = folder;
    if (entries.blocks.empty() || entries.blocks.back().size() + name.size() > kBlockSize) {
        entries.blocks.emplace_back();
        entries.blocks.back().reserve(std::max(kBlockSize, name.size()));
    }
    std::string& block = entries.blocks.back();
    p.block = static_cast<uint32_t>(entries.blocks.size() - 1);
    p.at = static_cast<uint32_t>(block.size());
    block.append(name);
    p.size = static_cast<uint32_t>(name.size()) | flags;
    if (!problem.empty() || id != FolderId{}) {
        p.extra = static_cast<uint32_t>(entries.extras.size());
        entries.extras.push_back({std::move(problem), id.first, id.second});
    }
    entries.packed.push_back(p);
}

void unreadable_folder(WalkEntries& entries, uint32_t parent, std::string_view name, const std::string& why) {
    add_entry(entries, parent, name, WalkEntries::kFolder, "cannot read folder: " + why);
}

uint32_t add_folder(WalkEntries& entries, Route route, uint32_t parent) {
    entries.folders.push_back({std::move(route), parent});
    return static_cast<uint32_t>(entries.folders.size() - 1);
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
    uint32_t folder = 0;  // among the entries' folders
    Fd fd;
    std::vector<std::string> names;
    size_t next = 0;
    size_t path_size = 0, below_size = 0;  // its own path and below, to come back to
};

// The folder `fd` and every real folder below it, depth first and without
// recursion: what is held is one descriptor and the names of each level,
// and the paths of the folder being read.  `held` folders are open above it.
// `parent` is the index of the folder holding it, kNone for a named folder.
void read_tree(Walk& w, std::string path, std::string below, Route route, uint32_t parent, Fd fd, size_t held) {
    std::vector<Level> levels;
    auto enter = [&](Route r, uint32_t up, Fd f) {
        if (interrupted()) return;  // SIGINT or SIGTERM: the audit stops with what the walk found
        Level level;
        if (!list_names(f.fd, level.names)) {
            if (up == WalkEntries::kNone)
                add_entry(w.entries, up, path, WalkEntries::kFolder | WalkEntries::kNoBelow,
                          "cannot read folder: " + std::string(std::strerror(errno)));
            else
                unreadable_folder(w.entries, up, r->name, std::strerror(errno));
            return;
        }
        level.folder = add_folder(w.entries, r, up);
        level.route = std::move(r);
        level.fd = std::move(f);
        level.path_size = path.size();
        level.below_size = below.size();
        levels.push_back(std::move(level));
    };
    enter(std::move(route), parent, std::move(fd));
    while (!levels.empty()) {
        if (w.entries.size() >= w.most) {
            w.entries.cut = true;
            return;
        }
        Level& top = levels.back();
        path.resize(top.path_size);
        below.resize(top.below_size);
        if (top.next == top.names.size()) {
            levels.pop_back();
            continue;
        }
        std::string name = std::move(top.names[top.next++]);
        uint32_t in = top.folder;
        struct stat st {};
        if (fstatat(top.fd.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            add_entry(w.entries, in, name, 0);  // gone meanwhile: the open says so
            continue;
        }
        uint32_t flags = 0;
        std::string problem;
        FolderId id{};
        if (S_ISLNK(st.st_mode)) {
            LinkCheck c = check_link(w, top.fd.fd, name);
            if (c.problem.empty() && c.folder) {
                w.links.push_back({child_path(path, name), joined(below, name),
                                   std::make_shared<FolderRoute>(FolderRoute{top.route, name, true, c.id.first,
                                                                             c.id.second}),
                                   in});
                continue;
            }
            problem = std::move(c.problem);
            flags = (c.folder ? WalkEntries::kFolder : 0) | (problem.empty() ? WalkEntries::kLink : 0);
            id = c.id;
        }
        if (!S_ISDIR(st.st_mode)) {
            add_entry(w.entries, in, name, flags, std::move(problem), id);
            continue;
        }
        if (!w.visited.insert({st.st_dev, st.st_ino}).second) {  // a bind mount, or reached by a link before
            w.notes.repeats.push_back(child_path(path, name));
            continue;
        }
        if (held + levels.size() >= w.max_depth) {
            unreadable_folder(w.entries, in, name, too_deep(levels.size()));
            continue;
        }
        Fd sub(openat(top.fd.fd, name.c_str(), kDirectoryFlags | O_NOFOLLOW));
        if (sub.fd < 0 || id_of(sub.fd) != FolderId{st.st_dev, st.st_ino}) {
            unreadable_folder(w.entries, in, name, std::strerror(sub.fd < 0 ? errno : ESTALE));
            continue;
        }
        Route child = std::make_shared<FolderRoute>(FolderRoute{top.route, name, false, st.st_dev, st.st_ino});
        path = child_path(path, name);
        below = joined(below, name);
        enter(std::move(child), in, std::move(sub));  // `top` is no more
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
    while (!w.links.empty() && !interrupted() && !w.entries.cut) {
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
                    if (errno == ESTALE)  // it leads elsewhere than where it was checked to
                        add_entry(w.entries, link.parent, link.route->name, WalkEntries::kFolder, kChanged);
                    else
                        unreadable_folder(w.entries, link.parent, link.route->name, std::strerror(errno));
                    continue;
                }
                size_t held = route_depth(link.route.get()) + 1;
                read_tree(w, link.path, link.below, link.route, link.parent, std::move(own), held);
            }
        }
    }
}

// The folder's path as the probe shows it, and below the walked folder.
void route_paths(const FolderRoute& r, std::string& path, std::string& below) {
    std::vector<const FolderRoute*> chain;
    for (const FolderRoute* p = &r; p; p = p->parent.get()) chain.push_back(p);
    path = chain.back()->name;
    below.clear();
    for (size_t k = chain.size() - 1; k-- > 0;) {
        path = child_path(path, chain[k]->name);
        below = joined(below, chain[k]->name);
    }
}

std::string_view name_of(const WalkEntries& entries, const WalkEntries::Packed& p) {
    constexpr uint32_t mask = (1u << WalkEntries::kSizeBits) - 1;
    return std::string_view(entries.blocks[p.block]).substr(p.at, p.size & mask);
}

// The entries [first, end) of one argument, and its folders from
// first_folder, in the order of their paths without making them: within a
// folder, its files by name and its folders as their names with a '/',
// since every path below a folder begins with that.  So each folder's
// files sorted, then the tree walked depth first.
void sort_by_path(WalkEntries& entries, size_t first, uint32_t first_folder) {
    using Packed = WalkEntries::Packed;
    const size_t n = entries.size() - first;
    const uint32_t folders = static_cast<uint32_t>(entries.folders.size());
    if (n < 2 || first_folder == folders) return;
    auto begin = entries.packed.begin() + static_cast<long>(first);
    // By folder, then name; a named entry (the argument itself) first.
    auto folder_key = [](const Packed& p) { return p.folder == WalkEntries::kNone ? 0 : uint64_t{p.folder} + 1; };
    std::sort(begin, entries.packed.end(), [&](const Packed& a, const Packed& b) {
        if (a.folder != b.folder) return folder_key(a) < folder_key(b);
        return name_of(entries, a) < name_of(entries, b);
    });
    // Each folder's range of entries, and its folders sorted as names with a '/'.
    const uint32_t count = folders - first_folder;
    std::vector<size_t> lo(count, 0), hi(count, 0);
    size_t named = 0;
    for (size_t k = 0; k < n; ++k) {
        const Packed& p = entries.packed[first + k];
        if (p.folder == WalkEntries::kNone) {
            named = k + 1;
            continue;
        }
        uint32_t f = p.folder - first_folder;
        if (hi[f] == 0) lo[f] = k;
        hi[f] = k + 1;
    }
    std::vector<std::string> keys(count);
    std::vector<uint32_t> children;  // by parent, then key
    for (uint32_t f = 0; f < count; ++f) {
        const WalkEntries::Folder& folder = entries.folders[first_folder + f];
        if (folder.parent == WalkEntries::kNone || folder.parent < first_folder) continue;
        keys[f] = folder.route->name + "/";
        children.push_back(f);
    }
    std::sort(children.begin(), children.end(), [&](uint32_t a, uint32_t b) {
        uint32_t pa = entries.folders[first_folder + a].parent, pb = entries.folders[first_folder + b].parent;
        return pa != pb ? pa < pb : keys[a] < keys[b];
    });
    std::vector<size_t> kids_lo(count, 0), kids_hi(count, 0);
    for (size_t k = 0; k < children.size(); ++k) {
        uint32_t parent = entries.folders[first_folder + children[k]].parent - first_folder;
        if (kids_hi[parent] == 0) kids_lo[parent] = k;
        kids_hi[parent] = k + 1;
    }
    // Depth first, without recursion: each level's next file and next folder.
    struct Cursor {
        uint32_t folder;
        size_t file, kid;
    };
    std::vector<uint32_t> order;
    order.reserve(n);
    for (size_t k = 0; k < named; ++k) order.push_back(static_cast<uint32_t>(k));
    std::vector<Cursor> stack;
    for (uint32_t f = 0; f < count; ++f)
        if (entries.folders[first_folder + f].parent == WalkEntries::kNone ||
            entries.folders[first_folder + f].parent < first_folder)
            stack.push_back({f, lo[f], kids_lo[f]});
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
        Cursor& c = stack.back();
        bool file = c.file < hi[c.folder], kid = c.kid < kids_hi[c.folder];
        if (!file && !kid) {
            stack.pop_back();
            continue;
        }
        if (file && kid) file = name_of(entries, entries.packed[first + c.file]) < std::string_view(keys[children[c.kid]]);
        if (file) {
            order.push_back(static_cast<uint32_t>(c.file++));
            continue;
        }
        uint32_t sub = children[c.kid++];
        stack.push_back({sub, lo[sub], kids_lo[sub]});  // `c` is no more
    }
    std::vector<Packed> sorted;
    sorted.reserve(order.size());
    for (uint32_t k : order) sorted.push_back(entries.packed[first + k]);
    std::copy(sorted.begin(), sorted.end(), begin);
}

}  // namespace

WalkEntry WalkEntries::operator[](size_t i) const {
    const Packed& p = packed[i];
    std::string_view name = name_of(*this, p);
    WalkEntry e;
    if (p.folder == kNone) {
        e = named_entry(std::string(name));
        if (p.size & kNoBelow) e.below_size = 0;
    } else {
        const Folder& f = folders[p.folder];
        std::string below;
        route_paths(*f.route, e.path, below);
        e.path = child_path(e.path, std::string(name));
        e.below_size = static_cast<uint32_t>(joined(below, std::string(name)).size());
        e.in = f.route;
    }
    e.folder = (p.size & kFolder) != 0;
    e.link = (p.size & kLink) != 0;
    if (p.extra != kNone) {
        const Extra& x = extras[p.extra];
        if (!x.problem.empty()) e.problem = x.problem;
        e.dev = x.dev;
        e.ino = x.ino;
    }
    return e;
}

WalkEntry named_entry(const std::string& path) {
    WalkEntry e;
    e.path = path;
    size_t slash = path.find_last_of('/');
    e.below_size = static_cast<uint32_t>(path.size() - (slash == std::string::npos ? 0 : slash + 1));
    if (path.find('\0') != std::string::npos)
        e.problem = "its name holds a NUL byte, which no file name does (a list of NUL-separated names needs -0)";
    return e;
}

std::string_view entry_name(const WalkEntries& entries, size_t i) { return name_of(entries, entries.packed[i]); }

void add_named_entry(WalkEntries& entries, const std::string& path) { add_entry(entries, WalkEntries::kNone, path, 0); }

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

WalkEntries walk_paths(const std::vector<std::string>& paths, WalkNotes& notes, size_t most) {
    // One list of every entry, each argument's sorted in its place: a
    // second copy of them (or of the paths) would double the audit's memory.
    Walk w{{}, {}, {}, folder_ids(paths), depth_allowed(), notes, most};
    for (std::string p : paths) {
        while (p.size() > 1 && p.back() == '/') p.pop_back();
        size_t first = w.entries.size();
        Fd root(p.find('\0') == std::string::npos ? open(p.c_str(), kDirectoryFlags) : -1);
        if (root.fd < 0) {
            add_named_entry(w.entries, p);
            continue;
        }
        FolderId id = id_of(root.fd);
        if (!w.visited.insert(id).second) {
            notes.given_twice.push_back(p);
            continue;
        }
        Route route = std::make_shared<FolderRoute>(FolderRoute{nullptr, p, false, id.first, id.second});
        uint32_t first_folder = static_cast<uint32_t>(w.entries.folders.size());
        read_tree(w, p, "", route, WalkEntries::kNone, std::move(root), 0);
        follow_links(w);
        if (w.entries.cut) break;
        sort_by_path(w.entries, first, first_folder);
    }
    return std::move(w.entries);
}

}  // namespace probe
