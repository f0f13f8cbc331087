// SPDX-License-Identifier: Apache-2.0
// A positive result of the header check: the bytes held nothing it reads
// (no parameter sets, no sequence header, a file cut short).  There was
// nothing to decide on, so it is no refusal but the probe's error, which
// says what was missing and where it was looked for.
#ifndef SVCP_TOOLS_PROBE_VERDICT_NOTHING_USABLE_H
#define SVCP_TOOLS_PROBE_VERDICT_NOTHING_USABLE_H

#include <string>

#include "probe.h"

namespace probe {

// A result that says the data held nothing usable (SVCP_VP8_NO_INPUT,
// SVCP_NO_HEADER): the positive codes.
bool is_nothing_usable(int result);

// "no H.264 sequence or picture parameter set (SPS, PPS) in the
// configuration record or the first packets"
std::string nothing_usable_reason(const StreamReport& s);

}  // namespace probe

#endif
