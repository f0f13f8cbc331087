// SPDX-License-Identifier: Apache-2.0
#include "walk/output_place.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace probe {
namespace {

// Turns an output path into an open folder descriptor, plus a file name for files. Both entry
// points go through one helper, which walks the path and asks, at each symbolic link, whether the
// folder holding it is audited. The file variant then checks the last name itself, which that walk
// never sees.
std::string refused(const std::string& path) {
    return "cannot write " + path + ": it is, or passes through, a symbolic link inside an audited folder";
}

// The folder named by `folder_path`, links outside the audited folders
// followed.
bool reach(const std::string& shown, const std::string& folder_path, const std::set<FolderId>& audited, bool make,
           OutputPlace& place, std::string& problem) {
    PathRules rules;
    rules.make_folders = make;
    // Judged by where the link sits, not where it leads: a link outside that points into an
    // audited folder is followed.
    rules.may_follow = [&audited](int folder) { return !below_a_root(audited, folder); };
    // The added "." keeps the folder's own name from being last, so in "out/new" a missing "new"
    // is made too.
    PathEnd end = follow_path(AT_FDCWD, folder_path + "/.", rules);
    if (end.refused) {
        problem = refused(shown);
        return false;
    }
    if (!end.err) place.folder = Fd(openat(end.folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (end.err || place.folder.fd < 0) {
        problem = "cannot write " + shown + ": " + std::strerror(end.err ? end.err : errno);
        return false;
    }
    place.shown = shown;
    return true;
}

}  // namespace

bool place_output_file(const std::string& path, const std::set<FolderId>& audited, OutputPlace& place,
                       std::string& problem) {
    size_t slash = path.find_last_of('/');
    // "a.html" gives ".", "/a.html" gives "/", "d/a.html" gives "d".
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (!reach(path, folder, audited, false, place, problem)) return false;
    place.name = slash == std::string::npos ? path : path.substr(slash + 1);
    struct stat st {};
    // A missing file passes, since fstatat fails.
    if (fstatat(place.folder.fd, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode) &&
        below_a_root(audited, place.folder.fd)) {
        problem = refused(path);
        return false;
    }
    return true;
}

bool place_output_folder(const std::string& path, const std::set<FolderId>& audited, OutputPlace& place,
                         std::string& problem) {
    return reach(path, path, audited, true, place, problem);
}

}  // namespace probe
