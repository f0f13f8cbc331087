// SPDX-License-Identifier: Apache-2.0
// The probe's own parts: the configuration layouts it assembles (read back
// through the library, which is what they are for), its own readings of
// AAC, LATM, H.263 and VP9 headers, the verdicts and their words, the
// remedies, the names it shows, the raw-file FourCC rule, and per-thread
// capture of the library's refusal line.
#include <gtest/gtest.h>

#include <thread>

#include "bit_writer.h"
#include "checker_harness.h"
#include "heap_buffer.h"
#include "media/aac_config_reader.h"
#include "media/config_builders.h"
#include "media/picture_headers.h"
#include "probe_file.h"
#include "report/report.h"
#include "verdict/library_call.h"
#include "verdict/names.h"
#include "verdict/remedy.h"
#include "verdict/verdict.h"

using probe::Bytes;
using svcp_test::BitWriter;
using svcp_test::HeapBuffer;

namespace {

using svcp_test::fourcc;

// The input struct only points into buf, which lives until the return, so callers should read
// plain values from out. They pass it value-initialised, so a field the library leaves alone reads
// as zero.
int parse_audio(const Bytes& bytes, uint32_t fourcc, android::SAudConfigParserOut& out) {
    HeapBuffer buf(bytes);
    SConfigParserIn in{buf.data(), buf.size(), fourcc};
    return saud_config_parser(&in, &out);
}

int parse_video(const Bytes& bytes, uint32_t fourcc, android::SVidConfigParserOut& out) {
    HeapBuffer buf(bytes);
    SConfigParserIn in{buf.data(), buf.size(), fourcc};
    return svid_config_parser(&in, &out);
}

// Advanced-profile sequence header, MAX_CODED 1920 x 1080, INTERLACE as given.
Bytes vc1_sequence_header(bool interlace) {
    // Behind the start code and two bytes of profile and rates come two 12-bit sizes, each meaning
    // (n + 1) * 2: 0x3BF is 959 and gives 1920, 0x21B is 539 and gives 1080. PULLDOWN and
    // INTERLACE follow at the top of the tenth byte, so the two variants differ only in bit 0x40.
    // The bytes 00 00 01 0E at the end start an entry point header.
    return {0x00, 0x00, 0x01, 0x0F, 0xDB, 0xFE, 0x3B, 0xF2, 0x1B, uint8_t(interlace ? 0x48 : 0x08),
            0x80, 0x00, 0x00, 0x01, 0x0E};
}

}  // namespace

TEST(WaveFormatEx, LaysOutTheOpeningFieldsTheWmaReaderTakes) {
    Bytes extra = {0x00, 0x00, 0x00, 0x00, 0x01, 0x00};  // wmav2's six codec bytes
    Bytes w = probe::wave_format_ex({0x161, 2, 44100, 4000, 1487, 16}, extra);
    // The fixed fields take 2 + 2 + 4 + 4 + 2 + 2 bytes, and the two bytes of cbSize at offset 16
    // bring them to 18. The codec bytes follow directly.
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
    // Four bytes of frame count and the 0xC5 mark, four of size, four of struct C, four each of
    // height and width, then a four-byte size and the 12 bytes it covers: 36 in all.
    ASSERT_EQ(rcv.size(), 36u);
    EXPECT_EQ(rcv[3], 0xC5);
    android::SVidConfigParserOut out{};
    ASSERT_EQ(parse_video(rcv, fourcc("WMV3"), out), SVCP_OK);
    // Height is stored before width, and as 320 and 240 differ, an exchange of the two would show
    // here.
    EXPECT_EQ(out.width, 320u);
    EXPECT_EQ(out.height, 240u);
    // The profile is the upper half of the first struct C byte: 0x4F gives 4, which is main.
    EXPECT_EQ(out.profile, 4u);
}

// One byte short of the four gives an empty result rather than a header padded with guesses.
TEST(RcvSequenceHeader, NeedsAFullStructC) {
    EXPECT_TRUE(probe::rcv_sequence_header({0x4F, 0xF9, 0x08}, 320, 240).empty());
}

