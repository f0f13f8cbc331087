// SPDX-License-Identifier: Apache-2.0
// H.264 configurations through the video entry point: dispatch, capability
// check, output record and log lines.
#include <gtest/gtest.h>

#include <string>

#include "h264_syntax.h"
#include "log_capture.h"

using namespace svcp_test;

namespace {

// Sends complete configurations through parse_video under the avc1 code and compares the result,
// the output record and the captured log. Input comes either from raw bytes through parse or from
// a fixture through parse_fixture, and refusal builds the log expected for a refused stream. The
// tests tell three outcomes apart: accepted, refused with the record still filled in, and a header
// failure that leaves the record's size and profile at 0.
constexpr uint32_t kAvc1 = 0x61766331;  // 'avc1'

using svcp_test::Parsed;

Parsed parse(const std::vector<uint8_t>& bytes) { return svcp_test::parse_video(kAvc1, bytes); }

Parsed parse_fixture(const char* file) { return parse(read_fixture(std::string("h264/") + file)); }

// Comparing whole vectors means that a second log line, or a different level or tag, fails the
// test as well as a different text.
std::vector<LogLine> refusal(const std::string& text) { return {LogLine{4, "MM_SPEC_CHK", text}}; }

TEST(H264Entry, HighProfile1080pIsAccepted) {
    Parsed p = parse_fixture("high_1920x1080.264");
    ASSERT_EQ(p.result, SVCP_OK);
    EXPECT_EQ(p.out.profile, 100u);
    EXPECT_EQ(p.out.level, 40u);
    EXPECT_EQ(p.out.width, 1920u);
    EXPECT_EQ(p.out.height, 1080u);
    EXPECT_EQ(p.out.interlaced, 0u);
    EXPECT_EQ(p.out.sar, 0x00010001u);
    EXPECT_TRUE(p.log.empty());
}

TEST(H264Entry, BaselineAndMainAreAccepted) {
    Parsed b = parse_fixture("baseline_1280x720.264");
    EXPECT_EQ(b.result, SVCP_OK);
    EXPECT_EQ(b.out.profile, 66u);
    EXPECT_EQ(b.out.width, 1280u);
    EXPECT_EQ(b.out.height, 720u);
    Parsed m = parse_fixture("main_854x480.264");
    EXPECT_EQ(m.result, SVCP_OK);
    EXPECT_EQ(m.out.width, 854u);
}

TEST(H264Entry, SampleAspectRatioFromTheVui) {
    // The upper half is 0x0010 = 16 and the lower half 0x000B = 11.
    EXPECT_EQ(parse_fixture("high_sar_16_11.264").out.sar, 0x0010000Bu);
    EXPECT_EQ(parse_fixture("high_sar_4_3.264").out.sar, 0x00040003u);  // aspect_ratio_idc 14
    EXPECT_EQ(parse_fixture("high_sar_7_5.264").out.sar, 0x00070005u);  // aspect_ratio_idc 255
}

TEST(H264Entry, ProfilesBeyondHighAreRefusedWithTheirCode) {
    const std::pair<const char*, const char*> cases[] = {
        {"high422_1280x720.264", "H264: not supported profile=122"},
        {"high10_1280x720.264", "H264: not supported profile=110"},
    };
    for (const auto& c : cases) {
        Parsed p = parse_fixture(c.first);
        EXPECT_EQ(p.result, SVCP_REFUSED) << c.first;
        EXPECT_EQ(p.log, refusal(c.second)) << c.first;
        // The size is reported although the stream is refused, so the record must be filled before
        // the profile is turned down.
        EXPECT_EQ(p.out.width, 1280u) << c.first;
    }
}

TEST(H264Entry, InterlacedMainIsRefusedWithItsFrameHeight) {
    Parsed p = parse_fixture("main_1920x1080i.264");
    EXPECT_EQ(p.result, SVCP_REFUSED);
    EXPECT_EQ(p.out.interlaced, 1u);
    EXPECT_EQ(p.out.width, 1920u);
    // This is the height of the whole frame, not the 540 lines of one field.
    EXPECT_EQ(p.out.height, 1080u);
    EXPECT_EQ(p.out.profile, 77u);
    EXPECT_EQ(p.log, refusal("H264: interlace is not supported"));
}

TEST(H264Entry, ProfileRefusalComesBeforeInterlaceRefusal) {
    SpsSyntax sps;
    // The stream has two grounds for refusal, profile 144 and interlacing. The log must hold the
    // profile line alone, so the order of the two tests and the stop after the first are both
    // fixed here.
    sps.profile_idc = 144;
    sps.frame_mbs_only_flag = false;
    Parsed p = parse(config(sps, PpsSyntax{}));
    EXPECT_EQ(p.result, SVCP_REFUSED);
    EXPECT_EQ(p.out.interlaced, 1u);
    EXPECT_EQ(p.log, refusal("H264: not supported profile=144"));
}

TEST(H264Entry, HeaderErrorsComeBackAsTheH264Code) {
    Parsed p = parse_fixture("high444_1280x720.264");  // profile_idc 244
    EXPECT_EQ(p.result, SVCP_H264_ERROR);
    EXPECT_EQ(p.out.width, 0u);
    EXPECT_EQ(p.out.profile, 0u);
    EXPECT_TRUE(p.log.empty());
    // A lone SPS is an error because the PPS is missing, whereas a stream holding just a slice
    // (0x65, type 5) has no parameter set at all and gives SVCP_NO_HEADER.
    EXPECT_EQ(parse(sps_nal(SpsSyntax{})).result, SVCP_H264_ERROR);
    EXPECT_EQ(parse({0x00, 0x00, 0x01, 0x65, 0x88, 0x84}).result, SVCP_NO_HEADER);
}

TEST(H264Entry, SpsBehindAnEmptySpsIsFound) {
    // Three-byte start codes matter here: the next 00 00 01 begins directly behind the empty SPS's
    // header byte, with no extra zero between them.
    Parsed p = parse(concat({{0x00, 0x00, 0x01, 0x67}, sps_nal(SpsSyntax{}, 3), pps_nal(PpsSyntax{}, 3)}));
    EXPECT_EQ(p.result, SVCP_OK);
    EXPECT_EQ(p.out.width, 1280u);
    EXPECT_EQ(p.out.height, 720u);
}

}  // namespace
