// SPDX-License-Identifier: Apache-2.0
// Writing a file the user named without ever leaving it half written: the
// bytes go to a new file beside it, which then takes its name.
#ifndef SVCP_TOOLS_PROBE_REPORT_REPLACE_FILE_H
#define SVCP_TOOLS_PROBE_REPORT_REPLACE_FILE_H

#include <cstddef>
#include <string>

namespace probe {

// Whether a file can be created beside `path` and take its name (tried, not
// guessed); false with the reason.  For refusing before a long audit.
bool can_replace_file(const std::string& path, std::string& problem);

// Writes `bytes` to a temporary file beside `path` and renames it over
// `path`, keeping the mode of a file already there; a symbolic link is
// followed, so the file it points to is the one replaced.  On failure
// `path` is left as it was and `problem` says why.
bool replace_file(const std::string& path, const std::string& bytes, std::string& problem);

// Writes all `size` bytes to `fd`, resuming after interrupted and short
// writes; false with errno set (ENOSPC where write() wrote nothing).
bool write_all(int fd, const void* data, size_t size);

}  // namespace probe

#endif
