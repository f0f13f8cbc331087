// SPDX-License-Identifier: Apache-2.0
// A ladder's declaration of a rendition (CODECS, RESOLUTION) held against
// what its streams hold: a player picks a rendition by what is declared,
// so a declaration that promises less than the streams need (Baseline for
// High) sends a device a stream it may not play.
#ifndef SVCP_TOOLS_PROBE_VERDICT_DECLARED_STREAMS_H
#define SVCP_TOOLS_PROBE_VERDICT_DECLARED_STREAMS_H

#include <string>
#include <vector>

#include "probe.h"

namespace probe {

// Each mismatch in words, quoting the declared string: `CODECS "avc1.42c01e"
// declares H.264 Baseline level 3.0; stream #0 is H.264 High level 3.0`.
std::vector<std::string> declared_mismatches(const RenditionFacts& declared, const std::vector<StreamReport>& streams);

}  // namespace probe

#endif
