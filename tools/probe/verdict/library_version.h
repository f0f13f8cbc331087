// SPDX-License-Identifier: Apache-2.0
// Which libsvcp answers the probe's calls, and the version it was built as.
#ifndef SVCP_TOOLS_PROBE_VERDICT_LIBRARY_VERSION_H
#define SVCP_TOOLS_PROBE_VERDICT_LIBRARY_VERSION_H

#include <string>

namespace probe {

struct LoadedLibrary {
    std::string path;     // the file the loader mapped, links resolved
    std::string version;  // from its version note; empty when it has none
};

// The object the loader took `symbol` from (libsvcp.so, or the probe itself
// when it links libsvcp.a), and the version note in its PT_NOTE segments.
LoadedLibrary loaded_library(const void* symbol);

}  // namespace probe

#endif
