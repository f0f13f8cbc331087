// SPDX-License-Identifier: Apache-2.0
// svcp-probe keeps its own copies of the library's tables, since it uses the
// public header only.  These tests hold each copy to the library: the FourCC
// table to the map, the video and audio sets to what the entry points serve,
// the AAC and WMA constants to the readers' own, and the profiles it counts
// as played to what the entry points play.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "audio/audio_tables.h"
#include "bit_writer.h"
#include "heap_buffer.h"
#include "media/codec_table.h"
#include "media/config_builders.h"
#include "media/names.h"
#include "media/picture_headers.h"
#include "svcp.h"
#include "tests/h264/h264_syntax.h"
#include "tests/hevc/hevc_syntax.h"
#include "tests/mp4v/mp4v_syntax.h"
#include "tests/vp9/vp9_syntax.h"
#include "verdict/library_call.h"
#include "verdict/log_capture.h"
#include "verdict/verdict.h"

namespace {

// What the library does with a FourCC and no data: the video entry answers
// SVCP_NO_HEADER for the video set, the audio entry SVCP_AUD_NO_DATA for
// the audio set, and both 0 for every other FourCC.
bool library_serves_video(uint32_t fourcc) {
    SConfigParserIn in{nullptr, 0, fourcc};
    android::SVidConfigParserOut out;
    return svid_config_parser(&in, &out) == SVCP_NO_HEADER;
}

bool library_serves_audio(uint32_t fourcc) {
    SConfigParserIn in{nullptr, 0, fourcc};
    android::SAudConfigParserOut out;
    return saud_config_parser(&in, &out) == SVCP_AUD_NO_DATA;
}

TEST(ProbeTables, EveryFourccOfTheProbesTableIsOneTheLibraryServes) {
    for (const std::string& text : probe::table_fourccs()) {
        const uint32_t f = probe::fourcc_from_text(text);
        const int media_type = chk_fcc2mt(f);
        EXPECT_NE(media_type, SVCP_MT_NONE) << text;
        EXPECT_EQ(probe::is_video_media_type(media_type), library_serves_video(f)) << text;
        EXPECT_EQ(probe::is_audio_media_type(media_type), library_serves_audio(f)) << text;
        EXPECT_NE(probe::is_video_media_type(media_type), probe::is_audio_media_type(media_type));
    }
    EXPECT_EQ(probe::fourcc_from_text("avc1"), svcp_fourcc("avc1"));
}

// Each row of the codec table is one family of the library's map: its
// FourCCs map to its media types and no other row's, and each of its
// FFmpeg codecs goes to the library with one of them.
TEST(ProbeTables, EachRowOfTheCodecTableHoldsItsFamilysFourccs) {
    std::set<int> seen;
    for (const probe::CodecRow& row : probe::codec_rows()) {
        std::set<int> types(row.media_types.begin(), row.media_types.end());
        for (int t : types) EXPECT_TRUE(seen.insert(t).second) << row.family << ": media type " << t << " in two rows";
        std::set<std::string> fourccs(row.fourccs.begin(), row.fourccs.end());
        for (const std::string& f : fourccs)
            EXPECT_EQ(types.count(chk_fcc2mt(probe::fourcc_from_text(f))), 1u) << row.family << " " << f;
        for (int t : types) {
            bool mapped = false;
            for (const std::string& f : fourccs) mapped = mapped || chk_fcc2mt(probe::fourcc_from_text(f)) == t;
            EXPECT_TRUE(mapped) << row.family << ": no FourCC of media type " << t;
        }
        ASSERT_FALSE(row.codecs.empty()) << row.family;
        for (const probe::StreamCodec& c : row.codecs) {
            EXPECT_EQ(fourccs.count(c.fourcc), 1u) << c.name;
            for (const char* named : c.named_by) EXPECT_EQ(fourccs.count(named), 1u) << c.name << " " << named;
            EXPECT_EQ(probe::codec_row_of_codec(c.name), &row) << c.name;
        }
        for (const probe::TypeName& alias : row.type_names) EXPECT_EQ(fourccs.count(alias.fourcc), 1u) << alias.name;
        for (const probe::RemedyCandidate& r : row.remedies)
            EXPECT_EQ(fourccs.count(r.target.fourcc), 1u) << r.target.options;
        EXPECT_EQ(row.remedies.empty(), row.capability_check == nullptr) << row.family;
        EXPECT_TRUE(!row.others_move_to || !row.remedies.empty()) << row.family << ": nothing to move to";
    }
}

// Every FourCC of letters, digits and spaces the library maps is in the
// probe's table, so a FourCC added to the map without the probe fails here.
TEST(ProbeTables, TheProbesTableListsEveryFourccTheLibraryMaps) {
    std::set<uint32_t> table;
    for (const std::string& text : probe::table_fourccs()) table.insert(probe::fourcc_from_text(text));
    EXPECT_EQ(table.size(), probe::table_fourccs().size()) << "a FourCC listed twice";

    const std::string chars = " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    size_t mapped = 0;
    for (char a : chars)
        for (char b : chars)
            for (char c : chars)
                for (char d : chars) {
                    const std::string text{a, b, c, d};
                    const uint32_t f = probe::fourcc_from_text(text);
                    if (chk_fcc2mt(f) == SVCP_MT_NONE) continue;
                    ++mapped;
                    EXPECT_EQ(table.count(f), 1u) << "the library maps '" << text << "', the probe's table lacks it";
                }
    EXPECT_EQ(mapped, table.size());
}

TEST(ProbeTables, VideoAndAudioSetsAreTheLibrarysOverEveryMediaTypeCode) {
    for (int media_type = -1; media_type <= 400; ++media_type) {
        void* ctx = chk_alloc_ctx(media_type);
        EXPECT_EQ(probe::is_video_media_type(media_type), ctx != nullptr) << media_type;
        chk_free_ctx(ctx);
    }
    for (int media_type :
         {SVCP_MT_AAC, SVCP_MT_AAC2, SVCP_MT_WMA1, SVCP_MT_WMA2, SVCP_MT_WMA3, SVCP_MT_RA1, SVCP_MT_RA2})
        EXPECT_TRUE(probe::is_audio_media_type(media_type)) << media_type;
}

TEST(ProbeTables, AacRatesAndWmaTagsAreTheReadersOwn) {
    for (size_t i = 0; i < std::size(probe::kAacSamplingFrequencies); ++i)
        EXPECT_EQ(probe::kAacSamplingFrequencies[i], kAacSamplingFrequencies[i]) << "index " << i;
    for (size_t i = std::size(probe::kAacSamplingFrequencies); i < std::size(kAacSamplingFrequencies); ++i)
        EXPECT_EQ(kAacSamplingFrequencies[i], 0u) << "index " << i << " is reserved";
    const probe::List<uint32_t> played = probe::codec_row(SVCP_MT_WMA1)->played;
    ASSERT_EQ(played.count, std::size(kWmaFormatTags));
    for (size_t i = 0; i < std::size(kWmaFormatTags); ++i) EXPECT_EQ(played.items[i], kWmaFormatTags[i]);
}

// The video entry point's answer for the bytes under a FourCC.
int video_result(const char* fourcc, const std::vector<uint8_t>& bytes) {
    svcp_test::HeapBuffer buffer(bytes);
    SConfigParserIn in{buffer.data(), buffer.size(), svcp_test::fourcc(fourcc)};
    android::SVidConfigParserOut out{};
    int result = svid_config_parser(&in, &out);
    probe::take_logged_lines();  // a refusal's line
    return result;
}

// The codec table's row says the header check plays the value.
bool listed(int media_type, uint32_t value) {
    const probe::CodecRow* row = probe::codec_row(media_type);
    return row && std::find(row->played.begin(), row->played.end(), value) != row->played.end();
}

// Each configuration is a well-formed 4:2:0 8-bit progressive stream but for
// the value swept, so the library plays it exactly when it plays that value.
TEST(ProbeTables, ThePlayedProfilesAreTheOnesTheLibraryPlays) {
    struct Sweep {
        const char* what;
        const char* fourcc;
        uint32_t values;  // 0 .. values - 1: every value the syntax element codes
        std::vector<uint8_t> (*config)(uint32_t);
        bool (*played)(uint32_t);
    };
    const Sweep sweeps[] = {
        {"H.264 profile_idc", "avc1", 256,
         [](uint32_t v) {
             svcp_test::SpsSyntax sps;
             sps.profile_idc = v;
             return svcp_test::config(sps, svcp_test::PpsSyntax{});
         },
         [](uint32_t v) { return listed(SVCP_MT_H264, v); }},
        {"HEVC general_profile_idc", "hvc1", 32,
         [](uint32_t v) {
             svcp_test::Sps sps;
             sps.profile_idc = v;
             return svcp_test::concat({svcp_test::hevc_nal(svcp_test::kVpsNut, svcp_test::vps_rbsp()),
                                       svcp_test::hevc_nal(svcp_test::kSpsNut, sps.rbsp()),
                                       svcp_test::hevc_nal(svcp_test::kPpsNut, svcp_test::Pps{}.rbsp())});
         },
         [](uint32_t v) { return listed(SVCP_MT_HEVC, v); }},
        {"VP9 profile", "VP90", 4,
         [](uint32_t v) {
             svcp_test::Vp9Header h;
             h.profile = v;
             return h.bytes();
         },
         [](uint32_t v) { return listed(SVCP_MT_VP9, v); }},
    };
    for (const Sweep& s : sweeps)
        for (uint32_t v = 0; v < s.values; ++v) {
            const bool played = s.played(v);
            const int media_type = chk_fcc2mt(svcp_test::fourcc(s.fourcc));
            EXPECT_EQ(video_result(s.fourcc, s.config(v)) == SVCP_OK, played) << s.what << " " << v;
            EXPECT_EQ(probe::header_check_plays(media_type, v), played) << s.what << " " << v;
        }
}

TEST(ProbeTables, ThePlayedAacObjectTypesAreTheOnesTheLibraryPlays) {
    for (uint32_t audio_object_type = 0; audio_object_type < 32; ++audio_object_type) {
        // AudioSpecificConfig: 48 kHz (samplingFrequencyIndex 3), stereo.
        svcp_test::HeapBuffer asc(svcp_test::BitWriter().u(5, audio_object_type).u(4, 3).u(4, 2).u(3, 0).data());
        SConfigParserIn in{asc.data(), asc.size(), svcp_test::fourcc("mp4a")};
        android::SAudConfigParserOut out{};
        EXPECT_EQ(saud_config_parser(&in, &out) == SVCP_OK, listed(SVCP_MT_AAC, audio_object_type))
            << "audioObjectType " << audio_object_type;
    }
}

// H.263+ is named as the header check's reason only where the check does
// reject the extended PTYPE, and pictures of the five standard formats play.
TEST(ProbeTables, TheHeaderCheckRejectsTheExtendedPtypeTheProbeNames) {
    for (uint32_t source_format : {1u, 2u, 3u, 4u, 5u}) {
        const std::vector<uint8_t> picture = svcp_test::h263_picture_header(source_format);
        EXPECT_EQ(probe::h263_source_format(picture), static_cast<int>(source_format));
        EXPECT_EQ(video_result("H263", picture), SVCP_OK) << "source_format " << source_format;
    }
    const std::vector<uint8_t> plus = svcp_test::h263_picture_header(probe::kH263ExtendedPtype);
    EXPECT_EQ(probe::h263_source_format(plus), probe::kH263ExtendedPtype);
    EXPECT_TRUE(probe::is_header_rejection(video_result("H263", plus)));
}

}  // namespace
