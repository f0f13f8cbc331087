#ifndef SVCP_TOOLS_DUMP_CONFIG_H
#define SVCP_TOOLS_DUMP_CONFIG_H

#include <string>

#include "probe.h"

namespace probe {

// Writes each stream's configuration bytes to DIR/<file>.s<index>.<FOURCC>,
// a name the raw mode reads back.  False, with `problem`, on a write error.
bool dump_configs(const FileReport& file, const std::string& dir, std::string& problem);

}  // namespace probe

#endif
