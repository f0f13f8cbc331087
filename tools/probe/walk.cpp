// SPDX-License-Identifier: Apache-2.0
#include "walk.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

namespace probe {
namespace {

using FolderId = std::pair<dev_t, ino_t>;

struct Folder {
    std::string path, below;
    std::vector<FolderId> chain;  // the real folders from the argument down to this one
};

// `visited` and `notes` last for all the arguments of a walk; `entries` and `links` are emptied
// for each one.
struct Walk {
    std::vector<WalkEntry> entries;
    std::vector<Folder> links;  // symbolic links to folders, followed after the real tree
    std::set<FolderId> visited;
    WalkNotes& notes;
};

std::string joined(const std::string& a, const std::string& b) { return a.empty() ? b : a + "/" + b; }

std::string link_text(const std::string& link) {
    char target[4096];
    // readlink writes no terminating zero, so the text is built from the length it returns; a
    // target longer than the buffer is cut.
    ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    return link + " -> " + (n >= 0 ? std::string(target, static_cast<size_t>(n)) : std::string("?"));
}

// The caller has already put `start` in `visited` and at the end of its own chain. Folders wait on
// an explicit stack, so a deep tree costs no recursion, and entries come out unsorted.
void read_folders(Walk& w, Folder start) {
    std::vector<Folder> stack = {std::move(start)};
    while (!stack.empty()) {
        Folder f = std::move(stack.back());
        stack.pop_back();
        DIR* d = opendir(f.path.c_str());
        if (!d) {
            w.entries.push_back({f.path, f.below, std::string("cannot read folder: ") + std::strerror(errno), true});
            continue;
        }
        std::vector<std::string> names;
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
        // Closed before any child is read, so one folder at most is open at a time, however deep
        // the tree.
        closedir(d);
        for (const std::string& name : names) {
            Folder child{(f.path == "/" ? "" : f.path) + "/" + name, joined(f.below, name), f.chain};
            struct stat st {};
            // lstat comes first so that a link is seen as a link. For a link to a file, `st` then
            // describes the target; a dangling link, or a name lstat fails on, is not taken for a
            // folder and is listed as a file.
            if (lstat(child.path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
                if (stat(child.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                    w.links.push_back(std::move(child));
                    continue;
                }
            }
            if (!S_ISDIR(st.st_mode)) {
                w.entries.push_back({child.path, child.below, ""});
                continue;
            }
            // Device and inode together identify a folder, since inode numbers repeat across file
            // systems. Inserting before the push keeps a second path from queueing it again.
            if (!w.visited.insert({st.st_dev, st.st_ino}).second) {  // a bind mount, or reached by a link before
                w.notes.repeats.push_back(child.path);
                continue;
            }
            child.chain.push_back({st.st_dev, st.st_ino});
            stack.push_back(std::move(child));
        }
    }
}

// Links in path order, the real tree first: a folder reached both ways is
// listed under its real path.
void follow_links(Walk& w) {
    while (!w.links.empty()) {
        std::vector<Folder> batch;
        // read_folders adds the links it finds to w.links, so the batch is taken out first; new
        // ones wait for the next round.
        batch.swap(w.links);
        std::sort(batch.begin(), batch.end(), [](const Folder& a, const Folder& b) { return a.path < b.path; });
        for (Folder& link : batch) {
            struct stat st {};
            if (stat(link.path.c_str(), &st) != 0) continue;
            FolderId id{st.st_dev, st.st_ino};
            // Asked before `visited`, which holds every folder of the chain too and would make a
            // loop look like a repeat. For /a/b/up -> /a the chain is /a, /a/b, so the link is a
            // loop.
            if (std::find(link.chain.begin(), link.chain.end(), id) != link.chain.end()) {
                w.notes.loops.push_back(link_text(link.path));
            } else if (!w.visited.insert(id).second) {
                w.notes.repeats.push_back(link_text(link.path));
            } else {
                w.notes.followed.push_back(link_text(link.path));
                link.chain.push_back(id);
                read_folders(w, std::move(link));
            }
        }
    }
}

}  // namespace

std::vector<WalkEntry> walk_paths(const std::vector<std::string>& paths, WalkNotes& notes) {
    Walk w{{}, {}, {}, notes};
    std::vector<WalkEntry> all;
    for (std::string p : paths) {
        while (p.size() > 1 && p.back() == '/') p.pop_back();
        struct stat st {};
        if (stat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            size_t slash = p.find_last_of('/');
            all.push_back({p, slash == std::string::npos ? p : p.substr(slash + 1), ""});
            continue;
        }
        // Given "a" and then "a/b", the second is noted here and adds no entries; given "a/b"
        // first, the walk of "a" notes b as a repeat instead.
        if (!w.visited.insert({st.st_dev, st.st_ino}).second) {
            notes.given_twice.push_back(p);
            continue;
        }
        read_folders(w, {p, "", {{st.st_dev, st.st_ino}}});
        follow_links(w);
        std::sort(w.entries.begin(), w.entries.end(),
                  [](const WalkEntry& a, const WalkEntry& b) { return a.path < b.path; });
        for (WalkEntry& e : w.entries) all.push_back(std::move(e));
        // The entries were moved from; clearing them keeps the next argument's sort to its own
        // files.
        w.entries.clear();
    }
    return all;
}

}  // namespace probe
