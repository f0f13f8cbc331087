// SPDX-License-Identifier: Apache-2.0
// What stands between a hostile file and the audit: the report a worker
// sends back, the demuxer allowlist, libavformat on a descriptor whose name
// looks like a URL, and the words of the limits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "isolation/report_wire.h"
#include "isolation/worker_limits.h"
#include "media/demuxer_allowlist.h"
#include "probe_file.h"
#include "report/report.h"

namespace {

// Gives most fields a value other than their default, so that one lost between encoder and decoder
// shows as a difference. The video stream has index 3 and comes before the audio stream with index
// 1: the order in the vector has to survive, not the order of the indexes.
probe::FileReport filled_report() {
    probe::FileReport f;
    f.path = "clips/\x1b[2Ja.mp4";
    f.readable = true;
    probe::StreamReport v;
    v.track.index = 3;
    v.track.codec = "h264";
    v.track.fourcc = svcp_fourcc("avc1");
    v.track.bytes = {0, 0, 0, 1, 0x67, 0x64, 0, 0x1f};
    // Filled by position, so the values follow the order in which the members are declared. A
    // member added in the middle shifts the ones behind it.
    v.track.container = {
        true, "video", false, 1920,    1080, 100,         "High",   40,         "yuv420p", true,
        0,    0,       10,    "4:2:0", 90,   "smpte2084", "bt2020", "bt2020nc", "mov,mp4", "QuickTime / MOV"};
    v.track.from_packets = true;
    v.media_type = 104;
    v.called = true;
    v.result = 7;
    v.video.width = 1920;
    v.video.height = 1080;
    // The shift binds tighter than the or, which gives 0x00010001: a 1 in each 16-bit half.
    v.video.sar = 1u << 16 | 1;
    v.log = {"I/MM_SPEC_CHK: one", "E/MM_SPEC_CHK: two"};
    v.refusal = "two";
    v.verdict = probe::Verdict::NotPlayable;
    v.refused_by = probe::Refuser::CapabilityCheck;
    v.why = "H264: interlace is not supported";
    v.max_width = 4096;
    v.max_height = 2160;
    v.remedy = "ffmpeg -i file:'a.mp4' ...";
    f.remedy = v.remedy;
    probe::StreamReport a;
    a.track.index = 1;
    a.track.codec = "aac";
    a.track.raw = true;
    a.track.aac = {true, 2, 2, 24000, 48000, true, true, true};
    a.audio = true;
    a.sound.sample_rate = 24000;
    a.channels = 2;
    a.verdict = probe::Verdict::Playable;
    a.dumped_to = "dump/a.mp4.s1.mp4a";
    f.streams = {v, a};
    return f;
}

TEST(ReportWire, CarriesEveryFieldTheReportsShow) {
    probe::FileReport f = filled_report();
    std::string bytes = probe::encode_report(f);
    probe::FileReport back;
    ASSERT_TRUE(probe::decode_report(bytes, back));
    EXPECT_EQ(probe::file_json(back), probe::file_json(f));
    // Encoding the decoded report again also covers fields the JSON leaves out. A field the
    // encoder itself skips would pass this line unnoticed, so a new field needs a value in
    // filled_report and a check of its own.
    EXPECT_EQ(probe::encode_report(back), bytes);
    ASSERT_EQ(back.streams.size(), 2u);
    EXPECT_EQ(back.streams[0].track.container.profile_name, "High");
    EXPECT_EQ(back.streams[1].track.aac.output_rate, 48000u);
    // A pointer means nothing in the process that receives the report, so it has to come back
    // null.
    EXPECT_EQ(back.streams[0].video.ctx, nullptr);
}

TEST(ReportWire, RefusesEveryCutAndAForgedValue) {
    std::string bytes = probe::encode_report(filled_report());
    // Each proper prefix is tried, the empty one included: a missing tail must fail, not be filled
    // with defaults.
    for (size_t n = 0; n < bytes.size(); ++n) {
        probe::FileReport r;
        EXPECT_FALSE(probe::decode_report(bytes.substr(0, n), r)) << "cut at " << n;
    }
    probe::FileReport r;
    // The decoder has to use up the whole message, so one byte too many is refused too.
    EXPECT_FALSE(probe::decode_report(bytes + "x", r));
    std::string forged = probe::encode_report(probe::FileReport{});
    // path length (8), path (0), then the readable flag: 2 is no bool.
    forged[8] = 2;
    EXPECT_FALSE(probe::decode_report(forged, r));
    std::string huge = bytes;
    huge[0] = '\xff';  // a path longer than the message
    EXPECT_FALSE(probe::decode_report(huge, r));
}

// An empty reason means the format is demuxed. The others separate formats that lead to further
// files, reported as playlists, from containers that are merely not accepted.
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

// The descriptor is read, whatever its name says: a URL-like name is a
// file name, and a playlist's entries are never opened.
TEST(DescriptorInput, ReadsTheDescriptorWhateverTheNameSays) {
    int fd = open(SVCP_PROBE_SAMPLES "/h264_main_320x240.ts", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    probe::FileReport r = probe::probe_descriptor(fd, "http://127.0.0.1:1/clip.ts", 0);
    // The caller keeps ownership of the descriptor and closes it after the probe.
    close(fd);
    ASSERT_TRUE(r.readable) << r.problem;
    ASSERT_EQ(r.streams.size(), 1u);
    EXPECT_EQ(r.streams[0].verdict, probe::Verdict::Playable);

    // mkstemp writes the chosen name over the X characters, so this must be a writable array.
    char name[] = "/tmp/svcp-probe-test-XXXXXX";
    int list = mkstemp(name);
    ASSERT_GE(list, 0);
    // The entry names a real sample that plays, so following the playlist would yield a playable
    // stream and fail the checks below.
    std::string m3u8 =
        "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\n" SVCP_PROBE_SAMPLES "/h264_main_320x240.ts\n#EXT-X-ENDLIST\n";
    ASSERT_EQ(write(list, m3u8.data(), m3u8.size()), static_cast<ssize_t>(m3u8.size()));
    // Writing left the file offset at the end and nothing here rewinds it, so the probe has to
    // find the start of the data itself.
    r = probe::probe_descriptor(list, "list.m3u8", 0);
    close(list);
    unlink(name);
    ASSERT_EQ(r.streams.size(), 1u);
    EXPECT_EQ(r.streams[0].verdict, probe::Verdict::NotChecked);
    EXPECT_EQ(r.streams[0].why, "playlist: hls");
}

// A unit is used only when the size is a whole number of it: 1536 MiB would be 1.5 GiB and stays
// in MiB, and 1500 bytes stay bytes.
TEST(LimitWords, SayTheSizeAndTimeAsGiven) {
    EXPECT_EQ(probe::memory_text(uint64_t{1} << 30), "1 GiB");
    EXPECT_EQ(probe::memory_text(uint64_t{1536} << 20), "1536 MiB");
    EXPECT_EQ(probe::memory_text(1500), "1500 B");
    EXPECT_EQ(probe::seconds_text(30), "30 s");
    EXPECT_EQ(probe::seconds_text(0.5), "0.5 s");
}

}  // namespace
