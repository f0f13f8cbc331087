// SPDX-License-Identifier: Apache-2.0
// The probe's own reading of AAC configurations: the channels of every
// channel configuration and of a program_config_element, SBR and PS in each
// signalling, the AudioSpecificConfig of an ADTS header and of LATM's
// StreamMuxConfig.
#include <gtest/gtest.h>

#include "bit_writer.h"
#include "checker_harness.h"
#include "media/aac_config_reader.h"
#include "media/config_builders.h"
#include "tests/probe/probe_test_support.h"
#include "verdict/library_call.h"

using probe::Bytes;
using probe_test::parse_audio;
using svcp_test::BitWriter;
using svcp_test::fourcc;

namespace {

// AudioSpecificConfig: audioObjectType, samplingFrequencyIndex,
// channelConfiguration, then GASpecificConfig's three flags.
BitWriter& asc_head(BitWriter& w, unsigned aot, unsigned sfi, unsigned channel_configuration) {
    return w.u(5, aot).u(4, sfi).u(4, channel_configuration);
}
BitWriter& ga_flags(BitWriter& w) { return w.u(1, 0).u(1, 0).u(1, 0); }

// program_config_element(): one SCE and one CPE in front, one CPE at the back,
// one LFE (5.1 laid out explicitly), no comment.
BitWriter& pce_5_1(BitWriter& w) {
    w.u(4, 0).u(2, 1).u(4, 3);                          // element_instance_tag, object_type, sampling_frequency_index
    w.u(4, 2).u(4, 0).u(4, 1).u(2, 1).u(3, 0).u(4, 0);  // front, side, back, lfe, assoc, cc
    w.u(1, 0).u(1, 0).u(1, 0);                          // no mixdowns
    w.u(1, 0).u(4, 0).u(1, 1).u(4, 1);                  // front: SCE, CPE
    w.u(1, 1).u(4, 2);                                  // back: CPE
    w.u(4, 0);                                          // lfe
    w.align_zero();
    return w.u(8, 0);  // comment_field_bytes
}

}  // namespace

TEST(AacConfigReader, CountsChannelsOfEveryChannelConfiguration) {
    struct Case {
        unsigned code;
        int channels;
    } cases[] = {{1, 1}, {2, 2}, {6, 6}, {7, 8}, {8, -1}, {10, -1}, {11, 7}, {12, 8}, {13, 24}, {15, -1}};
    for (const Case& c : cases) {
        BitWriter w;
        probe::AacFacts f = probe::read_audio_specific_config(ga_flags(asc_head(w, 2, 3, c.code)).data());
        EXPECT_TRUE(f.present) << c.code;
        EXPECT_EQ(f.channel_configuration, c.code);
        EXPECT_EQ(f.channels, c.channels) << c.code;
    }
}

TEST(AacConfigReader, CountsTheChannelsOfAProgramConfigElement) {
    BitWriter w;
    pce_5_1(ga_flags(asc_head(w, 2, 3, 0)));
    Bytes asc = w.data();
    probe::AacFacts f = probe::read_audio_specific_config(asc);
    ASSERT_TRUE(f.present);
    EXPECT_EQ(f.channel_configuration, 0u);
    EXPECT_EQ(f.channels, 6);
    // The library reports the code; the probe's count stands beside it.
    probe::TrackConfig t;
    t.fourcc = fourcc("mp4a");
    t.bytes = asc;
    probe::StreamReport r = probe::check_track(t);
    EXPECT_EQ(r.sound.channels, 0u);
    EXPECT_EQ(r.channels, 6);
}

