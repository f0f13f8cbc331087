// SPDX-License-Identifier: Apache-2.0
// Annex B scan of the HEVC checker: which NAL units are acted on, where a
// payload ends, empty payloads, and emulation prevention as the parses see it.
#include <gtest/gtest.h>

#include "hevc_syntax.h"

using namespace svcp_test;

namespace {

std::vector<uint8_t> vps(int sc = 4) { return hevc_nal(kVpsNut, vps_rbsp(), sc); }
std::vector<uint8_t> sps(int sc = 4, const Sps& s = Sps{}) { return hevc_nal(kSpsNut, s.rbsp(), sc); }
std::vector<uint8_t> pps(int sc = 4, const Pps& p = Pps{}) { return hevc_nal(kPpsNut, p.rbsp(), sc); }
std::vector<uint8_t> sei() { return hevc_nal(kPrefixSeiNut, {0x05, 0x02, 0x11, 0x22, 0x80}); }
std::vector<uint8_t> aud() { return hevc_nal(kAudNut, {0x50}); }
// Start code and nal_unit_header() with nothing behind them.
std::vector<uint8_t> empty_nal(uint8_t type, int sc) { return hevc_nal(type, {}, sc); }

Sps sps_of_width(uint32_t width) {
    Sps s;
    s.width = width;
    s.conformance_window_flag = false;
    return s;
}

TEST(HevcScan, FewerThanFiveBytesGiveNoHeaderAndAClearedContext) {
    const std::vector<uint8_t> start = {0x00, 0x00, 0x01, 0x42};
    for (size_t n = 0; n <= start.size(); ++n) {
        HevcChecked c = hevc_check(std::vector<uint8_t>(start.begin(), start.begin() + static_cast<long>(n)));
        EXPECT_EQ(c.result, SVCP_NO_HEADER) << n;
        EXPECT_TRUE(all_zero(&c.ctx, sizeof c.ctx)) << n;
    }
}

TEST(HevcScan, ResultFollowsTheParameterSetsFound) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int result;
    } cases[] = {
        {"VPS, SPS, PPS, four-byte start codes", concat({vps(4), sps(4), pps(4)}), SVCP_OK},
        {"VPS, SPS, PPS, three-byte start codes", concat({vps(3), sps(3), pps(3)}), SVCP_OK},
        {"PPS before SPS", concat({pps(), vps(), sps()}), SVCP_OK},
        {"SPS and PPS without VPS", concat({sps(3), pps(4)}), SVCP_OK},
        {"AUD and SEI around them", concat({aud(), vps(), sei(), sps(), sei(), pps(), sei()}), SVCP_OK},
        {"VPS only", vps(), SVCP_HEVC_ERROR},
        {"SPS without PPS", concat({vps(), sps()}), SVCP_HEVC_ERROR},
        {"PPS without SPS", concat({vps(), pps()}), SVCP_HEVC_ERROR},
        {"SEI and AUD only", concat({aud(), sei()}), SVCP_NO_HEADER},
        {"no start code", std::vector<uint8_t>(64, 0x42), SVCP_NO_HEADER},
        // hvcC-style NAL units behind 32-bit lengths carry no start code.
        {"length-prefixed", concat({{0, 0, 0, 19, 0x42, 0x01}, Sps{}.rbsp()}), SVCP_NO_HEADER},
    };
    for (const Case& k : cases) EXPECT_EQ(hevc_check(k.bytes).result, k.result) << k.what;
}

TEST(HevcScan, NalUnitTypeIsBitsSixToOneOfTheFirstHeaderByte) {
    // The lowest bit belongs to nuh_layer_id, the highest is forbidden_zero_bit;
    // neither nor the second header byte is looked at.
    for (uint8_t first : {uint8_t{0x42}, uint8_t{0x43}, uint8_t{0xC2}}) {
        std::vector<uint8_t> s = sps();
        s[4] = first;
        s[5] = 0x00;
        HevcChecked c = hevc_check(concat({s, pps()}));
        EXPECT_EQ(c.result, SVCP_OK) << int(first);
        EXPECT_EQ(c->width, 1920u) << int(first);
    }
}

TEST(HevcScan, OnlyTheFirstSpsAndPpsAreParsed) {
    Pps second_pps;
    second_pps.pps_id = 7;
    HevcChecked c =
        hevc_check(concat({sps(4, sps_of_width(640)), sps(4, sps_of_width(1280)), pps(), pps(4, second_pps)}));
    ASSERT_EQ(c.result, SVCP_OK);
    EXPECT_EQ(c->width, 640u);
    EXPECT_EQ(c->pps_pic_parameter_set_id, 0);
}

