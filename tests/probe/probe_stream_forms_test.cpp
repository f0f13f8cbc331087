// SPDX-License-Identifier: Apache-2.0
// The stream forms real files carry: parameter sets taken from the record
// and the first packets, the VC-1 sequence header found behind transport
// packets, libavformat's weak guesses, every WMA format tag, a positive
// library result as an error, and the capability check's refusals in words
// (held to the library's own lines).
#include <gtest/gtest.h>

#include <initializer_list>

#include "bit_writer.h"
#include "checker_harness.h"
#include "heap_buffer.h"
#include "media/config_builders.h"
#include "media/parameter_sets.h"
#include "media/vc1_sequence_header.h"
#include "media/weak_guess.h"
#include "report/report.h"
#include "tests/hevc/hevc_syntax.h"
#include "vc1_headers.h"
#include "verdict/library_call.h"
#include "verdict/names.h"
#include "verdict/refusal_reason.h"
#include "verdict/remedy.h"

using probe::Bytes;
using probe::NalSyntax;
using svcp_test::fourcc;

namespace {

// One NAL unit behind a three- or four-byte start code.
Bytes nal(std::initializer_list<uint8_t> unit, bool four_byte_prefix = false) {
    // The unit starts at its NAL header byte. The prefix is chosen per unit, so a test can mix
    // both lengths and show that the gatherer writes four bytes either way.
    Bytes b = four_byte_prefix ? Bytes{0, 0, 0, 1} : Bytes{0, 0, 1};
    b.insert(b.end(), unit);
    return b;
}

// Joins the parts in order with nothing between them. A braced part such as {0x00} is a one-byte
// buffer, which is how the cases slip stray bytes in between NAL units.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}

// Feeds the chunks to one accumulator in order, as a record and then packets would arrive. The
// syntax has to be set before the first chunk, since it decides how a NAL header is read. The
// result can be fed further.
probe::ParameterSets gathered(NalSyntax syntax, std::initializer_list<Bytes> chunks) {
    probe::ParameterSets sets;
    sets.syntax = syntax;
    for (const Bytes& c : chunks) probe::add_parameter_sets(sets, c.data(), c.size());
    return sets;
}

// Derives the codec from the FourCC, so the two cannot disagree. Everything else in the track
// keeps its default, from_packets included; a test that needs that flag builds its own
// TrackConfig.
probe::StreamReport checked(uint32_t fcc, const Bytes& bytes, bool raw = true) {
    probe::TrackConfig t;
    t.raw = raw;
    t.fourcc = fcc;
    t.codec = probe::codec_for_fourcc(fcc);
    t.bytes = bytes;
    return probe::check_track(t);
}

}  // namespace

// The kind comes from the NAL header. H.264 takes the low five bits: 0x67 gives 7 (SPS), 0x68
// gives 8 (PPS), 0x65 gives 5 (IDR slice). HEVC takes the six bits above the lowest: 0x40 gives 32
// (VPS), 0x42 gives 33 (SPS), 0x44 gives 34 (PPS). Read as HEVC, the H.264 bytes 0x67 and 0x68
// give 51 and 52, so that case gathers nothing.
TEST(ParameterSets, TakesEverySetOfTheBytesAndPassesOverTheRest) {
    // One set has a four-byte prefix and the other a three-byte one, while the expected output has
    // four bytes before both: prefixes are rewritten, not copied.
    const Bytes sps = nal({0x67, 0x42, 0xC0, 0x1E}, true), pps = nal({0x68, 0xCE, 0x3C, 0x80});
    const Bytes aud = nal({0x09, 0xF0}), sei = nal({0x06, 0x05, 0x01, 0x80}), idr = nal({0x65, 0x88, 0x84});
    const Bytes vps = nal({0x40, 0x01, 0x0C}), hsps = nal({0x42, 0x01, 0x01}), hpps = nal({0x44, 0x01, 0xC1});
    const Bytes hsei = nal({0x4E, 0x01, 0x05}), hidr = nal({0x26, 0x01, 0xAF});
    struct Case {
        const char* what;
        NalSyntax syntax;
        Bytes in, out;
        // The flags are held apart from the bytes: a VPS is kept in the output but sets neither of
        // them.
        bool sps, pps;
    } cases[] = {
        {"an H.264 IDR access unit, a trailing zero byte after its PPS", NalSyntax::H264,
         cat({aud, sps, pps, {0x00}, sei, idr}),
         cat({{0, 0, 0, 1, 0x67, 0x42, 0xC0, 0x1E}, {0, 0, 0, 1, 0x68, 0xCE, 0x3C, 0x80}}), true, true},
        {"H.264 slices only", NalSyntax::H264, cat({aud, idr, nal({0x41, 0x9A})}), {}, false, false},
        {"an HEVC IRAP access unit", NalSyntax::Hevc, cat({vps, hsps, hpps, hsei, hidr}),
         cat({{0, 0, 0, 1, 0x40, 0x01, 0x0C}, {0, 0, 0, 1, 0x42, 0x01, 0x01}, {0, 0, 0, 1, 0x44, 0x01, 0xC1}}), true,
         true},
        {"an HEVC VPS alone", NalSyntax::Hevc, vps, {0, 0, 0, 1, 0x40, 0x01, 0x0C}, false, false},
        {"H.264 NAL units read as HEVC", NalSyntax::Hevc, cat({sps, pps}), {}, false, false},
        {"no start code", NalSyntax::H264, {0x67, 0x42, 0x68, 0xCE}, {}, false, false},
        {"nothing", NalSyntax::H264, {}, {}, false, false},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty accumulator, so neither bytes nor flags carry over from
        // the case before.
        probe::ParameterSets sets = gathered(c.syntax, {c.in});
        EXPECT_EQ(sets.bytes, c.out) << c.what;
        EXPECT_EQ(sets.sps, c.sps) << c.what;
        EXPECT_EQ(sets.pps, c.pps) << c.what;
    }
}

