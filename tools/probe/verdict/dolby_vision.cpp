// SPDX-License-Identifier: Apache-2.0
#include "verdict/dolby_vision.h"

#include <iterator>

namespace probe {
namespace {

// dv_bl_signal_compatibility_id: what a decoder without Dolby Vision makes
// of the base layer (0: nothing it shows right, IPTPQc2 in profile 5).
struct Compatibility {
    int id;
    const char* base_layer;
};
// An id missing from this table, 0 included, counts as having no usable base layer, so a new row
// changes both base_layer_stands_alone and dolby_vision_plays.
constexpr Compatibility kCompatibility[] = {
    {1, "HDR10"},
    {2, "SDR (BT.709)"},
    {4, "HLG"},
    {6, "HDR10 (Ultra HD Blu-ray)"},
};

// The result points to a string literal and stays valid; null doubles as the "no" that callers
// test for.
const char* base_layer_of(int id) {
    for (const Compatibility& c : kCompatibility)
        if (c.id == id) return c.base_layer;
    return nullptr;
}

}  // namespace

// Profile 8 with compatibility 1 and level 6 gives "Dolby Vision profile 8.1, level 6"; profile 5
// gets no suffix.
std::string dolby_vision_name(const DolbyVisionFacts& dv) {
    std::string name = "Dolby Vision profile " + std::to_string(dv.profile);
    // Profile 8 is named with its compatibility: 8.1, 8.2, 8.4.
    if (dv.profile == 8) name += "." + std::to_string(dv.compatibility);
    return name + ", level " + std::to_string(dv.level);
}

// A stream without Dolby Vision counts as standing alone, since it has no such metadata to depend
// on.
bool base_layer_stands_alone(const DolbyVisionFacts& dv) { return !dv.present || base_layer_of(dv.compatibility); }

std::string dolby_vision_plays(const DolbyVisionFacts& dv) {
    if (!dv.present) return "";
    // The same lookup as in base_layer_stands_alone, so the sentence and that answer cannot
    // disagree.
    if (const char* base = base_layer_of(dv.compatibility))
        return std::string("the ") + base + " base layer; the chipset has no Dolby Vision decoder, so the " +
               (dv.el ? "enhancement layer and " : "") + "Dolby Vision metadata are not used";
    return dolby_vision_name(dv) +
           " has no base layer a decoder without Dolby Vision shows right "
           "(bl_signal_compatibility_id " +
           std::to_string(dv.compatibility) + "), and the chipset has no Dolby Vision decoder";
}

}  // namespace probe
