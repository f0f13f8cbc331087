// SPDX-License-Identifier: Apache-2.0
// Writing a file the user named without ever leaving it half written: the
// bytes go to a new file in the same folder, which then takes its name.  The
// folder is a descriptor the caller reached and checked (walk/output_place.h),
// so nothing here follows a path again.
#ifndef SVCP_TOOLS_PROBE_REPORT_REPLACE_FILE_H
#define SVCP_TOOLS_PROBE_REPORT_REPLACE_FILE_H

#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

namespace probe {

// Every signal that could end the process held back for the life of the
// record (those a fault raises excepted), so that a file is never left
// under a temporary name: one that came meanwhile is taken once the name
// is final.
struct HeldSignals {
    sigset_t before;
    HeldSignals();
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;
    ~HeldSignals();
};

// A complete new file in a folder, not yet under its own name: a file of no
// name (O_TMPFILE, `fd` open and `name` "") where the file system has them,
// else a hidden name (`name`, closed).  Signals are held while it lives.
struct TemporaryFile {
    HeldSignals held;
    int folder = -1;
    int fd = -1;
    std::string name;
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();  // whatever is still temporary is gone
};

// `size` bytes of `data`, of mode `mode` exactly (the umask aside), written
// whole and synced with `sync`, into a temporary file of `folder` whose
// hidden name, if one is needed, ends in `suffix`.  False with errno.
bool write_temporary(int folder, const void* data, size_t size, mode_t mode, bool sync, const char* suffix,
                     TemporaryFile& out);

// What writes a file's bytes to the descriptor it is given; false with errno.
using FileWriter = std::function<bool(int fd)>;

// The same, the bytes written by `write`.
bool write_temporary(int folder, const FileWriter& write, mode_t mode, bool sync, const char* suffix,
                     TemporaryFile& out);

// The temporary file under `name` in its folder as well, never replacing a
// file (EEXIST).  False with errno.
bool link_temporary(TemporaryFile& temp, const std::string& name);

// Whether a file can be made in `folder` (tried, not guessed) to take the
// name `name`, which must not be a folder; false with the reason, the file
// shown as `shown`.  For refusing before a long audit.
bool can_replace_file(int folder, const std::string& name, const std::string& shown, std::string& problem);

// Writes `bytes` to a new file of `folder` and renames it over `name` there,
// keeping the mode of a regular file already there.  A symbolic link of that
// name is itself replaced, never followed.  On failure the file is left as
// it was and `problem` says why.
bool replace_file(int folder, const std::string& name, const std::string& shown, const std::string& bytes,
                  std::string& problem);

// The same, the bytes written by `write` as they are made (a page larger
// than memory should hold).
bool replace_file(int folder, const std::string& name, const std::string& shown, const FileWriter& write,
                  std::string& problem);

// Writes all `size` bytes to `fd`, resuming after interrupted and short
// writes; false with errno set (ENOSPC where write() wrote nothing).
bool write_all(int fd, const void* data, size_t size);

}  // namespace probe

#endif
