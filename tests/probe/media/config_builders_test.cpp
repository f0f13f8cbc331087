// SPDX-License-Identifier: Apache-2.0
// The configuration layouts the probe assembles from what a container says,
// read back through the library, which is what they are for.
#include <gtest/gtest.h>

#include "checker_harness.h"
#include "media/config_builders.h"
#include "tests/probe/probe_test_support.h"

using probe::Bytes;
using probe_test::parse_audio;
using probe_test::parse_video;
using svcp_test::fourcc;

// Each builder's bytes are handed to the library's own parser, and the fields it returns are
// compared with the values put in. Sizes and single bytes are checked first where the layout is
// fixed, so a failure shows whether the layout or the reading of it is off. Input that cannot be
// expressed in a layout yields an empty result.
TEST(WaveFormatEx, LaysOutTheOpeningFieldsTheWmaReaderTakes) {
    Bytes extra = {0x00, 0x00, 0x00, 0x00, 0x01, 0x00};  // wmav2's six codec bytes
    Bytes w = probe::wave_format_ex({0x161, 2, 44100, 4000, 1487, 16}, extra);
    ASSERT_EQ(w.size(), 18u + extra.size());
    EXPECT_EQ(w[16], extra.size());  // cbSize
    EXPECT_EQ(w[17], 0);
    android::SAudConfigParserOut out{};
    ASSERT_EQ(parse_audio(w, fourcc("WMA2"), out), SVCP_OK);
    EXPECT_EQ(out.format, 0x161u);
    EXPECT_EQ(out.sample_rate, 44100u);
    EXPECT_EQ(out.channels, 2u);
}

TEST(RcvSequenceHeader, PutsStructCHeightAndWidthWhereTheSimpleMainLayoutHasThem) {
    Bytes struct_c = {0x4F, 0xF9, 0x08, 0x11};  // PROFILE main, RES_RTM_FLAG 1
    Bytes rcv = probe::rcv_sequence_header(struct_c, 320, 240);
    ASSERT_EQ(rcv.size(), 36u);
    // In the RCV layout the first three bytes hold a frame count and the fourth is the fixed
    // marker 0xC5.
    EXPECT_EQ(rcv[3], 0xC5);
    android::SVidConfigParserOut out{};
    ASSERT_EQ(parse_video(rcv, fourcc("WMV3"), out), SVCP_OK);
    EXPECT_EQ(out.width, 320u);
    EXPECT_EQ(out.height, 240u);
    // The profile is the top four bits of the first struct C byte: 0x4F gives 4.
    EXPECT_EQ(out.profile, 4u);
}

TEST(RcvSequenceHeader, NeedsAFullStructC) {
    EXPECT_TRUE(probe::rcv_sequence_header({0x4F, 0xF9, 0x08}, 320, 240).empty());
}

TEST(AudioSpecificConfig, EncodesObjectTypeFrequencyIndexAndChannels) {
    // The fields are packed as 5, 4 and 4 bits, then three zero bits. For type 2, 48000 Hz (index
    // 3) and 2 channels that is 00010 0011 0010 000, or 0x11 0x90. The empty results are for a
    // rate with no index (44000), object types 0 and 31, and 16 channels, which overflow four
    // bits.
    struct Case {
        unsigned object_type;
        uint32_t rate;
        unsigned channels;
        Bytes expected;
    } cases[] = {
        {2, 48000, 2, {0x11, 0x90}}, {2, 44100, 6, {0x12, 0x30}}, {5, 96000, 1, {0x28, 0x08}},
        {2, 7350, 2, {0x16, 0x10}},  {2, 44000, 2, {}},           {31, 48000, 2, {}},
        {0, 48000, 2, {}},           {2, 48000, 16, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(probe::audio_specific_config(c.object_type, c.rate, c.channels), c.expected)
            << c.object_type << " " << c.rate << " " << c.channels;
}

TEST(AudioSpecificConfig, IsReadBackByTheAacReader) {
    android::SAudConfigParserOut out{};
    ASSERT_EQ(parse_audio(probe::audio_specific_config(2, 48000, 2), fourcc("mp4a"), out), SVCP_OK);
    EXPECT_EQ(out.format, 2u);
    EXPECT_EQ(out.sample_rate, 48000u);
    EXPECT_EQ(out.channels, 2u);
}

TEST(RealAudioConfig, CarriesTheSamplingRateAtByteTwo) {
    android::SAudConfigParserOut out{};
    ASSERT_EQ(parse_audio(probe::realaudio_config(2, 44100, {0x01, 0x02}), fourcc("cook"), out), SVCP_OK);
    EXPECT_EQ(out.sample_rate, 44100u);
}
