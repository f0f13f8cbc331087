// SPDX-License-Identifier: Apache-2.0
// The apply stage (apply/): --apply OUT runs each remedy for the user, with
// the audit's safety, and proves it by probing what it wrote.
#ifndef SVCP_TOOLS_PROBE_APPLY_APPLY_H
#define SVCP_TOOLS_PROBE_APPLY_APPLY_H

#include <sys/types.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "isolation/open_file.h"
#include "isolation/worker_pool.h"
#include "probe.h"
#include "verdict/remedy_target.h"
#include "walk/walk.h"

namespace probe {

// A file of the audit that needed mending: a stream not playable.
struct MendJob {
    FileReport report;   // as the audit gave it
    std::string below;   // its path below its audited folder, mirrored under OUT
    dev_t dev = 0;       // the file as the audit opened it
    ino_t ino = 0;
    std::function<OpenedFile()> reopen;  // opens it again as the audit did
    // A rendition of a ladder (report.rendition): what its remedy re-encodes,
    // as the walk found it, each opened as the audit opens a file.
    std::vector<WalkEntry> media;
};

// A stream of it is not playable.
bool needs_mending(const FileReport& report);

struct ApplyOptions {
    std::string out;  // the folder --apply names; made if missing
    CodecChange codec_change = CodecChange::Any;
    unsigned jobs = 0;      // -j: encodes at once, no more than the usable CPUs; 0: a quarter of them
    bool progress = false;  // the progress line on stderr
    bool json = false;
    PoolSettings isolation;  // the workers that probe the outputs
};

// Encodes at once for `requested` (-j, 0 for none) on `cpus`, and the
// threads each encoder takes: together no more than the CPUs.
void encode_budget(unsigned requested, unsigned cpus, unsigned& at_once, unsigned& threads);

// For each job in its order: the source opened again and refused when it is
// no longer the file audited; the remedy run by ffmpeg on descriptors; the
// output made inside OUT (apply/output_file.h), named once complete; then
// probed.  A rendition's segments are fed to ffmpeg in playlist order by a
// process of the probe's own, and its new rendition (a folder of a
// playlist and segments) is probed as a ladder's rendition is.  One line a
// file ("mended: ...", "not mended: ..."), or a JSON object a file, then a
// summary.  0 when every file was mended (now or by
// an earlier run), 1 when one was not, 2 when OUT cannot be used, 128 + the
// signal after SIGINT or SIGTERM.
int apply_remedies(std::vector<MendJob>& jobs, const ApplyOptions& options, std::ostream& os);

}  // namespace probe

#endif
