// SPDX-License-Identifier: Apache-2.0
// The demuxer allowlist: media demuxed, what names other files listed.
#include <gtest/gtest.h>

#include "media/demuxer_allowlist.h"

namespace {

TEST(DemuxerAllowlist, DemuxesMediaAndListsWhatNamesOtherFiles) {
    struct Case {
        const char* demuxer;
        const char* reason;
    } cases[] = {
        {"mov,mp4,m4a,3gp,3g2,mj2", ""},
        {"matroska,webm", ""},
        {"mpegts", ""},
        {"h264", ""},
        {"loas", ""},
        {"png_pipe", ""},  // a lone picture, read to say "not media"
        {"tty", ""},
        {"hls", "playlist: hls"},
        {"dash", "playlist: dash"},
        {"concat", "playlist: concat"},
        {"image2", "playlist: image2"},
        {"sdp", "playlist: sdp"},
        {"mxf", "container: mxf"},
        {"pipe", "container: pipe"},
    };
    for (const Case& c : cases) EXPECT_EQ(probe::not_demuxed_reason(c.demuxer), c.reason) << c.demuxer;
}

}  // namespace
