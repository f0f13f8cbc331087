// SPDX-License-Identifier: Apache-2.0
// Library audits: every file under the given folders, probed on every CPU
// this process may use, written out in the order of the walk, then a summary.
#ifndef SVCP_TOOLS_PROBE_WALK_AUDIT_H
#define SVCP_TOOLS_PROBE_WALK_AUDIT_H

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "isolation/worker_pool.h"
#include "probe.h"
#include "walk/walk.h"
#include "verdict/remedy_target.h"

namespace probe {

struct AuditOptions {
    bool json = false;
    bool progress = false;            // progress bar on stderr
    bool stdout_is_terminal = false;  // the table at the end, fitted, and not mixed with the progress bar
    std::string dump_dir;
    std::string html_path;   // the HTML report, when asked for
    std::string remedy_dir;  // where the remedies shown write; "" for none shown
    CodecChange remedy_codec = CodecChange::Any;
    PoolSettings isolation;  // the workers, each one's memory and time, a FourCC forced on every file
    // Called in the walk's order for each file once its remedy is placed (a
    // rendition of a ladder is not a file, and is not given), with the
    // identity of the file as it was opened for the audit: what --apply mends.
    std::function<void(const WalkEntry&, dev_t, ino_t, const FileReport&)> on_file;
};

// Returns the exit status of all files; 128 + the signal after SIGINT or
// SIGTERM (hold_interrupts first).
int run_audit(const std::vector<std::string>& paths, const AuditOptions& options, std::ostream& os);

// The files named on the command line, each probed in a worker, in their
// order; after SIGINT or SIGTERM only those done.  False with `problem`
// when the workers could not be run.  `identities`, when given, gets the
// device and inode of each file as it was opened.
bool probe_named_files(const std::vector<std::string>& paths, const PoolSettings& settings,
                       std::vector<FileReport>& reports, std::vector<mode_t>& modes, std::string& problem,
                       std::vector<std::pair<dev_t, ino_t>>* identities = nullptr);

}  // namespace probe

#endif
