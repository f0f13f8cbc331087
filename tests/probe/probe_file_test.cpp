// SPDX-License-Identifier: Apache-2.0
// The per-file pipeline: its rule for raw track configurations (the FourCC a
// file's extension names), and libavformat on a descriptor whose name looks
// like a URL.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "checker_harness.h"
#include "probe_file.h"

using svcp_test::fourcc;

TEST(RawFourcc, ComesFromAnExtensionTheLibraryMapsUnlessADemuxerHasThatName) {
    struct Case {
        const char* path;
        uint32_t fourcc;
    } cases[] = {
        {"samples/raw/vc1_advanced.WVC1", fourcc("WVC1")},
        {"a/b/hevc_main.hvc1", fourcc("hvc1")},
        {"x.mp4a", fourcc("mp4a")},
        {"stream.h264", fourcc("h264")},  // raw unless the content is an Annex B stream
        {"clip.mp4", 0},
        {"x.ABCD", 0},         // four characters, not in the table
        {"dir.WVC1/file", 0},  // the dot belongs to a folder
        {"noextension", 0},
        {"x.WVC", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(probe::raw_fourcc_from_extension(c.path), c.fourcc) << c.path;
}

// The descriptor is read, whatever its name says: a URL-like name is a
// file name, and a playlist's entries are never opened.
TEST(DescriptorInput, ReadsTheDescriptorWhateverTheNameSays) {
    int fd = open(SVCP_PROBE_SAMPLES "/h264_main_320x240.ts", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    probe::FileReport r = probe::probe_descriptor(fd, "http://127.0.0.1:1/clip.ts", 0);
    close(fd);
    ASSERT_TRUE(r.readable) << r.problem;
    ASSERT_EQ(r.streams.size(), 1u);
    EXPECT_EQ(r.streams[0].verdict, probe::Verdict::Playable);

    char name[] = "/tmp/svcp-probe-test-XXXXXX";
    int list = mkstemp(name);
    ASSERT_GE(list, 0);
    std::string m3u8 =
        "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\n" SVCP_PROBE_SAMPLES "/h264_main_320x240.ts\n#EXT-X-ENDLIST\n";
    ASSERT_EQ(write(list, m3u8.data(), m3u8.size()), static_cast<ssize_t>(m3u8.size()));
    r = probe::probe_descriptor(list, "list.m3u8", 0);
    close(list);
    unlink(name);
    EXPECT_TRUE(r.whole);  // judged as a file, no stream of its own
    EXPECT_TRUE(r.streams.empty());
    EXPECT_EQ(r.whole_verdict, probe::Verdict::NotChecked);
    EXPECT_EQ(r.whole_why, "playlist: hls");
}