TEST(HevcScan, EmptyPayloadIsPassedOverAndTheNextParameterSetIsParsed) {
    // Behind an empty NAL unit the next start code begins at once; it is where
    // the scan resumes, whichever form it takes.
    for (int sc : {3, 4}) {
        HevcChecked c =
            hevc_check(concat({empty_nal(kSpsNut, 3), sps(sc, sps_of_width(704)), empty_nal(kPpsNut, 3), pps(sc)}));
        EXPECT_EQ(c.result, SVCP_OK) << sc;
        EXPECT_EQ(c->width, 704u) << sc;
    }
    // An empty VPS in front of three-byte start codes hides nothing either.
    EXPECT_EQ(hevc_check(concat({empty_nal(kVpsNut, 4), sps(3), pps(3)})).result, SVCP_OK);
}

TEST(HevcScan, EmptyPayloadAtTheEndLeavesTheErrorPending) {
    // Header bytes are the last bytes of the data: nothing is parsed, yet the
    // result is no longer "nothing found".
    HevcChecked c = hevc_check(concat({{0xAA, 0xBB}, empty_nal(kSpsNut, 3)}));
    EXPECT_EQ(c.result, SVCP_HEVC_ERROR);
    EXPECT_TRUE(all_zero(&c.ctx, sizeof c.ctx));
    // Zero bytes alone (trailing_zero_8bits) are no SPS either.
    c = hevc_check(concat({pps(), empty_nal(kSpsNut, 3), {0x00, 0x00}}));
    EXPECT_EQ(c.result, SVCP_HEVC_ERROR);
    EXPECT_EQ(c->pic_width_in_luma_samples, 0u);
}

TEST(HevcScan, StartCodeInTheLastFourBytesIsNotExamined) {
    // A start code counts only with both nal_unit_header() bytes behind it.
    EXPECT_EQ(hevc_check(std::vector<uint8_t>{0xAA, 0xBB, 0x00, 0x00, 0x01, 0x42}).result, SVCP_NO_HEADER);
    EXPECT_EQ(hevc_check(std::vector<uint8_t>{0xAA, 0x00, 0x00, 0x01, 0x42, 0x01}).result, SVCP_HEVC_ERROR);
}

TEST(HevcScan, EmulationPreventionBytesAreDroppedAcrossRefills) {
    // All 32 general_profile_compatibility_flag and the source and reserved
    // bits zero: the RBSP holds ten zero bytes, escaped as 00 00 03 four
    // times, the second 03 the first byte of a four-byte load.
    Sps s;
    s.compatibility_flags = 0;
    s.source_flags = 0;
    s.level_idc = 153;
    std::vector<uint8_t> nal = sps(4, s);
    ASSERT_EQ(nal[6 + 2], 0x00);
    ASSERT_EQ(nal[6 + 4], 0x03);
    HevcChecked c = hevc_check(concat({nal, pps()}));
    ASSERT_EQ(c.result, SVCP_OK);
    EXPECT_EQ(c->general_level_idc, 153);
    EXPECT_EQ(c->width, 1920u);
    EXPECT_EQ(c->height, 1080u);
    EXPECT_EQ(c->sps_max_latency_increase_plus1[0], 1000u);
}

TEST(HevcScan, ThreeInTheFirstTwoPayloadBytesIsData) {
    // 0x03 first: sps_video_parameter_set_id 0, sps_max_sub_layers_minus1 1,
    // sps_temporal_id_nesting_flag 1.
    Sps s;
    s.max_sub_layers_minus1 = 1;
    HevcChecked c = hevc_check(concat({sps(4, s), pps()}));
    ASSERT_EQ(c.result, SVCP_OK);
    EXPECT_EQ(c->sps_max_sub_layers_minus1, 1);
    EXPECT_EQ(c->sps_temporal_id_nesting_flag, 1);
    EXPECT_EQ(c->width, 1920u);

    // 00 03: general_profile_idc 3 from the second byte, even behind a zero.
    Sps t;
    t.temporal_id_nesting_flag = 0;
    t.profile_idc = 3;
    c = hevc_check(concat({sps(4, t), pps()}));
    ASSERT_EQ(c.result, SVCP_OK);
    EXPECT_EQ(c->general_profile_idc, 3);
    EXPECT_EQ(c->general_level_idc, 120);
}

TEST(HevcScan, EmulationPreventionByteEndingTheDataIsDroppedAndNothingBeyondIsRead) {
    // A PPS cut after two zero bytes of its RBSP, escaped with a final 03.
    std::vector<uint8_t> nal = concat({hevc_nal(kPpsNut, {0xC0, 0x00, 0x00}), {0x03}});
    HevcChecked c = hevc_check(concat({sps(), nal}));
    EXPECT_EQ(c.result, SVCP_OK);
    EXPECT_EQ(c->pps_pic_parameter_set_id, 0);
    EXPECT_EQ(c->dependent_slice_segments_enabled_flag, 0);
}

}  // namespace