TEST(AacConfigReader, ReadsSbrAndPsInEachSignalling) {
    struct Case {
        const char* what;
        Bytes asc;
        unsigned core, output;
        bool sbr, ps;
    };
    BitWriter he, he_v2, compatible, compatible_ps, lc;
    ga_flags(asc_head(he, 5, 6, 2).u(4, 3).u(5, 2));  // explicit: extension 48000, then AAC LC
    ga_flags(asc_head(he_v2, 29, 6, 1).u(4, 3).u(5, 2));
    ga_flags(asc_head(compatible, 2, 6, 2)).u(11, 0x2B7).u(5, 5).u(1, 1).u(4, 3);
    ga_flags(asc_head(compatible_ps, 2, 6, 1)).u(11, 0x2B7).u(5, 5).u(1, 1).u(4, 3).u(11, 0x548).u(1, 1);
    ga_flags(asc_head(lc, 2, 3, 2));
    Case cases[] = {
        {"explicit SBR", he.data(), 24000, 48000, true, false},
        {"explicit PS", he_v2.data(), 24000, 48000, true, true},
        {"sync extension SBR", compatible.data(), 24000, 48000, true, false},
        {"sync extension PS", compatible_ps.data(), 24000, 48000, true, true},
        {"AAC LC", lc.data(), 48000, 48000, false, false},
    };
    for (const Case& c : cases) {
        probe::AacFacts f = probe::read_audio_specific_config(c.asc);
        EXPECT_TRUE(f.present) << c.what;
        EXPECT_EQ(f.core_rate, c.core) << c.what;
        EXPECT_EQ(f.output_rate, c.output) << c.what;
        EXPECT_EQ(f.sbr, c.sbr) << c.what;
        EXPECT_EQ(f.ps, c.ps) << c.what;
        EXPECT_FALSE(f.implicit) << c.what;
    }
}

TEST(AacConfigReader, DoesNotClaimAConfigCutShortOrOfAnotherObjectType) {
    EXPECT_FALSE(probe::read_audio_specific_config({0x11}).present);
    BitWriter pce_cut;
    asc_head(pce_cut, 2, 3, 0).u(3, 0).u(4, 0);  // the PCE stops after its tag
    EXPECT_FALSE(probe::read_audio_specific_config(pce_cut.data()).present);
    BitWriter celp;
    asc_head(celp, 8, 3, 1).u(8, 0);
    EXPECT_FALSE(probe::read_audio_specific_config(celp.data()).present);
    // A sampling frequency cut short is no rate, not one made of the bits
    // past the end.
    EXPECT_EQ(probe::read_audio_specific_config({0x52}).core_rate, 0u);  // audioObjectType 10, its index cut
    BitWriter sbr_rate_cut;
    asc_head(sbr_rate_cut, 5, 3, 2).u(2, 1);  // explicit SBR, extensionSamplingFrequencyIndex cut
    probe::AacFacts sbr = probe::read_audio_specific_config(sbr_rate_cut.data());
    EXPECT_EQ(sbr.core_rate, 48000u);
    EXPECT_EQ(sbr.output_rate, 0u);
}

TEST(AdtsHeader, GivesTheAudioSpecificConfigOfItsFixedHeader) {
    // syncword, ID, layer, protection_absent, profile_ObjectType 1 (LC),
    // sampling_frequency_index 3, private_bit, channel_configuration 7 (7.1)
    BitWriter w;
    w.u(12, 0xFFF).u(1, 0).u(2, 0).u(1, 1).u(2, 1).u(4, 3).u(1, 0).u(3, 7).u(20, 0);
    Bytes asc = probe::adts_audio_specific_config(w.data());
    ASSERT_EQ(asc, (Bytes{0x11, 0xB8}));
    android::SAudConfigParserOut out{};
    ASSERT_EQ(parse_audio(asc, fourcc("mp4a"), out), SVCP_OK);
    EXPECT_EQ(out.channels, 7u);  // the code, which stands for 8 channels
    EXPECT_EQ(probe::aac_channels_for_configuration(out.channels), 8);
    EXPECT_TRUE(probe::adts_audio_specific_config({0x47, 0x40, 0x11, 0x10}).empty());
}

TEST(AdtsHeader, CarriesTheProgramConfigElementOfChannelConfigurationZero) {
    // Six channels: front SCE + CPE, back CPE, one LFE.  With and without
    // adts_error_check the element starts at another bit offset, so its
    // byte_alignment() pads differently in the frame and in the config.
    for (unsigned protection_absent : {1u, 0u}) {
        SCOPED_TRACE(protection_absent);
        BitWriter w;
        w.u(12, 0xFFF).u(1, 0).u(2, 0).u(1, protection_absent).u(2, 1).u(4, 3).u(1, 0).u(3, 0);
        w.u(4, 0).u(13, 0).u(11, 0x7FF).u(2, 0);  // ..., frame_length, adts_buffer_fullness, blocks
        if (!protection_absent) w.u(16, 0xBEEF);  // crc_check
        w.u(3, 5);                                // id_syn_ele ID_PCE
        w.u(4, 0).u(2, 1).u(4, 3).u(4, 2).u(4, 0).u(4, 1).u(2, 1).u(3, 0).u(4, 0);
        w.u(1, 0).u(1, 0).u(1, 0);                   // no mixdowns
        w.u(1, 0).u(4, 0).u(1, 1).u(4, 1);           // front SCE, CPE
        w.u(1, 1).u(4, 2);                           // back CPE
        w.u(4, 0);                                   // LFE
        w.align_zero().u(8, 2).u(8, 'h').u(8, 'i');  // comment_field_bytes, comment_field_data
        w.u(3, 7);                                   // ID_END
        Bytes asc = probe::adts_audio_specific_config(w.data());
        probe::AacFacts f = probe::read_audio_specific_config(asc);
        EXPECT_TRUE(f.present);
        EXPECT_EQ(f.channel_configuration, 0u);
        EXPECT_EQ(f.channels, 6);
        android::SAudConfigParserOut out{};
        EXPECT_EQ(parse_audio(asc, fourcc("mp4a"), out), SVCP_OK);
        EXPECT_EQ(out.sample_rate, 48000u);

        Bytes cut = w.data();
        cut.resize(12);  // the element stops in its element list
        EXPECT_TRUE(probe::adts_audio_specific_config(cut).empty());
    }
}

