// SPDX-License-Identifier: Apache-2.0
// What the probe holds of libavcodec without loading it, against the
// libavcodec of the build.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "media/names.h"
#include "report/report.h"

namespace {

TEST(MediaModule, LongestLibavProfileNameHoldsEveryCheckedCodecsProfiles) {
    size_t longest = 0;
    std::string whose;
    for (const std::string& codec : probe::checked_codec_names()) {
        const AVCodecDescriptor* d = avcodec_descriptor_get_by_name(codec.c_str());
        for (const AVProfile* p = d ? d->profiles : nullptr; p && p->profile != FF_PROFILE_UNKNOWN; ++p)
            if (std::strlen(p->name) > longest) longest = std::strlen(p->name), whose = codec + ": " + p->name;
    }
    // A longer name would push the streamed table's later columns right.
    EXPECT_LE(longest, probe::kLongestLibavProfileName) << whose;
    EXPECT_GT(longest, 0u);
}

}  // namespace