TEST(ParameterSets, CompleteTheRecordsWithTheFirstPackets) {
    // An avcC that held the SPS only, a first packet of slices, a second
    // that carries the PPS.
    const Bytes record = nal({0x67, 0x4D, 0x40, 0x1E}, true), slices = nal({0x41, 0x9A, 0x02});
    // The packet also holds an IDR slice (0x65) behind the PPS, so the append has to pick the set
    // out instead of taking the whole packet.
    const Bytes pps = cat({nal({0x68, 0xEE, 0x3C, 0x80}), nal({0x65, 0x88})});
    probe::ParameterSets sets = gathered(NalSyntax::H264, {record, slices});
    // An SPS alone does not count as complete; the slice packet that followed the record added
    // nothing.
    EXPECT_FALSE(probe::holds_sps_and_pps(sets));
    probe::add_parameter_sets(sets, pps.data(), pps.size());
    EXPECT_TRUE(probe::holds_sps_and_pps(sets));
    // Sets stay in order of arrival, the record's SPS ahead of the packet's PPS, and the slices of
    // both packets are left out.
    EXPECT_EQ(sets.bytes, cat({record, {0, 0, 0, 1, 0x68, 0xEE, 0x3C, 0x80}}));
}

TEST(ParameterSets, StopGrowingAtTheirBound) {
    // A stream that repeats a large SPS and never sends a PPS.
    Bytes sps = {0, 0, 1, 0x67};
    // resize keeps the four bytes already there and fills the rest with 0x5A. With no zeros in the
    // payload, no second start code can turn up inside the set.
    sps.resize(20000, 0x5A);
    probe::ParameterSets sets = gathered(NalSyntax::H264, {sps, sps, sps, sps, sps});
    // Each 20000-byte input grows by one byte when its prefix is widened, so three copies take
    // 60003 bytes and a fourth would make 80004. Sets past the bound are dropped whole, not cut,
    // and equal sets are not merged.
    EXPECT_EQ(sets.bytes.size(), 3 * (sps.size() + 1));  // behind four-byte start codes
    EXPECT_LE(sets.bytes.size(), probe::kMaxParameterSetBytes);
    const Bytes pps = nal({0x68, 0xCE, 0x3C, 0x80});
    // Dropping a set does not close the accumulator: these 8 bytes, prefix included, bring the
    // total to 60011.
    probe::add_parameter_sets(sets, pps.data(), pps.size());
    EXPECT_TRUE(probe::holds_sps_and_pps(sets));  // a small set still fits
}

// The PPS in front is passed over and the second SPS ignored. The result starts after the NAL
// header, and the 03 of each 00 00 03 is removed: 64 00 00 03 01 00 00 03 00 80 becomes 64 00 00
// 01 00 00 00 80. Read as HEVC the same bytes hold no SPS, which gives an empty result.
TEST(ParameterSets, GiveTheFirstSpsWithoutEmulationPrevention) {
    const Bytes annexb =
        cat({nal({0x68, 0xCE}), nal({0x67, 0x64, 0x00, 0x00, 0x03, 0x01, 0x00, 0x00, 0x03, 0x00, 0x80}),
             nal({0x67, 0x42})});
    EXPECT_EQ(probe::first_sps_rbsp(NalSyntax::H264, annexb), (Bytes{0x64, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x80}));
    EXPECT_EQ(probe::first_sps_rbsp(NalSyntax::Hevc, annexb), Bytes{});
}

