// SPDX-License-Identifier: Apache-2.0
// One track handed to the library as the media framework hands it, and its
// verdict: the refusal line of its own thread quoted, the refusal in words
// (held to the library's own lines), the chipset's largest picture, a
// positive result that found nothing to decide on as an error, every WMA
// format tag, the SBR only the decoder found.
#include <gtest/gtest.h>

#include <thread>

#include "bit_writer.h"
#include "checker_harness.h"
#include "media/config_builders.h"
#include "report/report.h"
#include "tests/hevc/hevc_syntax.h"
#include "tests/probe/probe_test_support.h"
#include "vc1_headers.h"
#include "verdict/library_call.h"
#include "media/codec_table.h"
#include "media/names.h"
#include "verdict/refusal_reason.h"
#include "verdict/verdict.h"

using probe::Bytes;
using probe_test::cat;
using probe_test::checked;
using probe_test::nal;
using svcp_test::fourcc;

namespace {

// Advanced-profile sequence header, MAX_CODED 1920 x 1080, INTERLACE as given.
Bytes vc1_sequence_header(bool interlace) {
    // Only the tenth byte depends on the argument: 0x48 and 0x08 differ in the single bit 0x40,
    // which is INTERLACE. The refused and the playable header are otherwise the same bytes, so a
    // different verdict can come from nothing else.
    return {0x00, 0x00, 0x01, 0x0F, 0xDB, 0xFE, 0x3B, 0xF2, 0x1B, uint8_t(interlace ? 0x48 : 0x08),
            0x80, 0x00, 0x00, 0x01, 0x0E};
}

}  // namespace

TEST(CheckTrack, QuotesTheCapabilityCheckRefusalLine) {
    probe::TrackConfig t;
    t.fourcc = fourcc("WVC1");
    t.bytes = vc1_sequence_header(true);
    probe::StreamReport r = probe::check_track(t);
    EXPECT_EQ(r.result, SVCP_REFUSED);
    EXPECT_EQ(r.verdict, probe::Verdict::NotPlayable);
    // The refusal is the logged line without its "I/MM_SPEC_CHK: " prefix, while log keeps the
    // line whole.
    EXPECT_EQ(r.refusal, "VC1: interlace is not supported in this chipset");
    ASSERT_EQ(r.log.size(), 1u);
    EXPECT_EQ(r.log[0], "I/MM_SPEC_CHK: VC1: interlace is not supported in this chipset");
}

