// SPDX-License-Identifier: Apache-2.0
// The names of --files-from, newline- or NUL-separated, read as the list
// comes, so the files a pipeline names are audited while it writes more.
// Each read takes what is there and ends the names it can; a name is kept
// to PATH_MAX bytes (the rest of a longer one is passed over, and the
// kept part names no file the system opens), so a list that never ends a
// name costs no more memory than one.
#ifndef SVCP_TOOLS_PROBE_WALK_FILE_LIST_H
#define SVCP_TOOLS_PROBE_WALK_FILE_LIST_H

#include <string>
#include <vector>

namespace probe {

struct FileList {
    std::string shown;  // as the user named it, for messages
    int fd = -1;
    bool own = false;  // opened here, not stdin
    char separator = '\n';
    std::string partial;        // the name not yet ended
    bool passing_over = false;  // of a name past PATH_MAX, up to its end
    bool ended = false;         // the list is read to its end, or its read failed
    int error = 0;              // errno of a read that failed
    FileList() = default;
    FileList(const FileList&) = delete;
    FileList& operator=(const FileList&) = delete;
    ~FileList();
};

// `from` is a file, or "-" for stdin.  False with `problem` when it cannot be opened.
bool open_file_list(FileList& list, const std::string& from, bool nul, std::string& problem);

// One read of what the list holds now (it waits only when nothing is
// there yet), the names it ends appended to `names`; empty names are
// skipped.  At the list's end, a last name without its separator counts.
void read_file_list(FileList& list, std::vector<std::string>& names);

// Whether a read would find something (or the list's end) now.
bool file_list_ready(const FileList& list);

// Why the list could not be read to its end, or "".
std::string file_list_problem(const FileList& list);

// The whole list at once (a walk's folders must all be known before the
// outputs are placed); false with `problem`.
bool read_whole_file_list(const std::string& from, bool nul, std::vector<std::string>& names, std::string& problem);

}  // namespace probe

#endif
