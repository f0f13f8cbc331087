// SPDX-License-Identifier: Apache-2.0
// svcp-probe keeps its own copies of the library's tables, since it uses the
// public header only.  These tests hold each copy to the library: the FourCC
// table to the map, the video and audio sets to what the entry points serve,
// and the AAC and WMA constants to the readers' own.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "audio/audio_tables.h"
#include "config_builders.h"
#include "library_call.h"
#include "names.h"
#include "svcp.h"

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
    for (int i = 0; i < probe::kTableFourccCount; ++i) {
        const uint32_t f = probe::fourcc_from_text(probe::kTableFourccs[i]);
        const int media_type = chk_fcc2mt(f);
        EXPECT_NE(media_type, SVCP_MT_NONE) << probe::kTableFourccs[i];
        EXPECT_EQ(probe::is_video_media_type(media_type), library_serves_video(f)) << probe::kTableFourccs[i];
        EXPECT_EQ(probe::is_audio_media_type(media_type), library_serves_audio(f)) << probe::kTableFourccs[i];
        EXPECT_NE(probe::is_video_media_type(media_type), probe::is_audio_media_type(media_type));
    }
    EXPECT_EQ(probe::fourcc_from_text("avc1"), svcp_fourcc("avc1"));
}

// Every FourCC of letters, digits and spaces the library maps is in the
// probe's table, so a FourCC added to the map without the probe fails here.
TEST(ProbeTables, TheProbesTableListsEveryFourccTheLibraryMaps) {
    std::set<uint32_t> table;
    for (int i = 0; i < probe::kTableFourccCount; ++i) table.insert(probe::fourcc_from_text(probe::kTableFourccs[i]));
    EXPECT_EQ(table.size(), static_cast<size_t>(probe::kTableFourccCount)) << "a FourCC listed twice";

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
    ASSERT_EQ(std::size(probe::kWmaFormatTags), std::size(kWmaFormatTags));
    for (size_t i = 0; i < std::size(kWmaFormatTags); ++i) EXPECT_EQ(probe::kWmaFormatTags[i], kWmaFormatTags[i]);
}

}  // namespace
