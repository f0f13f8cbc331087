// SPDX-License-Identifier: Apache-2.0
// The audio configuration parse: format, sampling rate and channel count of
// AudioSpecificConfig, WAVEFORMATEX and RealAudio configurations, the length
// tests at each read and what a failed read leaves in the record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bit_writer.h"
#include "checker_harness.h"
#include "heap_buffer.h"
#include "log_capture.h"
#include "svcp.h"

using svcp_test::BitWriter;
using svcp_test::HeapBuffer;

namespace {

using svcp_test::fourcc;

// One parse's result code and the three record fields the tests compare. The tables fill it by
// position, as in {SVCP_OK, 2, 44100, 2}, so the member order has to stay result, format, rate,
// channels.
struct Fields {
    int result;
    uint32_t format, sample_rate, channels;
};

// parse() fills the record with 0xEE beforehand, so zeros here show that the entry cleared the
// reserved words too, not only the fields it reports.
bool reserved_clear(const android::SAudConfigParserOut& out) {
    for (uint32_t r : out.reserved)
        if (r != 0) return false;
    return true;
}

// Runs the entry on an exact-size copy of `bytes` (cut to `size`), with the
// record filled with garbage first so the entry's clear is visible.
Fields parse(const char* name, const std::vector<uint8_t>& bytes, size_t size = SIZE_MAX) {
    HeapBuffer buf(bytes, size);
    SConfigParserIn in{buf.data(), buf.size(), fourcc(name)};
    android::SAudConfigParserOut out;
    std::memset(&out, 0xEE, sizeof out);
    svcp_test::clear_log();
    // Braced initialisers are evaluated left to right, so the parser runs before the three fields
    // are read from the record. Moving the call behind them, or into a function's argument list,
    // would lose that order.
    Fields f{saud_config_parser(&in, &out), out.format, out.sample_rate, out.channels};
    EXPECT_TRUE(reserved_clear(out));
    // The log was emptied just before the call, so any line found here was written by this parse.
    // Refused and short configurations go through this check as well and must be just as silent.
    EXPECT_TRUE(svcp_test::logged_lines().empty());
    // The entry may read the input structure but has to hand it back unchanged: same pointer, same
    // size, same FourCC.
    EXPECT_EQ(in.data, buf.data());
    EXPECT_EQ(in.size, buf.size());
    EXPECT_EQ(in.fourcc, fourcc(name));
    return f;
}

void expect_fields(const Fields& got, const Fields& want) {
    EXPECT_EQ(got.result, want.result);
    EXPECT_EQ(got.format, want.format);
    EXPECT_EQ(got.sample_rate, want.sample_rate);
    EXPECT_EQ(got.channels, want.channels);
}

// AudioSpecificConfig with samplingFrequencyIndex 0..14.
std::vector<uint8_t> asc(uint32_t audioObjectType, uint32_t samplingFrequencyIndex, uint32_t channelConfiguration) {
    // The fields take 5 + 4 + 4 = 13 bits and are padded to two bytes. asc(2, 4, 2) is 00010 0100
    // 0010 000, which is 0x12 0x10, the pair used as a literal in other tests.
    return BitWriter()
        .u(5, audioObjectType)
        .u(4, samplingFrequencyIndex)
        .u(4, channelConfiguration)
        .align_zero()
        .data();
}

// AudioSpecificConfig with the escape index 0xf and samplingFrequency.
std::vector<uint8_t> asc_explicit(uint32_t audioObjectType, uint32_t samplingFrequency, uint32_t channelConfiguration) {
    // Index 15 announces a 24-bit frequency in the stream itself. The fields then take 5 + 4 + 24
    // + 4 = 37 bits, padded to five bytes.
    return BitWriter()
        .u(5, audioObjectType)
        .u(4, 15)
        .u(24, samplingFrequency)
        .u(4, channelConfiguration)
        .align_zero()
        .data();
}

// The opening fields of a WAVEFORMATEX, little-endian, with a zero cbSize.
std::vector<uint8_t> waveformatex(uint16_t wFormatTag, uint16_t nChannels, uint32_t nSamplesPerSec) {
    std::vector<uint8_t> b = {uint8_t(wFormatTag), uint8_t(wFormatTag >> 8), uint8_t(nChannels),
                              uint8_t(nChannels >> 8)};
    // Lowest byte first: 44100 is 0xAC44 and is stored as 44 AC 00 00.
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(nSamplesPerSec >> (8 * i)));
    // Ten fixed bytes complete the 18-byte structure. They don't follow the arguments, and no
    // expected value depends on them: the length test below gets its full result from the first
    // eight bytes.
    b.insert(b.end(), {0x40, 0x1F, 0, 0, 0x73, 0x01, 0x10, 0x00, 0, 0});
    return b;
}

