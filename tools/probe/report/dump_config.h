// SPDX-License-Identifier: Apache-2.0
#ifndef SVCP_TOOLS_PROBE_REPORT_DUMP_CONFIG_H
#define SVCP_TOOLS_PROBE_REPORT_DUMP_CONFIG_H

#include <sys/types.h>

#include <string>

#include "probe.h"

namespace probe {

// Where --dump-config writes: the folder DIR, reached and checked by the
// caller (walk/output_place.h) and held, and DIR as given.
struct DumpFolder {
    int fd = -1;
    std::string shown;
};

// Writes each stream's configuration bytes to DIR/<below>.s<index>.<FOURCC>,
// a name the raw mode reads back.  `below` is the file's path below the
// walked folder (its name, for a file given as such); every segment is made
// safe, so whatever the names hold the files stay under DIR.  An existing
// file is never replaced: the new one takes the next free "~N" name.  Each
// file is written whole under a temporary name, then linked to its own, so
// a failed write leaves no partial file.  The path written goes to each
// stream's dumped_to.  False, with `problem`, when a file cannot be written.
// Signals are held while a file bears a temporary name.
// A file is never more readable than its source (`source_mode`): world-
// readable only from a world-readable source, else 0600.
bool dump_configs(FileReport& file, const std::string& below, const DumpFolder& dir, std::string& problem,
                  mode_t source_mode);

}  // namespace probe

#endif
