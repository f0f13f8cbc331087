// SPDX-License-Identifier: Apache-2.0
#include "apply/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace probe {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string error_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// A hidden name no remedy's output takes (a name starts with no '.').
std::string temporary_name() {
    static unsigned serial = 0;  // one thread names outputs
    char name[64];
    std::snprintf(name, sizeof name, ".svcp-apply-%ld-%u.tmp", static_cast<long>(getpid()), ++serial);
    return name;
}

// A hidden folder's files (ffmpeg's, never a folder) and then the folder.
void remove_folder(int parent, const std::string& name, int fd) {
    int listing = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DIR* d = listing >= 0 ? fdopendir(listing) : nullptr;
    if (d) {
        rewinddir(d);  // a duplicate shares the folder's read position with `fd`
        std::vector<std::string> names;
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
        closedir(d);
        for (const std::string& n : names) unlinkat(fd, n.c_str(), 0);
    } else if (listing >= 0) {
        close(listing);
    }
    unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

}  // namespace

PendingOutput::~PendingOutput() {
    if (folder_of_files && !temp.empty() && folder >= 0 && fd >= 0) remove_folder(folder, temp, fd);
    if (fd >= 0) close(fd);
    if (!folder_of_files && !temp.empty() && folder >= 0) unlinkat(folder, temp.c_str(), 0);
    if (folder >= 0) close(folder);
}

namespace {

// The folders of `segments` but the last made or entered below `top`, each
// opened without following a link; `out.folder` the last, `out.name` and
// `out.shown` the output's.  False with `problem` on failure; `blocked`
// when a link or a file stands where a folder goes.
bool enter_folders(int top, const std::string& top_shown, const std::vector<std::string>& segments,
                   PendingOutput& out, bool& blocked, std::string& problem) {
    blocked = false;
    out.shown = top_shown;
    out.folder = fcntl(top, F_DUPFD_CLOEXEC, 0);
    if (out.folder < 0 || segments.empty()) {
        problem = error_text("cannot open the output folder");
        return false;
    }
    for (size_t k = 0; k + 1 < segments.size(); ++k) {
        const char* name = segments[k].c_str();
        out.shown += "/" + segments[k];
        if (mkdirat(out.folder, name, 0755) != 0 && errno != EEXIST) {
            problem = error_text(("cannot make " + out.shown).c_str());
            return false;
        }
        int next = openat(out.folder, name, kFolderFlags);
        if (next < 0) {
            // A link or a file where a folder goes: planted, or taken.
            int err = errno;
            blocked = err == ELOOP || err == ENOTDIR;
            problem = out.shown + " is not a folder" +
                      (blocked ? " (a link or a file): nothing is written through it" : ": " + std::string(std::strerror(err)));
            return false;
        }
        close(out.folder);
        out.folder = next;
    }
    out.name = segments.back();
    out.shown += "/" + out.name;
    return true;
}

enum class NameState { Free, Taken, Unknown };

// What already has the output's name, looked at without following a link:
// Done where it is what would be made there (a file, a folder), Blocked
// otherwise.
NameState look_at_name(const PendingOutput& out, bool folder, OutputSlot& slot, std::string& problem) {
    struct stat st;
    if (fstatat(out.folder, out.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        bool same = folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
        slot = same ? OutputSlot::Done : OutputSlot::Blocked;
        if (!same)
            problem = out.shown +
                      (S_ISLNK(st.st_mode) ? " is a symbolic link" : folder ? " is not a folder" : " is not a regular file") +
                      ": nothing is written through it";
        return NameState::Taken;
    }
    if (errno != ENOENT) {
        problem = error_text(("cannot look at " + out.shown).c_str());
        return NameState::Unknown;
    }
    return NameState::Free;
}

}  // namespace

bool open_output(int top, const std::string& top_shown, const std::vector<std::string>& segments, mode_t mode,
                 PendingOutput& out, OutputSlot& slot, std::string& problem) {
    slot = OutputSlot::Blocked;
    bool blocked = false;
    if (!enter_folders(top, top_shown, segments, out, blocked, problem)) return blocked;
    switch (look_at_name(out, false, slot, problem)) {
    case NameState::Taken: return true;
    case NameState::Unknown: return false;
    case NameState::Free: break;
    }
    // Unnamed until complete; a hidden name created exclusively where the
    // file system has no O_TMPFILE.
    out.fd = openat(out.folder, ".", O_RDWR | O_TMPFILE | O_CLOEXEC, mode);
    if (out.fd < 0) {
        out.temp = temporary_name();
        out.fd = openat(out.folder, out.temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (out.fd < 0) {
            out.temp.clear();
            problem = error_text(("cannot create a file in the folder of " + out.shown).c_str());
            return false;
        }
    }
    // The umask applies at creation; the mode is the source's, no more.
    if (fchmod(out.fd, mode) != 0) {
        problem = error_text("cannot set the output's mode");
        return false;
    }
    slot = OutputSlot::Free;
    return true;
}

bool open_output_folder(int top, const std::string& top_shown, const std::vector<std::string>& segments,
                        PendingOutput& out, OutputSlot& slot, std::string& problem) {
    slot = OutputSlot::Blocked;
    out.folder_of_files = true;
    bool blocked = false;
    if (!enter_folders(top, top_shown, segments, out, blocked, problem)) return blocked;
    switch (look_at_name(out, true, slot, problem)) {
    case NameState::Taken: return true;
    case NameState::Unknown: return false;
    case NameState::Free: break;
    }
    // Made exclusively (mkdirat fails on any name there, a link too) and
    // opened without following one.
    out.temp = temporary_name();
    if (mkdirat(out.folder, out.temp.c_str(), 0700) != 0 ||
        (out.fd = openat(out.folder, out.temp.c_str(), kFolderFlags)) < 0) {
        problem = error_text(("cannot make a folder beside " + out.shown).c_str());
        if (errno != EEXIST) unlinkat(out.folder, out.temp.c_str(), AT_REMOVEDIR);
        out.temp.clear();
        return false;
    }
    slot = OutputSlot::Free;
    return true;
}

bool name_output(PendingOutput& out, std::string& problem, mode_t folder_mode) {
    if (out.folder_of_files) {
        // renameat2 replaces nothing with RENAME_NOREPLACE, and renames the
        // name itself, never what a link there leads to.
        if (fchmod(out.fd, folder_mode) != 0 ||
            renameat2(out.folder, out.temp.c_str(), out.folder, out.name.c_str(), RENAME_NOREPLACE) != 0) {
            problem = errno == EEXIST ? out.shown + " was made meanwhile: left as it is"
                                      : error_text(("cannot name " + out.shown).c_str());
            return false;
        }
        out.temp.clear();
        return true;
    }
    int linked;
    if (out.temp.empty()) {
        // An unnamed file takes a name through its /proc link; AT_EMPTY_PATH
        // would need CAP_DAC_READ_SEARCH.
        std::string self = "/proc/self/fd/" + std::to_string(out.fd);
        linked = linkat(AT_FDCWD, self.c_str(), out.folder, out.name.c_str(), AT_SYMLINK_FOLLOW);
    } else {
        linked = linkat(out.folder, out.temp.c_str(), out.folder, out.name.c_str(), 0);
    }
    if (linked != 0) {
        problem = errno == EEXIST ? out.shown + " was made meanwhile: left as it is"
                                  : error_text(("cannot name " + out.shown).c_str());
        return false;
    }
    if (!out.temp.empty()) {
        unlinkat(out.folder, out.temp.c_str(), 0);
        out.temp.clear();
    }
    return true;
}

}  // namespace probe
