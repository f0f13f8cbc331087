// SPDX-License-Identifier: Apache-2.0
// The names the probe shows: levels and profiles in each codec's own
// numbering, FFmpeg's codec names for a FourCC and back.
#include <gtest/gtest.h>

#include "checker_harness.h"
#include "svcp.h"
#include "media/names.h"

using svcp_test::fourcc;

// The same H.264 number can stand for two levels: 11 is "1b" when the third argument is true and
// "1.1" when it is left out, while 9 is "1b" without it.
TEST(Names, ShowLevel1bAndTheLevelPartOfMpeg4) {
    EXPECT_EQ(probe::level_name(SVCP_MT_H264, 11, true), "1b");
    EXPECT_EQ(probe::level_name(SVCP_MT_H264, 9), "1b");
    EXPECT_EQ(probe::level_name(SVCP_MT_H264, 11), "1.1");
    EXPECT_EQ(probe::profile_name(SVCP_MT_MPEG4, 0xF3), "Advanced Simple");
    // The byte that named the profile also carries the level. Its low four bits are not simply
    // printed: 0xF3 gives "3", but 0xF7 gives "3b" and 0x08 gives "0".
    EXPECT_EQ(probe::level_name(SVCP_MT_MPEG4, 0xF3), "3");
    EXPECT_EQ(probe::level_name(SVCP_MT_MPEG4, 0xF7), "3b");
    EXPECT_EQ(probe::level_name(SVCP_MT_MPEG4, 0x08), "0");
}

TEST(Names, TakeFfmpegCodecNamesInAnyCaseForType) {
    // Several spellings may lead to one code: "hevc", "HEVC" and "H265" all give hvc1, and "wmav2"
    // and "wma2" both give WMA2.
    struct Case {
        const char* type;
        const char* fourcc;
    } cases[] = {{"hevc", "hvc1"}, {"HEVC", "hvc1"}, {"wmav2", "WMA2"}, {"atrac3", "atrc"}, {"H265", "hvc1"},
                 {"Aac", "mp4a"},  {"wma2", "WMA2"},  {"h263", "s263"},  {"wma3", "WMAP"},   {"atrac", "atrc"},
                 {"ra", "cook"},   {"avc", "avc1"},   {"wmv9", "WMV3"},  {"wmavoice", "WMAP"}, {"sipr", "sipr"}};
    for (const Case& c : cases) EXPECT_EQ(probe::fourcc_for_type(c.type), fourcc(c.fourcc)) << c.type;
    // A name without a mapping yields 0, not a guess.
    EXPECT_EQ(probe::fourcc_for_type("mp3"), 0u);
    EXPECT_EQ(probe::fourcc_for_type("aac_latm"), 0u);  // a StreamMuxConfig is not what the library reads
}

TEST(Names, NameTheCodecOfARawFileAsFfmpegDoes) {
    // This direction folds codes together, so a round trip need not return the name it began with:
    // "wmavoice" gives WMAP above, and WMAP gives "wmapro" here.
    struct Case {
        const char* fourcc;
        const char* codec;
    } cases[] = {{"x264", "h264"}, {"s263", "h263"}, {"XVID", "mpeg4"}, {"WMA2", "wmav2"}, {"AAC ", "aac"},
                 {"hev1", "hevc"}, {"WVC1", "vc1"},   {"atrc", "atrac3"}, {"WMA3", "wmapro"}, {"WMAP", "wmapro"},
                 {"H263", "h263"}, {"COOK", "cook"},  {"vp09", "vp9"},    {"wmv3", "wmv3"},   {"mp4a", "aac"}};
    for (const Case& c : cases) EXPECT_EQ(probe::codec_for_fourcc(fourcc(c.fourcc)), c.codec) << c.fourcc;
    EXPECT_EQ(probe::codec_for_fourcc(fourcc("mp3 ")), "");
    // Quotes appear around the code whose trailing space would otherwise be lost to the eye; avc1
    // stays bare.
    EXPECT_EQ(probe::fourcc_shown(fourcc("AAC ")), "'AAC '");
    EXPECT_EQ(probe::fourcc_shown(fourcc("avc1")), "avc1");
}