namespace {

// A LOAS frame: syncword, audioMuxLengthBytes, then AudioMuxElement(1) with a
// StreamMuxConfig of one program and one layer around the given config.
Bytes loas_frame(unsigned audio_mux_version, unsigned version_a, const Bytes& asc, size_t asc_bits,
                 unsigned use_same_stream_mux = 0, unsigned num_program = 0) {
    BitWriter w;
    w.u(11, 0x2B7).u(13, 0).u(1, use_same_stream_mux);
    w.u(1, audio_mux_version);
    if (audio_mux_version == 1) w.u(1, version_a).u(2, 0).u(8, 0xFF);  // taraBufferFullness via LatmGetValue
    w.u(1, 1).u(6, 0).u(4, num_program).u(3, 0);  // allStreamsSameTimeFraming, numSubFrames, numProgram, numLayer
    if (audio_mux_version == 1) w.u(2, 0).u(8, static_cast<uint32_t>(asc_bits));  // ascLen
    for (size_t i = 0; i < asc_bits; ++i) w.u(1, asc[i / 8] >> (7 - i % 8) & 1);
    w.u(3, 0).u(8, 0xFF).u(1, 0).u(1, 0).u(8, 0xAB);  // frameLengthType, latmBufferFullness, flags, payload
    return w.data();
}

}  // namespace

TEST(LatmStreamMuxConfig, GivesTheAudioSpecificConfigOfBothMuxVersions) {
    BitWriter lc;
    ga_flags(asc_head(lc, 2, 3, 2));  // 16 bits: LC, 48000, stereo
    for (unsigned version : {0u, 1u}) {
        Bytes asc;
        EXPECT_EQ(probe::latm_audio_specific_config(loas_frame(version, 0, lc.data(), 16), asc), "") << version;
        ASSERT_EQ(asc, lc.data()) << version;
        android::SAudConfigParserOut out{};
        ASSERT_EQ(parse_audio(asc, fourcc("mp4a"), out), SVCP_OK);
        EXPECT_EQ(out.sample_rate, 48000u);
        EXPECT_EQ(out.channels, 2u);
    }
}

TEST(LatmStreamMuxConfig, SaysWhichFormItDoesNotRead) {
    BitWriter lc;
    ga_flags(asc_head(lc, 2, 3, 2));
    struct Case {
        Bytes frame;
        const char* words;
    } cases[] = {
        {loas_frame(1, 1, lc.data(), 16), "audioMuxVersionA"},
        {loas_frame(0, 0, lc.data(), 16, 1), "useSameStreamMux"},
        {loas_frame(0, 0, lc.data(), 16, 0, 1), "numProgram"},
        {{0xFF, 0xF1, 0x50, 0x80}, "LOAS syncword"},
        {{0x56, 0xE0}, "cut short"},
    };
    for (const Case& c : cases) {
        Bytes asc;
        std::string problem = probe::latm_audio_specific_config(c.frame, asc);
        EXPECT_NE(problem.find(c.words), std::string::npos) << problem;
    }
}

TEST(LatmStreamMuxConfig, WaitsForAnElementThatCarriesOne) {
    BitWriter lc;
    ga_flags(asc_head(lc, 2, 3, 2));
    EXPECT_TRUE(probe::latm_carries_stream_mux_config(loas_frame(0, 0, lc.data(), 16)));
    EXPECT_FALSE(probe::latm_carries_stream_mux_config(loas_frame(0, 0, lc.data(), 16, 1)));
}
