// SPDX-License-Identifier: Apache-2.0
// What the chipset, which has no Dolby Vision decoder, plays of a Dolby
// Vision stream: its base layer, where the configuration record says what
// that layer alone is (dv_bl_signal_compatibility_id).
#ifndef SVCP_TOOLS_PROBE_VERDICT_DOLBY_VISION_H
#define SVCP_TOOLS_PROBE_VERDICT_DOLBY_VISION_H

#include <string>

#include "probe.h"

namespace probe {

// "Dolby Vision profile 8.1, level 6"
std::string dolby_vision_name(const DolbyVisionFacts& dv);

// True when the base layer alone is a picture a decoder without Dolby Vision
// shows right (HDR10, SDR, HLG).
bool base_layer_stands_alone(const DolbyVisionFacts& dv);

// "the HDR10 base layer; the Dolby Vision layer is not decoded", or why
// nothing plays: the words beside the verdict.
std::string dolby_vision_plays(const DolbyVisionFacts& dv);

}  // namespace probe

#endif
