// SPDX-License-Identifier: Apache-2.0
// A mended file's output inside the folder --apply names: made by the probe
// itself, below folders it opens without following a link, written unnamed
// and given its name only once complete, never over anything.
#ifndef SVCP_TOOLS_PROBE_APPLY_OUTPUT_FILE_H
#define SVCP_TOOLS_PROBE_APPLY_OUTPUT_FILE_H

#include <sys/types.h>

#include <string>
#include <vector>

namespace probe {

struct PendingOutput {
    int folder = -1;     // where it goes, opened O_NOFOLLOW from the top
    int fd = -1;         // the file being written
    std::string temp;    // its hidden name where the file system has no O_TMPFILE; "" for none
    std::string name;    // the name it takes once complete
    std::string shown;   // OUT/.../name, for the report
    bool folder_of_files = false;  // a rendition's folder: `fd` the folder, `temp` its hidden name
    PendingOutput() = default;
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;
    ~PendingOutput();
};

enum class OutputSlot {
    Free,     // nothing had the name: `fd` is the file to write
    Done,     // a regular file has it: mended already, left as it is
    Blocked,  // a link, a folder or another kind of file has it, or on the way to it: nothing written
};

// The folders of `segments` but the last made (0755) or entered below
// `top` (the folder --apply names, shown as `top_shown`), each opened
// without following a link, and the last segment's name looked at.  A new
// file is created of `mode`.  `problem` says why for Blocked and on failure
// (false).
bool open_output(int top, const std::string& top_shown, const std::vector<std::string>& segments, mode_t mode,
                 PendingOutput& out, OutputSlot& slot, std::string& problem);

// The same for a folder of outputs (a rendition's playlist and segments):
// Free when nothing has the name, `fd` then a new hidden folder of mode
// 0700 that only this process knows of, for ffmpeg to write its files in
// by the /proc link of `fd`; Done when a real folder has the name.
bool open_output_folder(int top, const std::string& top_shown, const std::vector<std::string>& segments,
                        PendingOutput& out, OutputSlot& slot, std::string& problem);

// Gives the complete file its name (linkat, which never replaces a name
// nor follows a link there): false with `problem` when the name was taken
// meanwhile or the link fails; the file is then discarded.  A folder of
// outputs is renamed to its name (RENAME_NOREPLACE) and given `mode`.
bool name_output(PendingOutput& out, std::string& problem, mode_t folder_mode = 0755);

}  // namespace probe

#endif
