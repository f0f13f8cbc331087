// SPDX-License-Identifier: Apache-2.0
#ifndef SVCP_TOOLS_PROBE_REPORT_CAPS_H
#define SVCP_TOOLS_PROBE_REPORT_CAPS_H

#include <ostream>

namespace probe {

// The capability-query answers for every FourCC of the library's table.
void print_caps(bool json, std::ostream& os);

}  // namespace probe

#endif