TEST(Vc1SequenceHeader, IsFoundBehindWhatTheDemuxerPutInFront) {
    svcp_test::Vc1AdvancedHeader h;
    const Bytes header = h.bytes();
    // The 0xFF fill holds no 00 00 01, so the first start code after it is the header's own.
    Bytes transport(669, 0xFF);
    transport[0] = 0x47;  // a sync byte, as MPEG-TS extradata opens
    struct Case {
        const char* what;
        Bytes in, out;
    } cases[] = {
        {"the start code first", header, header},
        {"one byte in front, as ASF and Matroska store it", cat({{0x25}, header}), cat({{0x25}, header})},
        {"transport packets in front", cat({transport, header}), header},
        {"no sequence header", transport, transport},
    };
    // Three outcomes are held here: a header at the start or one byte in is returned with its
    // leading byte intact, one further in has everything before it cut off, and bytes without a
    // header come back unchanged.
    for (const Case& c : cases) EXPECT_EQ(probe::from_vc1_sequence_header(c.in), c.out) << c.what;
    // Takes the trimmed bytes through the whole check, to show that the cut lands where the
    // library can read the header.
    EXPECT_EQ(checked(fourcc("WVC1"), probe::from_vc1_sequence_header(cat({transport, header}))).verdict,
              probe::Verdict::Playable);
}

