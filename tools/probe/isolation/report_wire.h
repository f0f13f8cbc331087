// SPDX-License-Identifier: Apache-2.0
// A file's report as a worker sends it to the audit: every field of the
// records in probe.h, in order.  The reader trusts nothing it is sent.
#ifndef SVCP_TOOLS_PROBE_ISOLATION_REPORT_WIRE_H
#define SVCP_TOOLS_PROBE_ISOLATION_REPORT_WIRE_H

#include <cstdint>
#include <string>

#include "probe.h"

namespace probe {

std::string encode_report(const FileReport& report);

// The size of encode_report(report), counted without making it: what the
// report holds, near enough, for a bound on the reports an audit keeps.
size_t report_size(const FileReport& report);

// False when `bytes` is not one whole report.
bool decode_report(const std::string& bytes, FileReport& report);

}  // namespace probe

#endif