// Real encoder files check the readers independently of this file's own builders. The rows also
// vary the FourCC's spelling for AAC, and the "WMAP" row shows that the format comes from the tag
// inside the configuration (0x161), not from the FourCC. For a refused object type, rate and
// channels stay at the zeros of the entry's clear.
TEST(AudioConfigEncoderOutput, ReadsFfmpegConfigurations) {
    struct Case {
        const char* fixture;
        const char* fourcc;
        Fields want;
    } cases[] = {
        {"aac_lc_8000_mono.bin", "mp4a", {SVCP_OK, 2, 8000, 1}},
        {"aac_lc_11025_stereo.bin", "mp4a", {SVCP_OK, 2, 11025, 2}},
        {"aac_lc_16000_mono.bin", "AAC ", {SVCP_OK, 2, 16000, 1}},
        {"aac_lc_22050_mono.bin", "mp4a", {SVCP_OK, 2, 22050, 1}},
        {"aac_lc_24000_stereo.bin", "mp4a", {SVCP_OK, 2, 24000, 2}},
        {"aac_lc_32000_stereo.bin", "mp4a", {SVCP_OK, 2, 32000, 2}},
        {"aac_lc_44100_stereo.bin", "aac ", {SVCP_OK, 2, 44100, 2}},
        {"aac_lc_48000_stereo.bin", "mp4a", {SVCP_OK, 2, 48000, 2}},
        {"aac_lc_64000_stereo.bin", "mp4a", {SVCP_OK, 2, 64000, 2}},
        {"aac_lc_88200_stereo.bin", "mp4a", {SVCP_OK, 2, 88200, 2}},
        {"aac_lc_96000_stereo.bin", "MP4A", {SVCP_OK, 2, 96000, 2}},
        // 5.1 is channelConfiguration 6.
        {"aac_lc_48000_5.1.bin", "mp4a", {SVCP_OK, 2, 48000, 6}},
        {"aac_lc_44100_5.1.bin", "mp4a", {SVCP_OK, 2, 44100, 6}},
        // AAC Main (1) and LTP (4) are not played; the object type stays.
        {"aac_main_44100_stereo.bin", "mp4a", {SVCP_AUD_UNSUPPORTED, 1, 0, 0}},
        {"aac_ltp_44100_stereo.bin", "mp4a", {SVCP_AUD_UNSUPPORTED, 4, 0, 0}},
        {"wmav1_44100_stereo.bin", "WMA1", {SVCP_OK, 0x160, 44100, 2}},
        {"wmav1_22050_mono.bin", "WMA1", {SVCP_OK, 0x160, 22050, 1}},
        {"wmav2_44100_stereo.bin", "WMA2", {SVCP_OK, 0x161, 44100, 2}},
        {"wmav2_48000_stereo.bin", "WMA2", {SVCP_OK, 0x161, 48000, 2}},
        {"wmav2_16000_mono.bin", "WMAP", {SVCP_OK, 0x161, 16000, 1}},
    };
    for (const Case& c : cases) {
        // The expectations fail inside shared helpers, where the line number is the same for every
        // row; the trace names the row.
        SCOPED_TRACE(c.fixture);
        expect_fields(parse(c.fourcc, svcp_test::read_fixture(std::string("audio/") + c.fixture)), c.want);
    }
}

