// SPDX-License-Identifier: Apache-2.0
// The common media library's FourCC map: every codec family and nothing else.
#include <gtest/gtest.h>

#include <cstdint>

#include "scmn.h"
#include "svcp.h"

namespace {

TEST(FourccMap, MapsEachCodecFamilyAndNothingElse) {
    struct Case {
        const char fourcc[5];
        int media_type;
    } cases[] = {
        {"avc1", 104}, {"hvc1", 120}, {"hev1", 120},   {"mp4v", 102}, {"XVID", 102}, {"H263", 102},
        {"WVC1", 107}, {"WMV3", 118}, {"VP80", 119},   {"VP90", 121}, {"mp4a", 306}, {"WMA2", 313},
        {"cook", 331}, {"abcd", 0},   {"\0\0\0\0", 0}, {"aacd", 0},  // lands where avc1 does: the slot's own FourCC is
                                                                     // compared
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scmn_fcc2mt(svcp_fourcc(c.fourcc)), c.media_type) << c.fourcc;
    }
}

}  // namespace
