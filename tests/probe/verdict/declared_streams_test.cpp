// SPDX-License-Identifier: Apache-2.0
// A ladder's declared CODECS and RESOLUTION against the streams the library
// read: each mismatch said, quoting the declared string; a match silent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "svcp.h"
#include "verdict/declared_streams.h"

namespace {

probe::StreamReport video(int media_type, uint32_t profile, uint32_t level, uint32_t width, uint32_t height) {
    probe::StreamReport s;
    s.track.index = 0;
    // Every media type but HEVC is labelled "h264" here, so the helper suits those two families
    // only.
    s.track.codec = media_type == SVCP_MT_HEVC ? "hevc" : "h264";
    s.track.container.present = true;
    s.track.container.kind = "video";
    s.media_type = media_type;
    s.called = true;
    s.video.profile = profile;
    s.video.level = level;
    s.video.width = width;
    s.video.height = height;
    s.verdict = probe::Verdict::Playable;
    return s;
}

// The object type goes into the library's sound.format while SBR goes into the track's own AAC
// facts, so a test can set one without the other.
probe::StreamReport aac(uint32_t object_type, bool sbr) {
    probe::StreamReport s;
    s.track.index = 1;
    s.track.codec = "aac";
    s.track.container.present = true;
    s.track.container.kind = "audio";
    s.track.aac.sbr = sbr;
    s.media_type = SVCP_MT_AAC;
    s.audio = true;
    s.called = true;
    s.sound.format = object_type;
    s.verdict = probe::Verdict::Playable;
    return s;
}

// A width and height of 0 mean that no RESOLUTION is declared: the cases that leave them out
// expect no picture mismatch against the 640x360 stream.
probe::RenditionFacts declared(const char* codecs, int width = 0, int height = 0, const char* ladder = "hls") {
    probe::RenditionFacts r;
    r.present = true;
    r.ladder = ladder;
    r.codecs = codecs;
    r.width = width;
    r.height = height;
    return r;
}

TEST(DeclaredStreams, SayEachMismatchQuotingTheDeclaredString) {
    // The avc1 strings hold profile and level in hex: 0x64 is 100 (High) and 0x1e is 30 (level
    // 3.0), so avc1.64001e matches this stream. 0x42 is 66 (Baseline) and 0x1f is 31 (level 3.1).
    // HEVC counts levels in thirtieths, so L93 is 93 / 30 = 3.1.
    std::vector<probe::StreamReport> high = {video(SVCP_MT_H264, 100, 30, 640, 360), aac(2, false)};
    struct Case {
        probe::RenditionFacts declared;
        std::vector<std::string> words;  // each in one mismatch, in order
    } cases[] = {
        {declared("avc1.64001e,mp4a.40.2", 640, 360), {}},
        {declared("avc1.42e01e,mp4a.40.2"),
         {"CODECS \"avc1.42e01e\" declares H.264 Baseline level 3.0; stream #0 is H.264 High level 3.0"}},
        {declared("avc1.64001f,mp4a.40.2"), {"declares H.264 High level 3.1; stream #0 is H.264 High level 3.0"}},
        {declared("hvc1.1.6.L93.B0,mp4a.40.2"),
         {"\"hvc1.1.6.L93.B0\" declares HEVC Main level 3.1; stream #0 is H.264"}},
        {declared("avc1.64001e,mp4a.40.29"), {"\"mp4a.40.29\" declares AAC audio object type 29"}},
        {declared("avc1.64001e"), {"\"avc1.64001e\" declares no audio; stream #1 is AAC audio object type 2"}},
        {declared("avc1.64001e,mp4a.40.2", 1280, 720),
         {"RESOLUTION \"1280x720\" declares a picture the stream does not "
          "have: stream #0 is 640x360"}},
        {declared("avc1.64001e,mp4a.40.2", 1280, 720, "dash"), {"@width and @height \"1280x720\""}},
        {declared("avc1.64xx1e,mp4a.40.2"), {"\"avc1.64xx1e\" is no codec string of its sample entry"}},
        {declared("avc1.64001e,mp4a.40.2,ec-3"), {}},  // a codec the probe does not read: nothing to hold it against
    };
    for (const Case& c : cases) {
        std::vector<std::string> got = probe::declared_mismatches(c.declared, high);
        // Equal counts catch a mismatch too many as well as one too few. The check is an assertion
        // because the loop below indexes c.words by the size of got.
        ASSERT_EQ(got.size(), c.words.size()) << c.declared.codecs << ": " << (got.empty() ? "" : got[0]);
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NE(got[i].find(c.words[i]), std::string::npos) << got[i];
    }
}

TEST(DeclaredStreams, TakeHeAacForAacWithSbrAndLeaveStreamsCarriedElsewhere) {
    // 0x4d is 77 and 0x1f is 31, so the video matches. The audio string declares object type 5,
    // while the stream reports type 2 with SBR set, so the match rests on that flag.
    std::vector<probe::StreamReport> he = {video(SVCP_MT_H264, 77, 31, 1280, 720), aac(2, true)};
    EXPECT_TRUE(probe::declared_mismatches(declared("avc1.4d401f,mp4a.40.5"), he).empty());
    // The variant's audio lives in an EXT-X-MEDIA group; the video alone is here.
    std::vector<probe::StreamReport> video_only = {video(SVCP_MT_H264, 77, 31, 1280, 720)};
    probe::RenditionFacts with_group = declared("avc1.4d401f,mp4a.40.2");
    EXPECT_EQ(probe::declared_mismatches(with_group, video_only).size(), 1u);  // "the rendition has no audio stream"
    // Only this flag changes between the two calls, and it takes the count of mismatches from one
    // to none.
    with_group.audio_elsewhere = true;
    EXPECT_TRUE(probe::declared_mismatches(with_group, video_only).empty());
    // No CODECS at all: nothing declared, nothing to say.
    EXPECT_TRUE(probe::declared_mismatches(declared(""), he).empty());
}

}  // namespace
