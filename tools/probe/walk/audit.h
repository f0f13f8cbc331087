// SPDX-License-Identifier: Apache-2.0
// The audit's one driver: the files named (on the command line or by
// --files-from) or walked under the folders given, each probed in a worker
// process on the CPUs this process may use, and fed to the sinks in their
// order, then the summary and the exit status.
#ifndef SVCP_TOOLS_PROBE_WALK_AUDIT_H
#define SVCP_TOOLS_PROBE_WALK_AUDIT_H

#include <sys/types.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "isolation/worker_pool.h"
#include "probe.h"
#include "report/summary.h"
#include "verdict/remedy_target.h"
#include "walk/walk.h"

namespace probe {

// The exit status of an audit that could not run or finish: a usage error,
// workers that cannot start, an output that cannot be written.
constexpr int kExitAuditFailed = 2;

struct AuditOptions {
    bool recursive = false;           // walk the folders among the paths
    bool json = false;                // JSON Lines, else the table
    bool table_summary = false;       // the summary under the table
    bool stream_table = false;        // the table row by row as files are done, to a pipe or a file
    bool progress = false;            // progress line on stderr
    bool stdout_is_terminal = false;  // the table at the end, fitted, and not mixed with the progress line
    std::string dump_dir;
    std::string html_path;   // the HTML report, when asked for
    std::string remedy_dir;  // where the remedies shown write; "" for none shown
    CodecChange remedy_codec = CodecChange::Any;
    PoolSettings isolation;  // the workers, each one's memory and time, a FourCC forced on every file
    // --files-from ("-": stdin), its names after the paths, read as the
    // audit goes; a walk (recursive) takes its folders as paths instead.
    std::string files_from;
    bool nul = false;  // NUL-separated
    unsigned fail_on = kDefaultFailOn;
    // Called in the order of the files for each once its remedy is placed (a
    // rendition of a ladder is not a file, and is not given), with the
    // identity of the file as it was opened for the audit: what --apply mends.
    std::function<void(const WalkEntry&, dev_t, ino_t, const FileReport&)> on_file;
    // The same for a rendition of a ladder, with the walk's entries of what
    // its remedy re-encodes (RenditionMedia::files): those the audit read
    // carry the identity it opened.
    std::function<void(std::vector<WalkEntry>, const FileReport&)> on_rendition;
};

// 0 when nothing of the classes in fail_on was found, 1 when something was,
// kExitAuditFailed when the audit could not run or finish (a list not read), 128 + the signal
// after SIGINT or SIGTERM (hold_interrupts first).
int run_audit(std::vector<std::string> paths, const AuditOptions& options, std::ostream& os);

}  // namespace probe

#endif