TEST(WeakGuess, IsMediaOnlyWhenItsCodecReadTheStream) {
    // sizeless keeps its default dimensions and stands for a video stream whose codec read
    // nothing. A size, or a sample rate for audio, is the sign that a codec did read the stream.
    probe::ContainerFacts sizeless, sized, audio, data;
    sizeless.kind = sized.kind = "video";
    sized.width = 176;
    sized.height = 144;
    audio.kind = "audio";
    audio.sample_rate = 44100;
    data.kind = "data";
    struct Case {
        int score;
        std::vector<probe::ContainerFacts> streams;
        // Both conditions are needed: 25 with no stream read is refused, while 26 with the same
        // sizeless stream passes, and so does 100 with no streams at all.
        bool not_media;
    } cases[] = {
        {25, {sizeless}, true},        // raw H.263 on a WebM media segment
        {25, {sizeless, data}, true},  // nothing read of any stream
        {25, {sized}, false},          // a picture header the decoder accepted
        {25, {audio}, false},
        {26, {sizeless}, false},  // above what libavformat warns of
        {100, {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(probe::guess_without_media(c.score, c.streams), c.not_media) << c.score << " " << c.streams.size();
}

TEST(CheckTrack, SaysTheCapabilityChecksRefusalInWordsAndKeepsItsLine) {
    // Each refusal line of the capability check, from what the library
    // itself logged: a changed line would lose its words here.
    svcp_test::Vc1AdvancedHeader interlaced;
    // The default header is playable, as the VC-1 test above shows, so this one flag is what
    // brings the refusal.
    interlaced.interlace = true;
    // line is the library's text without its log prefix, and words is the verdict without "not
    // playable: ". The loop adds both back.
    struct Case {
        const char* what;
        uint32_t fourcc;
        Bytes bytes;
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
        // Stops the test at once, because the refuser, the line and the words below mean something
        // only for a refusal.
        ASSERT_EQ(r.result, SVCP_REFUSED) << c.what;
        EXPECT_EQ(r.refused_by, probe::Refuser::CapabilityCheck) << c.what;
        EXPECT_EQ(r.refusal, c.line) << c.what;
        // Compares the whole log, so an extra line fails as surely as a changed one.
        EXPECT_EQ(r.log, std::vector<std::string>{std::string("I/MM_SPEC_CHK: ") + c.line}) << c.what;
        EXPECT_EQ(probe::verdict_text(r), std::string("not playable: ") + c.words) << c.what;
    }
    // A report filled by hand, without check_track, gives refusal_reason combinations of line and
    // bytes that the fixtures do not cover.
    probe::StreamReport other;
    other.media_type = SVCP_MT_HEVC;
    other.refusal = "HEVC: not supported profile=4";
    svcp_test::Sps sps;  // chroma deeper than luma: both depths said
    sps.profile_idc = 4;
    sps.chroma_format_idc = 2;
    // Depths are stored minus 8, so 2 and 4 mean 10-bit luma and 12-bit chroma, written
    // "10/12-bit". The fixture above, whose wording gives one depth, reads "10-bit".
    sps.bit_depth_luma_minus8 = 2;
    sps.bit_depth_chroma_minus8 = 4;
    other.track.bytes = svcp_test::hevc_nal(svcp_test::kSpsNut, sps.rbsp());
    EXPECT_EQ(probe::refusal_reason(other),
              "HEVC Format Range Extensions (profile 4: 4:2:2 10/12-bit) is not supported by this chipset");
    // An SPS that cannot be read through to its depths costs only the detail in the words; the
    // refusal itself is still explained.
    other.track.bytes.resize(other.track.bytes.size() / 3);  // cut before the depths: the profile alone
    EXPECT_EQ(probe::refusal_reason(other), "HEVC Format Range Extensions (profile 4) is not supported by this chipset");
    // A line that matches no known form is passed on unchanged, so the user still sees what the
    // library said.
    other.refusal = "H264: a line of another form";
    EXPECT_EQ(probe::refusal_reason(other), other.refusal);
    other.refusal = "H264: not supported profile=";  // no number: the line as it stands
    EXPECT_EQ(probe::refusal_reason(other), other.refusal);
}

TEST(CheckTrack, CallsNothingUsableAnErrorThatSaysWhatWasMissing) {
    // Header 0x41 gives type 1, a slice, so there are bytes to check but no parameter set among
    // them.
    const Bytes slice = nal({0x41, 0x9A, 0x02, 0x04});
    struct Case {
        const char* what;
        uint32_t fourcc;
        Bytes bytes;
        // The two flags pick where the reason says it looked: raw gives "in the file",
        // from_packets adds the stream's first packets, and neither leaves the container's
        // configuration alone. In the VP8 case the low bit of the first byte is 1, an inter frame,
        // so the start code and the 320x240 behind it do not make it a key frame header.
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
        // A positive result means that nothing usable was found, so the verdict is Error with no
        // refuser, and no remedy command is offered.
        ASSERT_GT(r.result, 0) << c.what;
        EXPECT_EQ(r.verdict, probe::Verdict::Error) << c.what;
        EXPECT_EQ(r.refused_by, probe::Refuser::None) << c.what;
        EXPECT_EQ(r.why, c.reason) << c.what;
        EXPECT_EQ(probe::remedy_command("clip.mp4", r), "") << c.what;
    }
    // A picture header the check does not read stays the decoder's refusal:
    // H.263+ (source format 7, PLUSPTYPE).
    svcp_test::BitWriter plus;
    // The 22 bits of 0x20 are the picture start code: sixteen zeros, a one, five zeros. The
    // temporal reference takes 8 bits, then come the fixed 1 and 0, three flags, and the source
    // format 7 that announces the extended type.
    plus.u(22, 0x20).u(8, 0).u(1, 1).u(1, 0).u(3, 0).u(3, 7).u(16, 0);
    probe::StreamReport r = checked(fourcc("s263"), plus.data());
    // The result is positive here as in the cases above, yet the verdict is "not playable": the
    // bytes decide between the two, not the result alone.
    EXPECT_GT(r.result, 0);
    EXPECT_EQ(probe::verdict_text(r),
              "not playable: H.263+ (extended picture type, PLUSPTYPE) is rejected by the header check");
}

// Three of the tags share the FourCC WMAP, so only the format tag in the bytes tells WMA Pro,
// which plays, from Lossless and Voice, which do not.
TEST(CheckTrack, HandsEveryWmaFormatTagToTheLibraryWithItsFamilysFourcc) {
    struct Case {
        const char* codec;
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
        // The cast is needed because the tag is held as uint32_t, and brace initialisation does
        // not allow it to narrow silently. The empty second argument means no codec data follows
        // the structure.
        t.bytes = probe::wave_format_ex({static_cast<uint16_t>(c.tag), 2, 44100, 16000, 2973, 16}, {});
        probe::StreamReport r = probe::check_track(t);
        EXPECT_EQ(probe::verdict_text(r), c.verdict) << c.codec;
        // The tag is reported for the rejected formats too, not just for the playable ones.
        EXPECT_EQ(r.sound.format, c.tag) << c.codec;
        EXPECT_EQ(probe::remedy_command("song.asf", r), "") << c.codec;  // no AAC remedy for WMA
    }
    // Zero is the answer for a codec that is not WMA.
    EXPECT_EQ(probe::wma_format_tag("mp3"), 0u);
}
