// SPDX-License-Identifier: Apache-2.0
// The records of --json, one JSON Lines line each: a file, the summary,
// the capability answers, the version.  Every record opens with the schema
// it follows (docs/svcp-probe.schema.json) and its kind.
#ifndef SVCP_TOOLS_PROBE_REPORT_JSON_RECORDS_H
#define SVCP_TOOLS_PROBE_REPORT_JSON_RECORDS_H

#include <string>

#include "probe.h"
#include "report/json_writer.h"
#include "report/summary.h"

namespace probe {

// The version of the records' shape; a change to a key's meaning or a
// removed key makes a new one.
inline constexpr char kJsonSchema[] = "svcp-probe/2";

// {"schema": "svcp-probe/2", "record": kind}, for the caller to fill.
Json record_head(const char* kind);

Json file_record(const FileReport& file);

// How an audit stopped early: the signal and how far it came.
struct Interruption {
    std::string signal;  // "SIGINT", "SIGTERM"; "" when the audit ran to its end
    size_t files_done = 0, files = 0;
};

Json summary_record(const Summary& summary, const WalkNotes& walk, unsigned jobs, unsigned fail_on,
                    const Interruption& stopped);

}  // namespace probe

#endif
