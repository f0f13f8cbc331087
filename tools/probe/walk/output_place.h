// SPDX-License-Identifier: Apache-2.0
// Where the audit's own outputs go (--html FILE, --dump-config DIR): a folder
// reached from the name given one name at a time, never through a symbolic
// link that lies inside an audited folder (whoever filled the folder could
// have planted it to steer the output out), and held open from before the
// walk to the last write, so that what is written is never looked up by
// name again.
#ifndef SVCP_TOOLS_PROBE_WALK_OUTPUT_PLACE_H
#define SVCP_TOOLS_PROBE_WALK_OUTPUT_PLACE_H

#include <set>
#include <string>

#include "walk/link_steps.h"

namespace probe {

struct OutputPlace {
    Fd folder;          // open for reading, a real folder
    std::string name;   // for a file: its name in the folder
    std::string shown;  // the name given
};

// The folder of the file `path` (the file may not exist yet), and its name
// there, which must not be a symbolic link inside an audited folder either.
// False with `problem`.
bool place_output_file(const std::string& path, const std::set<FolderId>& audited, OutputPlace& place,
                       std::string& problem);

// The folder `path`, made where missing with the folders above it.  False
// with `problem`.
bool place_output_folder(const std::string& path, const std::set<FolderId>& audited, OutputPlace& place,
                         std::string& problem);

}  // namespace probe

#endif
