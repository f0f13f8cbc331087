// SPDX-License-Identifier: Apache-2.0
// libx265 parameter sets, alone and through the video entry point: size,
// profile and level as the encoder was asked for, the profile refusal, and
// every truncation of a real configuration.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "checker_harness.h"
#include "hevc_syntax.h"
#include "log_capture.h"

using namespace svcp_test;

namespace {

// Stored encoder output is run through the checker twice over: hevc_check looks at the raw
// context, and parse goes through the video entry point, where the profile refusal and the log
// line appear. Hand-built NAL units cover what an encoder would not write, such as a missing SPS
// or an empty unit. The last two tests feed in every prefix of three files and a directory of
// seeds, and ask only for a known result code. The table holds the expected values for the first
// test.
struct Encoded {
    const char* file;
    // level_idc is 30 times the level: 93 is 3.1, 120 is 4 and 153 is 5.1. A bit_depth_luma_minus8
    // of 2 means 10-bit samples.
    uint8_t profile_idc, level_idc, chroma_format_idc, bit_depth_luma_minus8;
    // The size after the conformance window is taken off, not the coded size.
    uint32_t width, height;
} const kEncoded[] = {
    {"main_1920x1080", 1, 120, 1, 0, 1920, 1080},
    {"main10_1920x1080", 2, 123, 1, 2, 1920, 1080},
    {"main422_10_1280x720", 4, 120, 2, 2, 1280, 720},
    {"main444_1280x720", 4, 120, 3, 0, 1280, 720},
    {"main_1280x720", 1, 93, 1, 0, 1280, 720},
    {"main_3840x2160", 1, 153, 1, 0, 3840, 2160},
    {"main_1366x766", 1, 120, 1, 0, 1366, 766},
    // x265 drops the odd last column and row of a 333 x 199 source.
    {"main444_333x199", 4, 90, 3, 0, 332, 198},
    {"main_scaling_list", 1, 90, 1, 0, 640, 360},
    {"main_temporal_layers", 1, 90, 1, 0, 640, 360},
};

std::vector<uint8_t> fixture(const Encoded& e) { return read_fixture(std::string("hevc/") + e.file + ".bin"); }

Parsed parse(const char* fcc, const std::vector<uint8_t>& bytes) { return parse_video(fourcc(fcc), bytes); }

TEST(HevcEncoded, ParameterSetsAsTheEncoderWroteThem) {
    for (const Encoded& e : kEncoded) {
        HevcChecked c = hevc_check(fixture(e));
        // Stops at the first file that fails, since the fields below would have no meaning without
        // a completed check.
        ASSERT_EQ(c.result, SVCP_OK) << e.file;
        EXPECT_EQ(c->general_profile_idc, e.profile_idc) << e.file;
        EXPECT_EQ(c->general_level_idc, e.level_idc) << e.file;
        EXPECT_EQ(c->chroma_format_idc, e.chroma_format_idc) << e.file;
        EXPECT_EQ(c->bit_depth_luma_minus8, e.bit_depth_luma_minus8) << e.file;
        EXPECT_EQ(c->width, e.width) << e.file;
        EXPECT_EQ(c->height, e.height) << e.file;
        // hevc_check fills the context with 0xAB first, so a zero here was written by the checker
        // and is not left over.
        EXPECT_EQ(c->sar, 0u) << e.file;
        EXPECT_EQ(c->general_progressive_source_flag, 1) << e.file;
        EXPECT_EQ(c->general_profile_compatibility_flag[e.profile_idc], 1) << e.file;
        // Indexed by the highest sub-layer, whose entry applies to the whole stream; 4 stands for
        // five picture buffers.
        EXPECT_EQ(c->sps_max_dec_pic_buffering_minus1[c->sps_max_sub_layers_minus1], 4) << e.file;
    }
}

TEST(HevcEncoded, TemporalSubLayersAndTheirOrderingInfo) {
    HevcChecked c = hevc_check(read_fixture("hevc/main_temporal_layers.bin"));
    ASSERT_EQ(c.result, SVCP_OK);
    EXPECT_EQ(c->sps_max_sub_layers_minus1, 1);
    EXPECT_EQ(c->sub_layer_profile_present_flag[0], 0);
    EXPECT_EQ(c->sub_layer_level_present_flag[0], 0);
    // sps_max_sub_layers_minus1 is 1, so there are two sub-layers, and each must have its own
    // values.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(c->sps_max_dec_pic_buffering_minus1[i], 4) << i;
        EXPECT_EQ(c->sps_max_num_reorder_pics[i], 2) << i;
        EXPECT_EQ(c->sps_max_latency_increase_plus1[i], 4u) << i;
    }
    // In 4:2:0 units of two rows: 4 takes 8 rows off the coded height, which leaves the 360 listed
    // in the table.
    EXPECT_EQ(c->conf_win_bottom_offset, 4);
}

