// SPDX-License-Identifier: Apache-2.0
// The stream forms real files carry: parameter sets taken from the record
// and the first packets, the VC-1 sequence header found behind transport
// packets, libavformat's weak guesses.
#include <gtest/gtest.h>

#include <initializer_list>

#include "checker_harness.h"
#include "media/parameter_sets.h"
#include "media/vc1_sequence_header.h"
#include "media/weak_guess.h"
#include "tests/probe/probe_test_support.h"
#include "vc1_headers.h"

using probe::Bytes;
using probe::NalSyntax;
using probe_test::cat;
using probe_test::checked;
using probe_test::nal;
using svcp_test::fourcc;

namespace {

// The syntax is set before the first chunk because it decides how NAL header bytes are read. The
// chunks go into one ParameterSets in order, so bytes and flags accumulate as they would over
// successive packets.
probe::ParameterSets gathered(NalSyntax syntax, std::initializer_list<Bytes> chunks) {
    probe::ParameterSets sets;
    sets.syntax = syntax;
    for (const Bytes& c : chunks) probe::add_parameter_sets(sets, c.data(), c.size());
    return sets;
}

}  // namespace

// Kept sets come out in stream order, each behind a four-byte start code, and the zero byte after
// the PPS is not taken into it. A lone VPS is kept as bytes yet sets neither flag.
TEST(ParameterSets, TakesEverySetOfTheBytesAndPassesOverTheRest) {
    // H.264 keeps the type in the low five bits: 0x67 is 7 (SPS), 0x68 is 8 (PPS). Read as HEVC,
    // where the type is (byte >> 1) & 0x3F, they become 51 and 52, which are no parameter sets,
    // hence the empty row below.
    const Bytes sps = nal({0x67, 0x42, 0xC0, 0x1E}, true), pps = nal({0x68, 0xCE, 0x3C, 0x80});
    const Bytes aud = nal({0x09, 0xF0}), sei = nal({0x06, 0x05, 0x01, 0x80}), idr = nal({0x65, 0x88, 0x84});
    // By the HEVC rule 0x40, 0x42 and 0x44 are types 32, 33 and 34: VPS, SPS and PPS.
    const Bytes vps = nal({0x40, 0x01, 0x0C}), hsps = nal({0x42, 0x01, 0x01}), hpps = nal({0x44, 0x01, 0xC1});
    const Bytes hsei = nal({0x4E, 0x01, 0x05}), hidr = nal({0x26, 0x01, 0xAF});
    struct Case {
        const char* what;
        NalSyntax syntax;
        Bytes in, out;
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
    const Bytes pps = cat({nal({0x68, 0xEE, 0x3C, 0x80}), nal({0x65, 0x88})});
    // The slice packet adds nothing, so the sets still lack a PPS and the caller must go on
    // feeding packets.
    probe::ParameterSets sets = gathered(NalSyntax::H264, {record, slices});
    EXPECT_FALSE(probe::holds_sps_and_pps(sets));
    // Adding to the same object keeps the SPS already held; the PPS lands behind it and the IDR
    // slice in the same chunk is dropped.
    probe::add_parameter_sets(sets, pps.data(), pps.size());
    EXPECT_TRUE(probe::holds_sps_and_pps(sets));
    EXPECT_EQ(sets.bytes, cat({record, {0, 0, 0, 1, 0x68, 0xEE, 0x3C, 0x80}}));
}

TEST(ParameterSets, StopGrowingAtTheirBound) {
    // A stream that repeats a large SPS and never sends a PPS.
    Bytes sps = {0, 0, 1, 0x67};
    // The filler has no zero bytes, so no start code can appear inside the set and each chunk
    // stays one NAL unit of 20000 bytes, its three-byte start code included.
    sps.resize(20000, 0x5A);
    probe::ParameterSets sets = gathered(NalSyntax::H264, {sps, sps, sps, sps, sps});
    // Each copy is stored as 20001 bytes, so three make 60003. Repeats are not merged, and the
    // fourth, which would bring 80004, is left out whole rather than cut.
    EXPECT_EQ(sets.bytes.size(), 3 * (sps.size() + 1));  // behind four-byte start codes
    EXPECT_LE(sets.bytes.size(), probe::kMaxParameterSetBytes);
    const Bytes pps = nal({0x68, 0xCE, 0x3C, 0x80});
    // Turning away a large set does not end the gathering: these 8 bytes bring the total to 60011
    // and complete the pair.
    probe::add_parameter_sets(sets, pps.data(), pps.size());
    EXPECT_TRUE(probe::holds_sps_and_pps(sets));  // a small set still fits
}

TEST(ParameterSets, GiveTheFirstSpsWithoutEmulationPrevention) {
    const Bytes annexb =
        cat({nal({0x68, 0xCE}), nal({0x67, 0x64, 0x00, 0x00, 0x03, 0x01, 0x00, 0x00, 0x03, 0x00, 0x80}),
             nal({0x67, 0x42})});
    // The PPS in front is passed over and the later SPS ignored. The header byte 0x67 goes, as
    // does each 0x03 that follows two zeros, so the ten bytes after the header become eight.
    EXPECT_EQ(probe::first_sps_rbsp(NalSyntax::H264, annexb), (Bytes{0x64, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x80}));
    EXPECT_EQ(probe::first_sps_rbsp(NalSyntax::Hevc, annexb), Bytes{});
}

TEST(Vc1SequenceHeader, IsFoundBehindWhatTheDemuxerPutInFront) {
    svcp_test::Vc1AdvancedHeader h;
    const Bytes header = h.bytes();
    // The filler holds no 00 00 01, so a search cannot stop early inside it, and on its own it
    // comes back unchanged.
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
    // A single byte in front is part of the stored form and stays, whereas the 669 bytes of
    // transport data are cut away.
    for (const Case& c : cases) EXPECT_EQ(probe::from_vc1_sequence_header(c.in), c.out) << c.what;
    // The trimmed bytes must also satisfy the checker, not merely compare equal.
    EXPECT_EQ(checked(fourcc("WVC1"), probe::from_vc1_sequence_header(cat({transport, header}))).verdict,
              probe::Verdict::Playable);
}

// Two conditions must hold together: a score as low as 25, and no stream with a picture size or
// sample rate. One point more, 26, clears even a sizeless video stream.
TEST(WeakGuess, IsMediaOnlyWhenItsCodecReadTheStream) {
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
