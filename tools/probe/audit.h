// Library audits: every file under the given folders, probed on all cores,
// streamed out in a fixed order, then a summary.
#ifndef SVCP_TOOLS_AUDIT_H
#define SVCP_TOOLS_AUDIT_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "probe.h"

namespace probe {

struct AuditOptions {
    bool json = false;
    unsigned jobs = 0;          // 0: one per core
    uint32_t forced_fourcc = 0;
    bool progress = false;      // progress bar on stderr
    std::string dump_dir;
};

// Files under each path (a plain file stands for itself), sorted by path
// within each argument, so the order never depends on the walk.
std::vector<std::string> collect_files(const std::vector<std::string>& paths, std::vector<FileReport>& unreadable);

// Returns the exit status of all files.
int run_audit(const std::vector<std::string>& paths, const AuditOptions& options, std::ostream& os);

}  // namespace probe

#endif
