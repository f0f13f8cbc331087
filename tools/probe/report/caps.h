// SPDX-License-Identifier: Apache-2.0
#ifndef SVCP_TOOLS_PROBE_REPORT_CAPS_H
#define SVCP_TOOLS_PROBE_REPORT_CAPS_H

#include <ostream>

#include "report/json_writer.h"

namespace probe {

// The capability-query answers for every FourCC of the library's table: a
// table, or the record of --json.
void print_caps(std::ostream& os);
Json caps_record();

}  // namespace probe

#endif