// 0x15F and 0x163 lie just outside the accepted range on either side. A refused tag is still
// stored as the format, while rate and channels stay 0.
TEST(AudioConfigWma, AcceptsFormatTags0x160To0x162) {
    struct Case {
        uint16_t tag;
        Fields want;
    } cases[] = {
        {0x15F, {SVCP_AUD_UNSUPPORTED, 0x15F, 0, 0}},
        {0x160, {SVCP_OK, 0x160, 32000, 1}},
        {0x161, {SVCP_OK, 0x161, 32000, 1}},
        {0x162, {SVCP_OK, 0x162, 32000, 1}},
        {0x163, {SVCP_AUD_UNSUPPORTED, 0x163, 0, 0}},
        {0x0001, {SVCP_AUD_UNSUPPORTED, 1, 0, 0}},
        {0xFFFF, {SVCP_AUD_UNSUPPORTED, 0xFFFF, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        expect_fields(parse("WMA2", waveformatex(c.tag, 1, 32000)), c.want);
    }
    // The whole 32-bit nSamplesPerSec and 16-bit nChannels are taken.
    expect_fields(parse("WMA2", {0x62, 0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12}),
                  {SVCP_OK, 0x162, 0x12345678, 0x1234});
}

// Each reader tests its length where the bytes are needed and keeps what it
// stored before a short read.
TEST(AudioConfigLength, ShortConfigurationsAtEveryRead) {
    // Tag 0x0161, two channels, 44100 Hz: the eight bytes the WMA reader needs. The next vector
    // differs only in its tag.
    const std::vector<uint8_t> wma = {0x61, 0x01, 0x02, 0x00, 0x44, 0xAC, 0x00, 0x00};
    const std::vector<uint8_t> wma_0x163 = {0x63, 0x01, 0x02, 0x00, 0x44, 0xAC, 0x00, 0x00};
    const std::vector<uint8_t> aac = {0x12, 0x10};
    // 0x0A 0x10 is 00001 0100 0010 000: object type 1 with the same index 4 and channel value 2 as
    // the vector above.
    const std::vector<uint8_t> aac_main = {0x0A, 0x10};
    const std::vector<uint8_t> aac_explicit = {0x17, 0x80, 0x5D, 0xC0, 0x10};
    // The rate is little-endian and starts at offset 2, so 44 AC 00 00 gives 44100 and the sixth
    // byte is the last one needed.
    const std::vector<uint8_t> ra = {0x00, 0x00, 0x44, 0xAC, 0x00, 0x00};
    // What survives a short read shows where each length test sits. One AAC byte, 0x12, holds the
    // whole 5-bit object type, so format is 2 before the index runs short; with 0x0A the type is
    // refused before more bytes are asked for. With the escape index the frequency ends at bit 33,
    // so four bytes are one bit short. WMA leaves channels at 0 with four bytes, although the
    // count is already there: it is stored only once all eight bytes are present.
    struct Case {
        const char* fourcc;
        // A reference, so several rows cut the same vector to different sizes; the vectors have to
        // outlive the table.
        const std::vector<uint8_t>& bytes;
        size_t size;
        Fields want;
    } cases[] = {
        {"WMA2", wma, 0, {SVCP_AUD_TOO_SHORT, 0, 0, 0}},
        {"WMA2", wma, 1, {SVCP_AUD_TOO_SHORT, 0, 0, 0}},
        {"WMA2", wma, 2, {SVCP_AUD_TOO_SHORT, 0x161, 0, 0}},
        {"WMA2", wma, 4, {SVCP_AUD_TOO_SHORT, 0x161, 0, 0}},
        {"WMA2", wma, 7, {SVCP_AUD_TOO_SHORT, 0x161, 0, 0}},
        {"WMA2", wma, 8, {SVCP_OK, 0x161, 44100, 2}},
        {"WMA2", wma_0x163, 4, {SVCP_AUD_UNSUPPORTED, 0x163, 0, 0}},  // the tag is tested first
        {"mp4a", aac, 0, {SVCP_AUD_TOO_SHORT, 0, 0, 0}},
        {"mp4a", aac, 1, {SVCP_AUD_TOO_SHORT, 2, 0, 0}},
        {"mp4a", aac, 2, {SVCP_OK, 2, 44100, 2}},
        {"mp4a", aac_main, 1, {SVCP_AUD_UNSUPPORTED, 1, 0, 0}},
        {"mp4a", aac_explicit, 2, {SVCP_AUD_TOO_SHORT, 2, 0, 0}},
        {"mp4a", aac_explicit, 4, {SVCP_AUD_TOO_SHORT, 2, 0, 0}},
        {"mp4a", aac_explicit, 5, {SVCP_OK, 2, 48000, 2}},
        {"cook", ra, 0, {SVCP_AUD_TOO_SHORT, 0, 0, 0}},
        {"cook", ra, 5, {SVCP_AUD_TOO_SHORT, 0, 0, 0}},
        {"cook", ra, 6, {SVCP_OK, 0, 44100, 0}},
        {"atrc", ra, 6, {SVCP_OK, 0, 44100, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fourcc) + " size " + std::to_string(c.size));
        expect_fields(parse(c.fourcc, c.bytes, c.size), c.want);
    }
}

TEST(AudioConfigAac, PlaysObjectTypes2And5And29Only) {
    // The values cover both neighbours of each accepted type. 31, which the standard uses to
    // announce an extended type, is refused like the others and reported as 31.
    for (uint32_t aot : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 28u, 29u, 30u, 31u}) {
        SCOPED_TRACE(aot);
        bool played = aot == 2 || aot == 5 || aot == 29;
        expect_fields(parse("mp4a", asc(aot, 3, 2)),
                      played ? Fields{SVCP_OK, aot, 48000, 2} : Fields{SVCP_AUD_UNSUPPORTED, aot, 0, 0});
    }
}

TEST(AudioConfigAac, SamplingFrequencyIndexSelectsTheTableRate) {
    // The position is the samplingFrequencyIndex. Indexes 13 and 14 have no rate: the parse still
    // succeeds and reports 0, so a caller can't take SVCP_OK as proof of a usable rate.
    const uint32_t rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050,
                              16000, 12000, 11025, 8000,  7350,  0,     0};
    for (uint32_t index = 0; index < 15; ++index) {
        SCOPED_TRACE(index);
        expect_fields(parse("mp4a", asc(2, index, 1)), {SVCP_OK, 2, rates[index], 1});
    }
    // The 4-bit channelConfiguration is reported as it stands, not turned into a speaker count: 7
    // stays 7, although the standard gives it eight channels, and 0 and 15 pass too.
    for (uint32_t channelConfiguration : {0u, 7u, 15u})
        expect_fields(parse("mp4a", asc(5, 4, channelConfiguration)), {SVCP_OK, 5, 44100, channelConfiguration});
}

