// SPDX-License-Identifier: Apache-2.0
// The report a worker sends back to the audit: every field carried, every cut
// and forged value refused.
#include <gtest/gtest.h>

#include <string>

#include "isolation/report_wire.h"
#include "report/json_records.h"

namespace {

// A report with one video and one audio stream, filled with values that differ from the defaults,
// is pushed through encode_report and decode_report to show what survives the trip. The first test
// compares the decoded copy with the source as JSON text, as bytes encoded again and field by
// field. A second report, judged as a whole and without streams, covers the other shape a report
// takes. The last test starts from valid bytes and cuts, extends or overwrites them, and
// decode_report must return false for each. A field added to the report should be set here too, or
// its loss would go unseen.
probe::FileReport filled_report() {
    probe::FileReport f;
    // The path holds a raw escape byte. The hex escape ends at the bracket, which is no hex digit,
    // so the path is 15 bytes long.
    f.path = "clips/\x1b[2Ja.mp4";
    f.readable = true;
    probe::StreamReport v;
    v.track.index = 3;
    v.track.codec = "h264";
    v.track.fourcc = svcp_fourcc("avc1");
    v.track.bytes = {0, 0, 0, 1, 0x67, 0x64, 0, 0x1f};
    probe::ContainerFacts& c = v.track.container;
    c.present = true;
    c.kind = "video";
    c.width = 1920;
    c.height = 1080;
    c.profile = 100;
    c.profile_name = "High";
    c.level = 40;
    c.pix_fmt = "yuv420p";
    c.field_order_known = true;
    c.interlaced = true;
    c.frame_rate = 29.97;
    c.bit_depth = 10;
    c.chroma_format = "4:2:0";
    c.rotation = 90;
    c.transfer = "smpte2084";
    c.primaries = "bt2020";
    c.matrix = "bt2020nc";
    c.format = "mov,mp4";
    c.format_name = "QuickTime / MOV";
    c.bit_rate = 12000000;
    c.duration = 12.5;
    c.container_tag = "encv";
    c.encryption = "cenc";
    c.stand_in_configuration = true;
    c.stored_width = 1920;
    c.stored_height = 1088;
    c.dolby_vision = {true, 8, 6, 1, true, false, true};
    c.hdr10 = {true, {0.68, 0.32, 0.265, 0.69, 0.15, 0.06}, {0.3127, 0.329}, 0.005, 1000, true, 1000, 400};
    v.track.from_packets = true;
    v.media_type = 104;
    v.called = true;
    v.result = 7;
    v.video.width = 1920;
    v.video.height = 1080;
    // The shift binds tighter than the or, giving 0x10001: a 1 in the upper 16 bits and a 1 in the
    // lower.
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
    f.warnings = {"#3: the container says 1920x1088, the configuration's parameters 1920x1080"};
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
    // The order here is the position in the report, not the track index: streams[0] is track 3 and
    // streams[1] is track 1, as the tests below rely on.
    f.streams = {v, a};
    return f;
}

TEST(ReportWire, CarriesEveryFieldTheReportsShow) {
    probe::FileReport f = filled_report();
    std::string bytes = probe::encode_report(f);
    probe::FileReport back;
    ASSERT_TRUE(probe::decode_report(bytes, back));
    // The JSON comparison finds a shown field that both encoder and decoder leave out; encoding
    // the copy again would give equal bytes in that case and hide the loss.
    EXPECT_EQ(probe::json_text(probe::file_record(back)), probe::json_text(probe::file_record(f)));
    EXPECT_EQ(probe::encode_report(back), bytes);
    // The audit's bound on the reports it holds counts what the wire carries.
    EXPECT_EQ(probe::report_size(f), bytes.size());
    ASSERT_EQ(back.streams.size(), 2u);
    EXPECT_EQ(back.streams[0].track.container.profile_name, "High");
    EXPECT_EQ(back.streams[1].track.aac.output_rate, 48000u);
    // The pointer is null after decoding, since an address from the worker would mean nothing in
    // another process.
    EXPECT_EQ(back.streams[0].video.ctx, nullptr);
    EXPECT_EQ(back.warnings, f.warnings);
    EXPECT_EQ(back.streams[0].track.container.encryption, "cenc");
    EXPECT_EQ(back.streams[0].track.container.dolby_vision.level, 6);
    EXPECT_EQ(back.streams[0].track.container.hdr10.max_fall, 400u);
    EXPECT_EQ(back.streams[0].track.container.duration, 12.5);
}

TEST(ReportWire, CarriesAFileJudgedWhole) {
    probe::FileReport f;
    f.path = "ladder/master.m3u8";
    f.readable = true;
    f.whole = true;
    f.whole_verdict = probe::Verdict::NotChecked;
    f.whole_why = "playlist: hls";
    probe::FileReport back;
    ASSERT_TRUE(probe::decode_report(probe::encode_report(f), back));
    EXPECT_TRUE(back.whole);
    EXPECT_EQ(back.whole_verdict, probe::Verdict::NotChecked);
    EXPECT_EQ(back.whole_why, "playlist: hls");
    EXPECT_TRUE(back.streams.empty());
}

TEST(ReportWire, RefusesEveryCutAndAForgedValue) {
    std::string bytes = probe::encode_report(filled_report());
    // The cuts run from the empty string up to one byte short of the whole; the full length is
    // left out because it must decode.
    for (size_t n = 0; n < bytes.size(); ++n) {
        probe::FileReport r;
        EXPECT_FALSE(probe::decode_report(bytes.substr(0, n), r)) << "cut at " << n;
    }
    probe::FileReport r;
    // Bytes left over after a complete report are refused too, so a message has to end exactly
    // where its report does.
    EXPECT_FALSE(probe::decode_report(bytes + "x", r));
    std::string forged = probe::encode_report(probe::FileReport{});
    // path length (8), path (0), then the readable flag: 2 is no bool.
    forged[8] = 2;
    EXPECT_FALSE(probe::decode_report(forged, r));
    std::string huge = bytes;
    huge[0] = '\xff';  // a path longer than the message
    EXPECT_FALSE(probe::decode_report(huge, r));
}

}  // namespace