TEST(HevcEncoded, EntryPointReportsMainAndMain10AndRefusesRangeExtensions) {
    struct Case {
        const char* file;
        const char* fcc;
        // A refusal is not a parse failure: profile, level and size are still expected in the
        // output.
        int result;
        uint32_t profile, level, width, height;
    } cases[] = {
        {"main_1920x1080", "hvc1", SVCP_OK, 1, 120, 1920, 1080},
        {"main10_1920x1080", "hev1", SVCP_OK, 2, 123, 1920, 1080},
        {"main_3840x2160", "HEVC", SVCP_OK, 1, 153, 3840, 2160},
        {"main444_1280x720", "hvc1", SVCP_REFUSED, 4, 120, 1280, 720},
        {"main422_10_1280x720", "x265", SVCP_REFUSED, 4, 120, 1280, 720},
    };
    for (const Case& k : cases) {
        // The log is compared as a whole below, so lines from an earlier case must be gone.
        clear_log();
        Parsed p = parse(k.fcc, read_fixture(std::string("hevc/") + k.file + ".bin"));
        EXPECT_EQ(p.result, k.result) << k.file;
        EXPECT_EQ(p.out.profile, k.profile) << k.file;
        EXPECT_EQ(p.out.level, k.level) << k.file;
        EXPECT_EQ(p.out.width, k.width) << k.file;
        EXPECT_EQ(p.out.height, k.height) << k.file;
        EXPECT_EQ(p.out.sar, 0u) << k.file;
        EXPECT_EQ(p.out.interlaced, 0u) << k.file;
        EXPECT_EQ(p.out.ctx, nullptr) << k.file;
        if (k.result == SVCP_OK) {
            EXPECT_TRUE(logged_lines().empty()) << k.file;
        } else {
            // The profile can be written out because both refused files have general_profile_idc
            // 4. Exactly one line is expected.
            EXPECT_EQ(logged_lines(), (std::vector<LogLine>{{4, "MM_SPEC_CHK", "HEVC: not supported profile=4"}}))
                << k.file;
        }
    }
}

// A VPS alone counts as a start, so the missing sets give the HEVC error and no size. An SEI unit
// alone does not, and gives SVCP_NO_HEADER.
TEST(HevcEntryPoint, IncompleteConfigurationGivesTheFamilyCode) {
    std::vector<uint8_t> vps_only = hevc_nal(kVpsNut, vps_rbsp());
    Parsed p = parse("hvc1", vps_only);
    EXPECT_EQ(p.result, SVCP_HEVC_ERROR);
    EXPECT_EQ(p.out.width, 0u);
    EXPECT_EQ(parse("hvc1", hevc_nal(kPrefixSeiNut, {0x05, 0x01, 0x80})).result, SVCP_NO_HEADER);
}

TEST(HevcEntryPoint, ParameterSetRightAfterAnEmptyNalUnitIsFound) {
    // 00 00 01 42 01, then 00 00 01 42 01 <SPS>, 00 00 01 44 01 <PPS>.
    std::vector<uint8_t> bytes =
        concat({hevc_nal(kSpsNut, {}, 3), hevc_nal(kSpsNut, Sps{}.rbsp(), 3), hevc_nal(kPpsNut, Pps{}.rbsp(), 3)});
    // Makes sure the empty unit really has no payload: three start code bytes and two header bytes
    // fill 0 to 4, so byte 5 must already belong to the next start code.
    ASSERT_EQ(bytes[5], 0x00);
    Parsed p = parse("hvc1", bytes);
    EXPECT_EQ(p.result, SVCP_OK);
    EXPECT_EQ(p.out.width, 1920u);
    EXPECT_EQ(p.out.height, 1080u);
    EXPECT_EQ(p.out.profile, 1u);
}

TEST(HevcEncoded, EveryTruncationEndsCleanly) {
    // Each cut gives one of the checker's three results; the exact-size
    // buffers let the sanitizers catch any read past the end.
    for (const char* file : {"main_1920x1080", "main_temporal_layers", "main444_333x199"}) {
        std::vector<uint8_t> whole = read_fixture(std::string("hevc/") + file + ".bin");
        // Runs up to and including the full size, so the uncut file is checked in the same loop
        // and must pass.
        for (size_t n = 0; n <= whole.size(); ++n) {
            HevcChecked c = hevc_check(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(n)));
            EXPECT_TRUE(c.result == SVCP_OK || c.result == SVCP_NO_HEADER || c.result == SVCP_HEVC_ERROR)
                << file << " cut at " << n << ": " << c.result;
            if (n == whole.size()) {
                EXPECT_EQ(c.result, SVCP_OK) << file;
            } else if (n < 5) {
                // So short a prefix must give SVCP_NO_HEADER; from 5 bytes up to one short of the
                // end, any of the three codes will do.
                EXPECT_EQ(c.result, SVCP_NO_HEADER) << file;
            }
        }
    }
}

TEST(HevcFuzzCorpus, EverySeedEndsCleanly) {
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(SVCP_HEVC_CORPUS_DIR)) {
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses around the first argument keep this from being parsed as a
        // function declaration.
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        HevcChecked c = hevc_check(bytes);
        EXPECT_TRUE(c.result == SVCP_OK || c.result == SVCP_NO_HEADER || c.result == SVCP_HEVC_ERROR) << entry.path();
        ++seeds;
    }
    // Without this, an empty corpus directory would let the test pass with nothing checked.
    EXPECT_GT(seeds, 0);
}

}  // namespace