TEST(CheckTrack, SeesOnlyTheLinesOfItsOwnThread) {
    // The audit mode checks tracks on several threads at once: a playable
    // track must never pick up another thread's refusal line.
    constexpr int kRounds = 200;
    // Each counter is written by one thread only: playable_with_lines by the test's own,
    // refused_without_line by the refusing one. Plain ints are enough only because both are read
    // after join().
    int playable_with_lines = 0, refused_without_line = 0;
    std::thread refusing([&] {
        for (int i = 0; i < kRounds; ++i) {
            probe::TrackConfig t;
            t.fourcc = fourcc("WVC1");
            t.bytes = vc1_sequence_header(true);
            // No line at all (a lost refusal) and two or more (a repeated or foreign one) both
            // count as a failed round.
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
    // The join has to come before the counters are read, or refused_without_line would be a data
    // race. A std::thread destroyed while still joinable would also end the program through
    // std::terminate.
    refusing.join();
    EXPECT_EQ(playable_with_lines, 0);
    EXPECT_EQ(refused_without_line, 0);
}

TEST(CheckTrack, ReportsAnErrorWithoutCallingForAFourccOutsideTheTable) {
    probe::TrackConfig t;
    t.fourcc = fourcc("ABCD");
    t.bytes = {1, 2, 3};
    probe::StreamReport r = probe::check_track(t);
    // With no table entry there is no library answer, so the outcome is Error and not NotPlayable.
    // The three bytes are arbitrary for the same reason.
    EXPECT_FALSE(r.called);
    EXPECT_EQ(r.verdict, probe::Verdict::Error);
}

TEST(CheckTrack, KeepsSbrThatOnlyTheDecoderFound) {
    // Implicit signalling: an AAC LC config while libavformat shows HE-AAC v2.
    probe::TrackConfig t;
    t.fourcc = fourcc("mp4a");
    // Object type 2 is AAC LC, and the config codes 24000 Hz and one channel. It says nothing of
    // SBR, so the flags set below are the only trace of it.
    t.bytes = probe::audio_specific_config(2, 24000, 1);
    t.aac.sbr = t.aac.ps = t.aac.implicit = true;
    t.aac.output_rate = 48000;
    probe::StreamReport r = probe::check_track(t);
    // The library's 24000 Hz and the decoder's 48000 Hz are kept side by side, and neither
    // overwrites the other. In the same way channels stays at the coded 1 although parametric
    // stereo is flagged.
    EXPECT_EQ(r.sound.sample_rate, 24000u);
    EXPECT_TRUE(r.track.aac.sbr && r.track.aac.ps && r.track.aac.implicit);
    EXPECT_EQ(r.track.aac.output_rate, 48000u);
    EXPECT_EQ(r.channels, 1);
}

TEST(LargestPicture, FitsTheLimitOrItsExchangedForm) {
    probe::LargestPicture limit;
    ASSERT_TRUE(probe::largest_picture(fourcc("avc1"), limit));
    EXPECT_EQ(limit.width, 4096u);
    EXPECT_EQ(limit.height, 2160u);
    struct Case {
        // The limit is tried as 4096x2160 and exchanged as 2160x4096, so 2160x4096 passes.
        // 4096x2161 fails the first by one line and the second by its width, and 3000x3000 fails
        // both because each form has a side of 2160.
        uint32_t w, h;
        bool fits;
    } cases[] = {{4096, 2160, true},  {2160, 4096, true},  {3840, 2160, true}, {4097, 2160, false},
                 {4096, 2161, false}, {3000, 3000, false}, {7680, 4320, false}};
    for (const Case& c : cases) EXPECT_EQ(probe::fits(limit, c.w, c.h), c.fits) << c.w << "x" << c.h;
    EXPECT_EQ(probe::larger_than_reason(limit, 7680, 4320), "7680x4320 is larger than the chipset's 4096x2160");
}

// The picture size sits in two little-endian pairs: 0x88 0x13 is 0x1388 = 5000 and 0xB8 0x0B is
// 0x0BB8 = 3000. 5000 is over even the longer side of the limit, 4096, so exchanging the sides
// does not help.
TEST(CheckTrack, RefusesAPictureLargerThanQuery101Answers) {
    // A VP8 key frame (frame tag, start code 9d 01 2a) of 5000 x 3000.
    Bytes frame = {0x10, 0xBC, 0x00, 0x9D, 0x01, 0x2A, 0x88, 0x13, 0xB8, 0x0B, 0x00, 0x07, 0x08, 0x85, 0x85, 0x88};
    probe::TrackConfig t;
    t.fourcc = fourcc("VP80");
    t.bytes = frame;
    probe::StreamReport r = probe::check_track(t);
    EXPECT_EQ(r.result, SVCP_OK);  // the capability check itself lets it through
    // The verdict can be stricter than the library's result: the picture limit is applied on top
    // of an SVCP_OK, so result alone does not tell whether a track plays.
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
    EXPECT_EQ(probe::verdict_text(r),
              "not playable: VP9 profile 3 (10/12-bit 4:2:2/4:4:0/4:4:4) is rejected by the header check");
}

// The same cut SPS is checked twice with only profile_idc changed. Profile 100 is one the decoder
// plays, so the reason falls back to the name of the error. Profile 244 is not, so it is named
// although the data is just as damaged.
TEST(CheckTrack, BlamesNoProfileTheDecoderPlaysForADamagedHeader) {
    // A High profile SPS cut after level_idc: the check fails on the data.
    probe::TrackConfig t;
    t.fourcc = fourcc("avc1");
    t.bytes = {0x00, 0x00, 0x00, 0x01, 0x67, 100, 0x00, 0x28};
    probe::StreamReport r = probe::check_track(t);
    EXPECT_EQ(r.refused_by, probe::Refuser::HeaderCheck);
    EXPECT_EQ(probe::verdict_text(r),
              "not playable: the header check rejects the H.264 configuration: "
              "H.264 header check failed (SVCP_H264_ERROR)");
    EXPECT_EQ(probe_test::remedy_text("clip.mp4", {r}), "");  // damaged data: no profile to change
    // Index 5 is profile_idc: the start code takes indexes 0 to 3 and the NAL header 0x67 index 4.
    t.bytes[5] = 244;                                     // High 4:4:4 Predictive
    r = probe::check_track(t);
    EXPECT_EQ(probe::verdict_text(r),
              "not playable: H.264 profile 244 (High 4:4:4 Predictive) is rejected by the header check");
    // Once a profile is to blame there is something to re-encode, so the remedy that was empty
    // above is now offered.
    EXPECT_NE(probe_test::remedy_text("clip.mp4", {r}).find("libx264 -profile:0 high -pix_fmt:0 yuv420p"),
              std::string::npos);
}

TEST(CheckTrack, LeavesAStreamOfAnotherCodecNotChecked) {
    probe::TrackConfig t;
    t.codec = "mp3";
    // The caller clears checked, so the track needs neither a FourCC nor bytes, and the verdict
    // quotes the codec name as given.
    t.checked = false;
    probe::StreamReport r = probe::check_track(t);
    EXPECT_FALSE(r.called);
    EXPECT_EQ(probe::verdict_text(r), "not checked (mp3)");
}

TEST(CheckTrack, SaysTheCapabilityChecksRefusalInWordsAndKeepsItsLine) {
    // Each refusal line of the capability check, from what the library
    // itself logged: a changed line would lose its words here.
    svcp_test::Vc1AdvancedHeader interlaced;
    interlaced.interlace = true;
    struct Case {
        const char* what;
        uint32_t fourcc;
        Bytes bytes;
        // This is the logged line without its prefix. The words can say more than it does:
        // "profile=4" becomes "4:2:2 10-bit", details that have to come from the track's bytes.
        const char* line;
        const char* words;
    } cases[] = {
        {"H.264 High 4:2:2", fourcc("avc1"), svcp_test::read_fixture("h264/high422_1280x720.264"),
         "H264: not supported profile=122", "H.264 High 4:2:2 (profile 122) is not supported by this chipset"},
        {"H.264 field coding", fourcc("avc1"), svcp_test::read_fixture("h264/main_1920x1080i.264"),
         "H264: interlace is not supported",
         "H.264 interlaced coding (frame_mbs_only_flag 0) is not supported by this chipset"},
        {"HEVC Main 4:2:2 10", fourcc("hvc1"), svcp_test::read_fixture("hevc/main422_10_1280x720.bin"),
         "HEVC: not supported profile=4",
         "HEVC Format Range Extensions (profile 4: 4:2:2 10-bit) is not supported by this chipset"},
        {"MPEG-4 Part 2 interlaced", fourcc("mp4v"), svcp_test::read_fixture("mp4v/interlaced.bin"),
         "MPEG4: interlace is not supported.",
         "MPEG-4 Part 2 interlaced coding (interlaced 1 in the VOL) is not supported by this chipset"},
        {"MPEG-4 Part 2 GMC", fourcc("XVID"), svcp_test::read_fixture("mp4v/xvid_gmc.bin"),
         "MPEG4: GMC with 3 warping points is not supported in this chipset.",
         "MPEG-4 Part 2 global motion compensation with 3 warping points (GMC) is not supported by this chipset"},
        {"VC-1 interlaced", fourcc("WVC1"), interlaced.bytes(), "VC1: interlace is not supported in this chipset",
         "VC-1 interlaced coding (INTERLACE 1) is not supported by this chipset"},
    };
    for (const Case& c : cases) {
        probe::StreamReport r = checked(c.fourcc, c.bytes);
        ASSERT_EQ(r.result, SVCP_REFUSED) << c.what;
        EXPECT_EQ(r.refused_by, probe::Refuser::CapabilityCheck) << c.what;
        EXPECT_EQ(r.refusal, c.line) << c.what;
        // Comparing the whole vector also proves that the refusal logged exactly one line.
        EXPECT_EQ(r.log, std::vector<std::string>{std::string("I/MM_SPEC_CHK: ") + c.line}) << c.what;
        EXPECT_EQ(probe::verdict_text(r), std::string("not playable: ") + c.words) << c.what;
    }
    // This report is filled by hand, with no library call: refusal_reason() works from the media
    // type, the refusal line and the track's bytes, so the test can pair a line with bytes of its
    // choosing.
    probe::StreamReport other;
    other.media_type = SVCP_MT_HEVC;
    other.refusal = "HEVC: not supported profile=4";
    svcp_test::Sps sps;  // chroma deeper than luma: both depths said
    sps.profile_idc = 4;
    sps.chroma_format_idc = 2;
    // The depths are coded minus 8: luma 2 is 10 bits and chroma 4 is 12 bits, hence "10/12-bit".
    // The chroma_format_idc of 2 gives the 4:2:2.
    sps.bit_depth_luma_minus8 = 2;
    sps.bit_depth_chroma_minus8 = 4;
    other.track.bytes = svcp_test::hevc_nal(svcp_test::kSpsNut, sps.rbsp());
    EXPECT_EQ(probe::refusal_reason(other),
              "HEVC Format Range Extensions (profile 4: 4:2:2 10/12-bit) is not supported by this chipset");
    other.track.bytes.resize(other.track.bytes.size() / 3);  // cut before the depths: the profile alone
    EXPECT_EQ(probe::refusal_reason(other), "HEVC Format Range Extensions (profile 4) is not supported by this chipset");
    // A line whose form is not recognised comes back unchanged, so the user still sees the
    // library's own reason.
    other.refusal = "H264: a line of another form";
    EXPECT_EQ(probe::refusal_reason(other), other.refusal);
    other.refusal = "H264: not supported profile=";  // no number: the line as it stands
    EXPECT_EQ(probe::refusal_reason(other), other.refusal);
}

TEST(CheckTrack, CallsNothingUsableAnErrorThatSaysWhatWasMissing) {
    // The low five bits of 0x41 give NAL unit type 1, a slice. Parameter sets are types 7 (SPS)
    // and 8 (PPS), so these bytes hold neither.
    const Bytes slice = nal({0x41, 0x9A, 0x02, 0x04});
    struct Case {
        const char* what;
        uint32_t fourcc;
        Bytes bytes;
        // The two flags choose where the reason says it looked: raw gives "in the file",
        // from_packets adds the stream's first packets to the container's configuration, and with
        // neither the configuration stands alone.
        bool raw, from_packets;
        const char* reason;
    } cases[] = {
        {"H.264 slices of the first packets", fourcc("avc3"), slice, false, true,
         "no H.264 sequence or picture parameter set (SPS, PPS) in the container's configuration or the stream's "
         "first packets"},
        {"an empty hvcC",
         fourcc("hev1"),
         {},
         false,
         false,
         "no HEVC sequence or picture parameter set (SPS, PPS) in the container's configuration (no bytes to check)"},
        {"a raw H.263 file cut short",
         fourcc("s263"),
         {0x00, 0x00, 0x80},
         true,
         false,
         "no H.263 picture header in the file"},
        {"a VC-1 sequence header cut short",
         fourcc("WVC1"),
         {0x00, 0x00, 0x01, 0x0F, 0xDB},
         true,
         false,
         "no whole VC-1 sequence header in the file"},
        {"a VP8 inter frame",
         fourcc("VP80"),
         {0x01, 0x00, 0x00, 0x9D, 0x01, 0x2A, 0x40, 0x01, 0xF0, 0x00},
         false,
         true,
         "no VP8 key frame header in the container's configuration or the stream's first packets"},
    };
    for (const Case& c : cases) {
        probe::TrackConfig t;
        t.raw = c.raw;
        t.from_packets = c.from_packets;
        t.fourcc = c.fourcc;
        t.codec = probe::codec_for_fourcc(c.fourcc);
        t.bytes = c.bytes;
        probe::StreamReport r = probe::check_track(t);
        // A positive result here means the input held nothing to decide on, so it becomes an Error
        // with no refuser. In the VP8 row the set low bit of the first byte, 0x01, marks an inter
        // frame, so the start code and size behind it do not make a key frame header.
        ASSERT_GT(r.result, 0) << c.what;
        EXPECT_EQ(r.verdict, probe::Verdict::Error) << c.what;
        EXPECT_EQ(r.refused_by, probe::Refuser::None) << c.what;
        EXPECT_EQ(r.why, c.reason) << c.what;
        EXPECT_EQ(probe_test::remedy_text("clip.mp4", {r}), "") << c.what;
    }
    // A picture header the check does not read stays the decoder's refusal:
    // H.263+ (source format 7, PLUSPTYPE).
    svcp_test::BitWriter plus;
    // In order: the 22-bit start code, the 8-bit temporal reference, the fixed bits 1 and 0, three
    // zero flags and the source format 7. The 16 zero bits stand where the extended type would
    // follow.
    plus.u(22, 0x20).u(8, 0).u(1, 1).u(1, 0).u(3, 0).u(3, 7).u(16, 0);
    probe::StreamReport r = checked(fourcc("s263"), plus.data());
    // The result is positive as in the loop above, yet the verdict is "not playable", because a
    // picture header is present and gives a reason.
    EXPECT_GT(r.result, 0);
    EXPECT_EQ(probe::verdict_text(r),
              "not playable: H.263+ (extended picture type, PLUSPTYPE) is rejected by the header check");
}

TEST(CheckTrack, HandsEveryWmaFormatTagToTheLibraryWithItsFamilysFourcc) {
    struct Case {
        const char* codec;
        // Three of the codecs share the FourCC WMAP, so only this tag inside the configuration
        // separates the playable wmapro from the rejected wmalossless and wmavoice.
        uint32_t tag;
        const char* fourcc;
        const char* verdict;
    } cases[] = {
        {"wmav1", 0x160, "WMA1", "playable"},
        {"wmav2", 0x161, "WMA2", "playable"},
        {"wmapro", 0x162, "WMAP", "playable"},
        {"wmalossless", 0x163, "WMAP",
         "not playable: WMA Lossless (format tag 0x0163) is rejected by the header check"},
        {"wmavoice", 0x00A, "WMAP", "not playable: WMA Voice (format tag 0x000A) is rejected by the header check"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(probe::wma_format_tag(c.codec), c.tag) << c.codec;
        ASSERT_EQ(probe::default_fourcc_for_codec(c.codec), fourcc(c.fourcc)) << c.codec;
        probe::TrackConfig t;
        t.codec = c.codec;
        t.fourcc = fourcc(c.fourcc);
        // The cast is required, because braces do not allow a uint32_t variable to narrow to 16
        // bits. The largest tag here, 0x163, fits.
        t.bytes = probe::wave_format_ex({static_cast<uint16_t>(c.tag), 2, 44100, 16000, 2973, 16}, {});
        probe::StreamReport r = probe::check_track(t);
        EXPECT_EQ(probe::verdict_text(r), c.verdict) << c.codec;
        // The tag is reported for the rejected rows too, not only for those that play.
        EXPECT_EQ(r.sound.format, c.tag) << c.codec;
        EXPECT_EQ(probe_test::remedy_text("song.asf", {r}), "") << c.codec;  // no AAC remedy for WMA
    }
    EXPECT_EQ(probe::wma_format_tag("mp3"), 0u);
}
