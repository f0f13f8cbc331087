// SPDX-License-Identifier: Apache-2.0
// MPEG-4 Part 2 and H.263 configurations from real encoders (tests/data/mp4v,
// made by gen.sh), checked alone and cut at every byte (end to end through the
// video entry point: tests/end_to_end).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "checker_harness.h"
#include "heap_buffer.h"
#include "log_capture.h"
#include "mp4v_syntax.h"
#include "svcp.h"

using namespace svcp_test;

namespace {

using Checked = svcp_test::Checked<_SVD_SMP4VD_CTX>;

// Runs the MPEG-4 checker alone, without the chipset refusals. The size is the cut point for the
// truncation test; the default keeps the whole configuration.
Checked check(const std::vector<uint8_t>& bytes, size_t size = SIZE_MAX) {
    return run_checker(svd_mp4v_check, bytes, size);
}

TEST(Mp4vEncoderOutput, EncoderStreamsGiveTheirCodedHeaderFields) {
    struct Case {
        const char* file;
        int32_t width, height;
        // The aspect ratio packs its width in the upper 16 bits and its height in the lower: 12:11
        // is 0x000C000B and 4:3 is 0x00040003.
        uint32_t profile_and_level_indication, sar;
        uint8_t interlaced, data_partitioned, sprite_enable, no_of_sprite_warping_points, quarter_sample;
        uint8_t video_object_layer_verid;
    } cases[] = {
        {"simple_640x480.bin", 640, 480, 0x01, 0x00010001, 0, 0, 0, 0, 0, 1},
        {"asp_qpel.bin", 640, 480, 0xF1, 0x00010001, 0, 0, 0, 0, 1, 5},
        {"interlaced.bin", 640, 480, 0x01, 0x00010001, 1, 0, 0, 0, 0, 1},
        {"data_partitioned.bin", 640, 480, 0x01, 0x00010001, 0, 1, 0, 0, 0, 1},
        {"sar_12_11.bin", 640, 480, 0x01, 0x000C000B, 0, 0, 0, 0, 0, 1},
        {"par_4_3.bin", 640, 480, 0x01, 0x00040003, 0, 0, 0, 0, 0, 1},
        {"xvid_gmc.bin", 640, 480, 0xF5, 0x00010001, 0, 0, 2, 3, 0, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        Checked c = check(read_fixture(std::string("mp4v/") + k.file));
        ASSERT_EQ(c.result, SVCP_OK);
        EXPECT_EQ(c.ctx.width, k.width);
        EXPECT_EQ(c.ctx.height, k.height);
        EXPECT_EQ(c.ctx.video_object_layer_width, k.width);
        EXPECT_EQ(c.ctx.video_object_layer_height, k.height);
        EXPECT_EQ(c.ctx.profile, k.profile_and_level_indication);
        // Profile and level both receive the whole profile_and_level_indication byte; it is not
        // split between them.
        EXPECT_EQ(c.ctx.level, k.profile_and_level_indication);
        EXPECT_EQ(c.ctx.sar, k.sar);
        EXPECT_EQ(c.ctx.interlaced, k.interlaced);
        EXPECT_EQ(c.ctx.data_partitioned, k.data_partitioned);
        EXPECT_EQ(c.ctx.sprite_enable, k.sprite_enable);
        EXPECT_EQ(c.ctx.no_of_sprite_warping_points, k.no_of_sprite_warping_points);
        EXPECT_EQ(c.ctx.quarter_sample, k.quarter_sample);
        EXPECT_EQ(c.ctx.video_object_layer_verid, k.video_object_layer_verid);
        EXPECT_EQ(c.ctx.vop_time_increment_resolution, 25);
        // With a resolution of 25 the increment runs from 0 to 24, which takes five bits.
        EXPECT_EQ(c.ctx.vop_time_increment_bits, 5u);
        EXPECT_EQ(c.ctx.video_object_layer_shape, 0);
        EXPECT_EQ(c.ctx.short_video_header, 0);
        EXPECT_EQ(c.ctx.packed_bitstream, 0);
    }
}

// A short video header names one of five fixed picture formats instead of coding a width and
// height. Profile and aspect ratio then stay 0.
TEST(Mp4vEncoderOutput, H263SourceFormatGivesThePictureSize) {
    struct Case {
        const char* file;
        int32_t width, height;
    } cases[] = {
        {"h263_sqcif.bin", 128, 96}, {"h263_qcif.bin", 176, 144},    {"h263_cif.bin", 352, 288},
        {"h263_4cif.bin", 704, 576}, {"h263_16cif.bin", 1408, 1152},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        Checked c = check(read_fixture(std::string("mp4v/") + k.file));
        ASSERT_EQ(c.result, SVCP_OK);
        EXPECT_EQ(c.ctx.short_video_header, 1);
        EXPECT_EQ(c.ctx.width, k.width);
        EXPECT_EQ(c.ctx.height, k.height);
        EXPECT_EQ(c.ctx.profile, 0u);
        EXPECT_EQ(c.ctx.sar, 0u);
    }
}

// Every prefix of a real configuration: each cut lands in one of the ranges
// below.  A visual object cut before visual_object_type reads as a type
// other than video; a video object layer cut anywhere before its last
// element is malformed; a start code is only a header once its code byte and
// one more byte are there.
TEST(Mp4vEncoderOutput, EveryTruncationGivesItsDocumentedResult) {
    // Both ends are included, and they are lengths after the cut, not byte offsets: a cut to 10
    // keeps bytes 0 to 9.
    struct Range {
        size_t first, last;
        int result;
    };
    struct Case {
        const char* file;
        // Ranges follow one another without gaps from 0 up to the full file size. In the first
        // file the layer's start code is bytes 15 to 18, so a cut to 19 finds no header yet, while
        // a cut to 20 has the extra byte and is malformed.
        std::vector<Range> ranges;
    } cases[] = {
        // VOS 0..4, VO 5..10, video_object 11..14, VOL 15..29
        {"simple_640x480.bin",
         {{0, 9, SVCP_NO_HEADER},
          {10, 10, SVCP_MP4V_UNSUPPORTED},
          {11, 19, SVCP_NO_HEADER},
          {20, 29, SVCP_MP4V_MALFORMED},
          {30, 30, SVCP_OK}}},
        // VOS 0..4, VO 5..9, video_object 10..13, VOL 14..32, user data 33..44
        {"xvid_gmc.bin", {{0, 18, SVCP_NO_HEADER}, {19, 32, SVCP_MP4V_MALFORMED}, {33, 45, SVCP_OK}}},
    };
    for (const Case& k : cases) {
        std::vector<uint8_t> full = read_fixture(std::string("mp4v/") + k.file);
        // Ties the table to the fixture: a regenerated file of another length stops the test here,
        // before the ranges are applied to the wrong bytes.
        ASSERT_EQ(full.size(), k.ranges.back().last);
        for (const Range& r : k.ranges) {
            for (size_t n = r.first; n <= r.last; ++n) {
                SCOPED_TRACE(std::string(k.file) + " cut to " + std::to_string(n));
                Checked c = check(full, n);
                EXPECT_EQ(c.result, r.result);
                // The other results say nothing about the size, so it is compared only where the
                // parse succeeded. For the second file that starts at 33, as the user data behind
                // the layer is not needed.
                if (c.result == SVCP_OK) {
                    EXPECT_EQ(c.ctx.width, 640);
                }
            }
        }
    }
}

}  // namespace
