// The probe's own parts: the configuration layouts it assembles (read back
// through the library, which is what they are for), the raw-file FourCC
// rule, and per-thread capture of the library's refusal line.
#include <gtest/gtest.h>

#include <thread>

#include "config_builders.h"
#include "checker_harness.h"
#include "heap_buffer.h"
#include "library_call.h"
#include "names.h"
#include "probe_file.h"
#include "report.h"

using probe::Bytes;
using svcp_test::HeapBuffer;

namespace {

using svcp_test::fourcc;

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
    return {0x00, 0x00, 0x01, 0x0F, 0xDB, 0xFE, 0x3B, 0xF2, 0x1B, uint8_t(interlace ? 0x48 : 0x08),
            0x80, 0x00, 0x00, 0x01, 0x0E};
}

}  // namespace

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
    EXPECT_EQ(rcv[3], 0xC5);
    android::SVidConfigParserOut out{};
    ASSERT_EQ(parse_video(rcv, fourcc("WMV3"), out), SVCP_OK);
    EXPECT_EQ(out.width, 320u);
    EXPECT_EQ(out.height, 240u);
    EXPECT_EQ(out.profile, 4u);
}

TEST(RcvSequenceHeader, NeedsAFullStructC) {
    EXPECT_TRUE(probe::rcv_sequence_header({0x4F, 0xF9, 0x08}, 320, 240).empty());
}

TEST(AudioSpecificConfig, EncodesObjectTypeFrequencyIndexAndChannels) {
    struct Case {
        unsigned object_type;
        uint32_t rate;
        unsigned channels;
        Bytes expected;
    } cases[] = {
        {2, 48000, 2, {0x11, 0x90}}, {2, 44100, 6, {0x12, 0x30}}, {5, 96000, 1, {0x28, 0x08}},
        {2, 7350, 2, {0x16, 0x10}},  {2, 44000, 2, {}},            {31, 48000, 2, {}},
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
        {"x.ABCD", 0},        // four characters, not in the table
        {"dir.WVC1/file", 0}, // the dot belongs to a folder
        {"noextension", 0},
        {"x.WVC", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(probe::raw_fourcc_from_extension(c.path), c.fourcc) << c.path;
}

TEST(CheckTrack, QuotesTheCapabilityCheckRefusalLine) {
    probe::TrackConfig t;
    t.fourcc = fourcc("WVC1");
    t.bytes = vc1_sequence_header(true);
    probe::StreamReport r = probe::check_track(t);
    EXPECT_EQ(r.result, SVCP_REFUSED);
    EXPECT_EQ(r.verdict, probe::Verdict::NotPlayable);
    EXPECT_EQ(r.why, "VC1: interlace is not supported in this chipset");
    EXPECT_EQ(probe::verdict_text(r), "not playable: VC1: interlace is not supported in this chipset");
    ASSERT_EQ(r.log.size(), 1u);
    EXPECT_EQ(r.log[0], "I/MM_SPEC_CHK: VC1: interlace is not supported in this chipset");
}

TEST(CheckTrack, SeesOnlyTheLinesOfItsOwnThread) {
    // The audit mode checks tracks on several threads at once: a playable
    // track must never pick up another thread's refusal line.
    constexpr int kRounds = 200;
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