TEST(AudioConfigAac, EscapeIndexReadsThe24BitSamplingFrequency) {
    // Pins the builder before it is relied on. After the nine bits 00010 1111 the frequency
    // 0x00BB80 begins one bit into the second byte, which is why its bytes appear shifted, as 80
    // 5D C0.
    EXPECT_EQ(asc_explicit(2, 48000, 2), (std::vector<uint8_t>{0x17, 0x80, 0x5D, 0xC0, 0x10}));
    struct Case {
        // 0xFFFFFF with 15 sets every bit of both fields, and 0x800001 sets only the first and
        // last bit of the frequency, so a read that starts or ends one bit off gives another
        // number.
        uint32_t aot, frequency, channelConfiguration;
    } cases[] = {{2, 48000, 2}, {29, 0xFFFFFF, 15}, {5, 1, 0}, {2, 0x800001, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        expect_fields(parse("mp4a", asc_explicit(c.aot, c.frequency, c.channelConfiguration)),
                      {SVCP_OK, c.aot, c.frequency, c.channelConfiguration});
    }
}

TEST(AudioConfigEntry, NullDataAndUnhandledMediaTypes) {
    for (const char* f : {"mp4a", "AAC ", "WMA1", "WMA2", "WMA3", "WMAP", "cook", "sipr"}) {
        // A null pointer is reported as SVCP_AUD_NO_DATA whatever the size says: neither size 0
        // gives SVCP_AUD_TOO_SHORT, nor does size 8 lead to a read.
        for (unsigned int size : {0u, 8u}) {
            SCOPED_TRACE(std::string(f) + " size " + std::to_string(size));
            SConfigParserIn in{nullptr, size, fourcc(f)};
            android::SAudConfigParserOut out;
            std::memset(&out, 0xEE, sizeof out);
            EXPECT_EQ(saud_config_parser(&in, &out), SVCP_AUD_NO_DATA);
            // The OR is zero only if all three fields are zero.
            EXPECT_EQ(out.format | out.sample_rate | out.channels, 0u);
            EXPECT_TRUE(reserved_clear(out));
        }
    }
    // Video and unmapped FourCCs: nothing to do, even with no data.
    for (const char* f : {"avc1", "hvc1", "WVC1", "zzzz"}) {
        SCOPED_TRACE(f);
        SConfigParserIn in{nullptr, 0, fourcc(f)};
        android::SAudConfigParserOut out;
        std::memset(&out, 0xEE, sizeof out);
        EXPECT_EQ(saud_config_parser(&in, &out), SVCP_OK);
        EXPECT_EQ(out.format | out.sample_rate | out.channels, 0u);
        EXPECT_TRUE(reserved_clear(out));
        // 0x12 0x10 is a valid AAC configuration, so zeros here show that the FourCC alone decides
        // and the bytes aren't parsed.
        expect_fields(parse(f, {0x12, 0x10}), {SVCP_OK, 0, 0, 0});
    }
}

TEST(AudioConfigEntry, FlagBitSelectsTheSameReaderAndStaysInTheRecord) {
    // The first two bytes are 00010 0011 0010 000: type 2, index 3 (48000 Hz), two channels. The
    // three bytes behind them must not change these fields.
    HeapBuffer buf({0x11, 0x90, 0x56, 0xE5, 0x00});
    // Bit 31 is clear in plain ASCII, so setting it turns the leading 'm' from 0x6D into 0xED. The
    // entry has to ignore the bit when it picks a reader.
    SConfigParserIn in{buf.data(), buf.size(), fourcc("mp4a") | 0x80000000u};
    android::SAudConfigParserOut out;
    EXPECT_EQ(saud_config_parser(&in, &out), SVCP_OK);
    EXPECT_EQ(out.format, 2u);
    EXPECT_EQ(out.sample_rate, 48000u);
    EXPECT_EQ(out.channels, 2u);
    // The entry may drop the flag only in a copy of its own; the caller's FourCC keeps it.
    EXPECT_EQ(in.fourcc, fourcc("mp4a") | 0x80000000u);
}

// Called directly, a reader writes only the fields it sets.
TEST(AudioReaders, WriteOnlyTheirOwnFields) {
    // The same pattern that memset with 0xEE leaves in each 32-bit field, so a field still equal
    // to it was not written.
    constexpr uint32_t kMark = 0xEEEEEEEE;
    struct Case {
        // The three readers share this signature, so one table can drive them directly, without
        // the entry and its clear of the record.
        int (*reader)(unsigned char*, unsigned int, android::SAudConfigParserOut*);
        std::vector<uint8_t> bytes;
        size_t size;
        int result;
        uint32_t format, sample_rate, channels;
    } cases[] = {
        {android::get_aud_info_wma, waveformatex(0x161, 2, 44100), 18, SVCP_OK, 0x161, 44100, 2},
        {android::get_aud_info_wma, waveformatex(0x161, 2, 44100), 6, SVCP_AUD_TOO_SHORT, 0x161, kMark, kMark},
        {android::get_aud_info_wma, waveformatex(0x163, 2, 44100), 18, SVCP_AUD_UNSUPPORTED, 0x163, kMark, kMark},
        {android::get_aud_info_wma, {0x61}, 1, SVCP_AUD_TOO_SHORT, kMark, kMark, kMark},
        {android::get_aud_info_aac, {0x12, 0x10}, 2, SVCP_OK, 2, 44100, 2},
        {android::get_aud_info_aac, {0x17, 0x80, 0x5D, 0xC0}, 4, SVCP_AUD_TOO_SHORT, 2, kMark, kMark},
        {android::get_aud_info_aac, {0x0A, 0x10}, 2, SVCP_AUD_UNSUPPORTED, 1, kMark, kMark},
        {android::get_aud_info_aac, {}, 0, SVCP_AUD_TOO_SHORT, kMark, kMark, kMark},
        // RealAudio carries no channel count: channels keeps what it held.
        {android::get_aud_info_ra, {0, 0, 0x22, 0x56, 0, 0}, 6, SVCP_OK, 0, 22050, kMark},
        {android::get_aud_info_ra, {0, 0, 0x22, 0x56, 0}, 5, SVCP_AUD_TOO_SHORT, kMark, kMark, kMark},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        HeapBuffer buf(c.bytes, c.size);
        android::SAudConfigParserOut out;
        std::memset(&out, 0xEE, sizeof out);
        EXPECT_EQ(c.reader(buf.data(), buf.size(), &out), c.result);
        EXPECT_EQ(out.format, c.format);
        EXPECT_EQ(out.sample_rate, c.sample_rate);
        EXPECT_EQ(out.channels, c.channels);
        // Clearing the reserved words is the entry's work; a reader called directly leaves them
        // alone.
        for (uint32_t r : out.reserved) EXPECT_EQ(r, kMark);
    }
    for (auto reader : {android::get_aud_info_wma, android::get_aud_info_aac, android::get_aud_info_ra}) {
        android::SAudConfigParserOut out;
        std::memset(&out, 0xEE, sizeof out);
        EXPECT_EQ(reader(nullptr, 8, &out), SVCP_AUD_NO_DATA);
        // The AND equals kMark only while all three fields keep the mark's bits, so a field
        // cleared to zero on the null path would show.
        EXPECT_EQ(out.format & out.sample_rate & out.channels, kMark);
    }
}

}  // namespace