// Five bits of object type, four of frequency index, four of channels and three zero flags make
// two bytes. For type 2, 48000 Hz and stereo that is 00010 0011 0010 000, or 11 90. The result is
// empty where a value has no plain code: 44000 is not in the frequency table, 31 is the escape to
// longer object types, 0 is no object type, and 16 channels do not fit four bits.
TEST(AudioSpecificConfig, EncodesObjectTypeFrequencyIndexAndChannels) {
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

// The expected bytes above could share a mistake with the builder, so here the library's own
// parser reads them.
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

// Zero means that the path names no raw configuration. Only an extension of exactly four
// characters in the last path component counts, and it also has to be known to the library, which
// rules out ABCD.
TEST(RawFourcc, ComesFromAnExtensionTheLibraryMapsUnlessADemuxerHasThatName) {
    struct Case {
        const char* path;
        uint32_t fourcc;
    } cases[] = {
        {"samples/raw/vc1_advanced.WVC1", fourcc("WVC1")},
        {"a/b/hevc_main.hvc1", fourcc("hvc1")},
        {"x.mp4a", fourcc("mp4a")},
        {"stream.h264", fourcc("h264")},  // raw unless the content is an Annex B stream
        {"clip.mp4", 0},
        {"x.ABCD", 0},         // four characters, not in the table
        {"dir.WVC1/file", 0},  // the dot belongs to a folder
        {"noextension", 0},
        {"x.WVC", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(probe::raw_fourcc_from_extension(c.path), c.fourcc) << c.path;
}

// The log keeps the whole captured line, while refusal holds the same text without the priority
// and tag in front, ready to be quoted in a verdict.
TEST(CheckTrack, QuotesTheCapabilityCheckRefusalLine) {
    probe::TrackConfig t;
    t.fourcc = fourcc("WVC1");
    t.bytes = vc1_sequence_header(true);
    probe::StreamReport r = probe::check_track(t);
    EXPECT_EQ(r.result, SVCP_REFUSED);
    EXPECT_EQ(r.verdict, probe::Verdict::NotPlayable);
    EXPECT_EQ(r.refusal, "VC1: interlace is not supported in this chipset");
    ASSERT_EQ(r.log.size(), 1u);
    EXPECT_EQ(r.log[0], "I/MM_SPEC_CHK: VC1: interlace is not supported in this chipset");
}

TEST(CheckTrack, SeesOnlyTheLinesOfItsOwnThread) {
    // The audit mode checks tracks on several threads at once: a playable
    // track must never pick up another thread's refusal line.
    constexpr int kRounds = 200;
    // Each counter is written by one thread only, and refused_without_line is read after the join,
    // so neither needs a lock or an atomic.
    int playable_with_lines = 0, refused_without_line = 0;
    std::thread refusing([&] {
        for (int i = 0; i < kRounds; ++i) {
            probe::TrackConfig t;
            t.fourcc = fourcc("WVC1");
            t.bytes = vc1_sequence_header(true);
            if (probe::check_track(t).log.size() != 1) ++refused_without_line;
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        // The same header with only the interlace bit cleared, so a line found in this log can
        // only have come from the other thread.
        probe::TrackConfig t;
        t.fourcc = fourcc("WVC1");
        t.bytes = vc1_sequence_header(false);
        probe::StreamReport r = probe::check_track(t);
        if (r.verdict != probe::Verdict::Playable || !r.log.empty()) ++playable_with_lines;
    }
    refusing.join();
    EXPECT_EQ(playable_with_lines, 0);
    EXPECT_EQ(refused_without_line, 0);
}

// The verdict is Error and not NotPlayable, because the library was never asked and so refused
// nothing.
TEST(CheckTrack, ReportsAnErrorWithoutCallingForAFourccOutsideTheTable) {
    probe::TrackConfig t;
    t.fourcc = fourcc("ABCD");
    t.bytes = {1, 2, 3};
    probe::StreamReport r = probe::check_track(t);
    EXPECT_FALSE(r.called);
    EXPECT_EQ(r.verdict, probe::Verdict::Error);
}

TEST(JsonString, EscapesQuotesBackslashesAndControlBytes) {
    EXPECT_EQ(probe::json_string("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u0001\"");
}

namespace {

// AudioSpecificConfig: audioObjectType, samplingFrequencyIndex,
// channelConfiguration, then GASpecificConfig's three flags.
BitWriter& asc_head(BitWriter& w, unsigned aot, unsigned sfi, unsigned channel_configuration) {
    return w.u(5, aot).u(4, sfi).u(4, channel_configuration);
}
// With the 13 bits of asc_head these three zero flags fill exactly two bytes, so what follows
// starts on a byte boundary.
BitWriter& ga_flags(BitWriter& w) { return w.u(1, 0).u(1, 0).u(1, 0); }

// program_config_element(): one SCE and one CPE in front, one CPE at the back,
// one LFE (5.1 laid out explicitly), no comment.
BitWriter& pce_5_1(BitWriter& w) {
    w.u(4, 0).u(2, 1).u(4, 3);                          // element_instance_tag, object_type, sampling_frequency_index
    // The counts announce two front elements, one at the back and one LFE. An SCE is one channel
    // and a CPE two, so the total is 1 + 2 + 2 + 1 = 6.
    w.u(4, 2).u(4, 0).u(4, 1).u(2, 1).u(3, 0).u(4, 0);  // front, side, back, lfe, assoc, cc
    w.u(1, 0).u(1, 0).u(1, 0);                          // no mixdowns
    w.u(1, 0).u(4, 0).u(1, 1).u(4, 1);                  // front: SCE, CPE
    w.u(1, 1).u(4, 2);                                  // back: CPE
    w.u(4, 0);                                          // lfe
    // The comment length must begin on a byte boundary, counted here from the start of the
    // configuration.
    w.align_zero();
    return w.u(8, 0);  // comment_field_bytes
}

}  // namespace

// The code is not the channel count from 7 on: 7 means 8 channels, 11 means 7 and 13 means 24. A
// reserved code gives -1 while present stays true, as the configuration itself was readable.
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

// Channel configuration 0 moves the layout into the program config element, so the count has to
// come from adding up its elements.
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
    // Frequency index 6 is 24000 and index 3 is 48000. A core at 24000 with an output of 48000 is
    // what marks SBR in these cases.
    BitWriter he, he_v2, compatible, compatible_ps, lc;
    ga_flags(asc_head(he, 5, 6, 2).u(4, 3).u(5, 2));  // explicit: extension 48000, then AAC LC
    ga_flags(asc_head(he_v2, 29, 6, 1).u(4, 3).u(5, 2));
    // Backward-compatible signalling: a complete AAC LC configuration comes first, and the sync
    // word 0x2B7, object type 5, a presence flag and the output rate follow it. A reader that
    // stops after the first 16 bits sees plain AAC LC.
    ga_flags(asc_head(compatible, 2, 6, 2)).u(11, 0x2B7).u(5, 5).u(1, 1).u(4, 3);
    // A second sync word, 0x548, and its flag add PS behind the SBR extension.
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
        // Implicit is for SBR that the configuration does not mention, so it stays false in these
        // cases, plain AAC LC included.
        EXPECT_FALSE(f.implicit) << c.what;
    }
}

TEST(CheckTrack, KeepsSbrThatOnlyTheDecoderFound) {
    // Implicit signalling: an AAC LC config while libavformat shows HE-AAC v2.
    probe::TrackConfig t;
    t.fourcc = fourcc("mp4a");
    t.bytes = probe::audio_specific_config(2, 24000, 1);
    // These facts come from the caller, and the configuration says nothing of SBR. check_track has
    // to keep them when it reads the configuration, or the output rate would fall back to 24000.
    t.aac.sbr = t.aac.ps = t.aac.implicit = true;
    t.aac.output_rate = 48000;
    probe::StreamReport r = probe::check_track(t);
    EXPECT_EQ(r.sound.sample_rate, 24000u);
    EXPECT_TRUE(r.track.aac.sbr && r.track.aac.ps && r.track.aac.implicit);
    EXPECT_EQ(r.track.aac.output_rate, 48000u);
    // The count follows the configuration, which says mono, even though PS is set.
    EXPECT_EQ(r.channels, 1);
}

TEST(AacConfigReader, DoesNotClaimAConfigCutShortOrOfAnotherObjectType) {
    // One byte holds 8 of the 16 bits that the head and its flags need.
    EXPECT_FALSE(probe::read_audio_specific_config({0x11}).present);
    BitWriter pce_cut;
    asc_head(pce_cut, 2, 3, 0).u(3, 0).u(4, 0);  // the PCE stops after its tag
    EXPECT_FALSE(probe::read_audio_specific_config(pce_cut.data()).present);
    BitWriter celp;
    // Object type 8 is CELP, whose configuration continues with other fields than the flags read
    // for AAC.
    asc_head(celp, 8, 3, 1).u(8, 0);
    EXPECT_FALSE(probe::read_audio_specific_config(celp.data()).present);
}

TEST(AdtsHeader, GivesTheAudioSpecificConfigOfItsFixedHeader) {
    // syncword, ID, layer, protection_absent, profile_ObjectType 1 (LC),
    // sampling_frequency_index 3, private_bit, channel_configuration 7 (7.1)
    BitWriter w;
    // The two-bit profile field holds the object type minus one, so 1 becomes type 2. With index 3
    // and channel code 7 the result is 00010 0011 0111 000, or 11 B8.
    w.u(12, 0xFFF).u(1, 0).u(2, 0).u(1, 1).u(2, 1).u(4, 3).u(1, 0).u(3, 7).u(20, 0);
    Bytes asc = probe::adts_audio_specific_config(w.data());
    ASSERT_EQ(asc, (Bytes{0x11, 0xB8}));
    android::SAudConfigParserOut out{};
    ASSERT_EQ(parse_audio(asc, fourcc("mp4a"), out), SVCP_OK);
    EXPECT_EQ(out.channels, 7u);  // the code, which stands for 8 channels
    EXPECT_EQ(probe::aac_channels_for_configuration(out.channels), 8);
    // Without the syncword, twelve one bits, there is no header to convert and the result is
    // empty.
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
        // The element's fields take 53 bits. In the frame they start at bit 59, or 75 with the
        // CRC, and end at 112 or 128, so no padding is written. In the configuration they start at
        // bit 16 and end at 69, which takes three zero bits. The element can therefore not be
        // copied as one run of bits: the padding has to be made anew, and the comment bytes placed
        // behind it.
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
        // Twelve bytes are 96 bits, which leaves 37 bits of the element without the CRC and 21
        // with it, both short of the 53 it needs. The answer has to be empty, not a shortened
        // configuration.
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
    // The length field is left at 0 and the tests still expect a configuration, so the reader has
    // to go by the bytes it is given.
    w.u(11, 0x2B7).u(13, 0).u(1, use_same_stream_mux);
    w.u(1, audio_mux_version);
    // A LatmGetValue number starts with two bits that hold its byte count less one, so 0 announces
    // a single byte.
    if (audio_mux_version == 1) w.u(1, version_a).u(2, 0).u(8, 0xFF);  // taraBufferFullness via LatmGetValue
    w.u(1, 1).u(6, 0).u(4, num_program).u(3, 0);  // allStreamsSameTimeFraming, numSubFrames, numProgram, numLayer
    // The length counts bits, not bytes, and is written here in one byte, so asc_bits must not
    // exceed 255.
    if (audio_mux_version == 1) w.u(2, 0).u(8, static_cast<uint32_t>(asc_bits));  // ascLen
    // Copied bit by bit, highest bit first, because the configuration need not start on a byte
    // boundary: it begins at bit 40 in version 0 but at bit 61 in version 1.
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
        // The return value is the problem in words, empty on success, and the configuration
        // arrives through asc. Version 0 carries no length, so the reader finds the end of the
        // configuration by parsing it. The comparison with lc.data() shows that it stops after 16
        // bits.
        EXPECT_EQ(probe::latm_audio_specific_config(loas_frame(version, 0, lc.data(), 16), asc), "") << version;
        ASSERT_EQ(asc, lc.data()) << version;
        android::SAudConfigParserOut out{};
        ASSERT_EQ(parse_audio(asc, fourcc("mp4a"), out), SVCP_OK);
        EXPECT_EQ(out.sample_rate, 48000u);
        EXPECT_EQ(out.channels, 2u);
    }
}

// A form that is not read has to be named, so that the report can say why a track has no
// configuration. In the last case the two bytes 56 E0 hold the whole syncword and then end, which
// must be told apart from a missing syncword.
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

// With useSameStreamMux set, an element relies on a configuration sent earlier. Reading that
// starts in the middle of a stream has to pass over such elements until one brings its own.
TEST(LatmStreamMuxConfig, WaitsForAnElementThatCarriesOne) {
    BitWriter lc;
    ga_flags(asc_head(lc, 2, 3, 2));
    EXPECT_TRUE(probe::latm_carries_stream_mux_config(loas_frame(0, 0, lc.data(), 16)));
    EXPECT_FALSE(probe::latm_carries_stream_mux_config(loas_frame(0, 0, lc.data(), 16, 1)));
}

// The limit holds for the picture as given or with width and height exchanged, which lets the
// upright 2160x4096 pass. 3000x3000 fails although both sides are below 4096, because one of them
// has to stay within 2160.
TEST(LargestPicture, FitsTheLimitOrItsExchangedForm) {
    probe::LargestPicture limit;
    ASSERT_TRUE(probe::largest_picture(fourcc("avc1"), limit));
    EXPECT_EQ(limit.width, 4096u);
    EXPECT_EQ(limit.height, 2160u);
    struct Case {
        uint32_t w, h;
        bool fits;
    } cases[] = {{4096, 2160, true},  {2160, 4096, true},  {3840, 2160, true}, {4097, 2160, false},
                 {4096, 2161, false}, {3000, 3000, false}, {7680, 4320, false}};
    for (const Case& c : cases) EXPECT_EQ(probe::fits(limit, c.w, c.h), c.fits) << c.w << "x" << c.h;
    EXPECT_EQ(probe::larger_than_reason(limit, 7680, 4320), "7680x4320 is larger than the chipset's 4096x2160");
}

TEST(CheckTrack, RefusesAPictureLargerThanQuery101Answers) {
    // A VP8 key frame (frame tag, start code 9d 01 2a) of 5000 x 3000.
    Bytes frame = {0x10, 0xBC, 0x00, 0x9D, 0x01, 0x2A, 0x88, 0x13, 0xB8, 0x0B, 0x00, 0x07, 0x08, 0x85, 0x85, 0x88};
    probe::TrackConfig t;
    t.fourcc = fourcc("VP80");
    t.bytes = frame;
    probe::StreamReport r = probe::check_track(t);
    EXPECT_EQ(r.result, SVCP_OK);  // the capability check itself lets it through
    EXPECT_EQ(r.verdict, probe::Verdict::NotPlayable);
    EXPECT_EQ(r.refused_by, probe::Refuser::LargestPicture);
    EXPECT_EQ(probe::verdict_text(r), "not playable: 5000x3000 is larger than the chipset's 4096x2160");
}

TEST(CheckTrack, GivesAHeaderRejectionAReasonInWords) {
    // VP9 profile 3 (profile_low_bit 1, profile_high_bit 1), reserved_zero set.
    probe::TrackConfig t;
    t.fourcc = fourcc("VP90");
    t.bytes = {0xB1, 0x24, 0xC1, 0xA1, 0x00, 0x01, 0x3F, 0x80};
    probe::StreamReport r = probe::check_track(t);
    EXPECT_EQ(r.refused_by, probe::Refuser::HeaderCheck);
    // The text explains the profile number by the formats it covers, as the number alone would
    // tell a reader little.
    EXPECT_EQ(probe::verdict_text(r),
              "not playable: VP9 profile 3 (10/12-bit 4:2:2/4:4:0/4:4:4) is rejected by the header check");
}

TEST(CheckTrack, BlamesNoProfileTheDecoderPlaysForADamagedHeader) {
    // A High profile SPS cut after level_idc: the check fails on the data.
    probe::TrackConfig t;
    t.fourcc = fourcc("avc1");
    t.bytes = {0x00, 0x00, 0x00, 0x01, 0x67, 100, 0x00, 0x28};
    probe::StreamReport r = probe::check_track(t);
    EXPECT_EQ(r.refused_by, probe::Refuser::HeaderCheck);
    // High profile is one the decoder plays, so the words blame the configuration and do not name
    // the profile as the cause.
    EXPECT_EQ(probe::verdict_text(r),
              "not playable: the header check rejects the H.264 configuration: "
              "H.264 header check failed (SVCP_H264_ERROR)");
    EXPECT_EQ(probe::remedy_command("clip.mp4", r), "");  // damaged data: no profile to change
    // Byte 5 is profile_idc, behind the four start code bytes and the NAL header. The data is as
    // short as before, yet the reason now names the profile: an unplayable profile takes
    // precedence over the damage, and it is something a new encode can change.
    t.bytes[5] = 244;                                     // High 4:4:4 Predictive
    r = probe::check_track(t);
    EXPECT_EQ(probe::verdict_text(r),
              "not playable: H.264 profile 244 (High 4:4:4 Predictive) is rejected by the header check");
    EXPECT_NE(probe::remedy_command("clip.mp4", r).find("libx264 -profile:0 high -pix_fmt:0 yuv420p"),
              std::string::npos);
}

// With checked set to false the library is not called and the codec name alone makes the verdict.
// Such a stream does not count as a failure, so the exit status stays 0.
TEST(CheckTrack, LeavesAStreamOfAnotherCodecNotChecked) {
    probe::TrackConfig t;
    t.codec = "mp3";
    t.checked = false;
    probe::StreamReport r = probe::check_track(t);
    EXPECT_FALSE(r.called);
    EXPECT_EQ(probe::verdict_text(r), "not checked (mp3)");
    probe::FileReport f;
    f.readable = true;
    f.streams.push_back(r);
    EXPECT_EQ(probe::exit_status({f}), 0);
}

TEST(H263PictureHeader, GivesTheSourceFormatOfPtype) {
    struct Case {
        unsigned source_format;
        const char* name;
    } cases[] = {{1, "sub-QCIF"}, {2, "QCIF"}, {3, "CIF"}, {5, "16CIF"}, {7, "extended (H.263+)"}};
    // The source format is the last three bits of the PTYPE part written here, behind 35 other
    // bits, so the reader has to work across byte boundaries.
    for (const Case& c : cases) {
        BitWriter w;
        w.u(22, 0x20).u(8, 0).u(1, 1).u(1, 0).u(3, 0).u(3, c.source_format).u(8, 0);  // PSC, TR, PTYPE
        int format = probe::h263_source_format(w.data());
        EXPECT_EQ(format, static_cast<int>(c.source_format));
        EXPECT_EQ(probe::h263_source_format_name(format), c.name);
    }
    // An H.263 start code has its one bit at the top of the third byte, where an MPEG-4 start code
    // has 01, so the two cannot be confused.
    EXPECT_EQ(probe::h263_source_format({0x00, 0x00, 0x01, 0xB6, 0x00}), -1);  // an MPEG-4 VOP
}

TEST(Names, ShowLevel1bAndTheLevelPartOfMpeg4) {
    // H.264 writes level 1b in two ways: as 11 with a flag set, or as 9. Without the flag 11 is
    // level 1.1, so a caller that drops the flag reports the wrong level.
    EXPECT_EQ(probe::level_name(SVCP_MT_H264, 11, true), "1b");
    EXPECT_EQ(probe::level_name(SVCP_MT_H264, 9), "1b");
    EXPECT_EQ(probe::level_name(SVCP_MT_H264, 11), "1.1");
    // For MPEG-4 one byte holds both: in 0xF3 the upper half gives the profile and the lower half
    // level 3. The lower half is not always the number itself: 7 is shown as 3b and the 8 of 0x08
    // as 0.
    EXPECT_EQ(probe::profile_name(SVCP_MT_MPEG4, 0xF3), "Advanced Simple");
    EXPECT_EQ(probe::level_name(SVCP_MT_MPEG4, 0xF3), "3");
    EXPECT_EQ(probe::level_name(SVCP_MT_MPEG4, 0xF7), "3b");
    EXPECT_EQ(probe::level_name(SVCP_MT_MPEG4, 0x08), "0");
}

TEST(Names, TakeFfmpegCodecNamesInAnyCaseForType) {
    struct Case {
        const char* type;
        const char* fourcc;
    } cases[] = {{"hevc", "hvc1"}, {"HEVC", "hvc1"}, {"wmav2", "WMA2"}, {"atrac3", "atrc"},
                 {"H265", "hvc1"}, {"Aac", "mp4a"},  {"wma2", "WMA2"},  {"h263", "s263"}};
    for (const Case& c : cases) EXPECT_EQ(probe::fourcc_for_type(c.type), fourcc(c.fourcc)) << c.type;
    // Zero stands for a name without a FourCC the library can be asked about.
    EXPECT_EQ(probe::fourcc_for_type("mp3"), 0u);
    EXPECT_EQ(probe::fourcc_for_type("aac_latm"), 0u);  // a StreamMuxConfig is not what the library reads
}

// Several codes lead to one name, so x264 gives h264. A raw file thus shows the same codec name as
// a track that ffmpeg's libraries name.
TEST(Names, NameTheCodecOfARawFileAsFfmpegDoes) {
    struct Case {
        const char* fourcc;
        const char* codec;
    } cases[] = {{"x264", "h264"}, {"s263", "h263"}, {"XVID", "mpeg4"}, {"WMA2", "wmav2"},
                 {"AAC ", "aac"},  {"hev1", "hevc"}, {"WVC1", "vc1"},   {"atrc", "atrac3"}};
    for (const Case& c : cases) EXPECT_EQ(probe::codec_for_fourcc(fourcc(c.fourcc)), c.codec) << c.fourcc;
    // The quotes make the trailing space visible, and a code without a space goes without them.
    EXPECT_EQ(probe::fourcc_shown(fourcc("AAC ")), "'AAC '");
    EXPECT_EQ(probe::fourcc_shown(fourcc("avc1")), "avc1");
}

// Inside single quotes a shell takes everything literally except the single quote itself. That one
// closes the word, adds an escaped quote and opens it again.
TEST(ShellQuote, KeepsEveryByteOfANameAsOneWord) {
    EXPECT_EQ(probe::shell_quote("a b.mp4"), "'a b.mp4'");
    EXPECT_EQ(probe::shell_quote("it's"), "'it'\\''s'");
    EXPECT_EQ(probe::shell_quote("$(rm -rf ~)`x`"), "'$(rm -rf ~)`x`'");
}

TEST(Remedy, IsGivenOnlyForMediaWithAMendableReason) {
    probe::StreamReport s;
    s.track.index = 1;
    s.track.fourcc = fourcc("avc1");
    s.media_type = SVCP_MT_H264;
    s.verdict = probe::Verdict::NotPlayable;
    s.refused_by = probe::Refuser::CapabilityCheck;
    s.video.interlaced = 1;
    // The file: prefix keeps a name that starts with a dash from being read as an option, and one
    // with a colon from being read as a protocol. -map 0 -c copy carries the other streams over
    // untouched, while the options ending in :1 apply to this track only. -n leaves an existing
    // output file alone.
    EXPECT_EQ(probe::remedy_command("dir/-a'b.mkv", s),
              "ffmpeg -n -i file:'dir/-a'\\''b.mkv' -map 0 -c copy -c:1 libx264 -profile:1 high -pix_fmt:1 yuv420p "
              "-filter:1 'yadif' file:'dir/-a'\\''b.playable.mkv'");
    // Interlaced and too large: one command mends both.
    s.video.width = 7680;
    s.video.height = 4320;
    EXPECT_NE(probe::remedy_command("a.ts", s).find(
                  "-filter:1 'yadif,scale=w=4096:h=2160:force_original_aspect_ratio=decrease:force_divisible_by=2'"),
              std::string::npos);
    // VC-1 has no encoder at hand: H.264, which ASF takes.
    s.track.fourcc = fourcc("WVC1");
    s.media_type = SVCP_MT_VC1;
    // Back within the limit, so the scale filter must disappear from the command again.
    s.video.width = 1920;
    s.video.height = 1080;
    EXPECT_EQ(probe::remedy_command("a.wmv", s),
              "ffmpeg -n -i file:'a.wmv' -map 0 -c copy -c:1 libx264 -profile:1 high -pix_fmt:1 yuv420p "
              "-filter:1 'yadif' file:'a.playable.wmv'");
    // A raw file holds only the configuration, with no pictures to encode again, so there is no
    // command to give.
    s.track.raw = true;
    EXPECT_EQ(probe::remedy_command("x.avc1", s), "");
    s.track.raw = false;
    // The interlace flag and the refuser are still set here, so the verdict alone has to suppress
    // the remedy.
    s.verdict = probe::Verdict::Playable;
    EXPECT_EQ(probe::remedy_command("x.mp4", s), "");
}
