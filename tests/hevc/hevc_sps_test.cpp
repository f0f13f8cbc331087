// SPDX-License-Identifier: Apache-2.0
// SPS parse with profile_tier_level, and the displayed size derived from it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>

#include "bitstream/emulation_refill.h"
#include "hevc_syntax.h"
#include "video/hevc/hevc_parse.h"

using namespace svcp_test;

namespace {

// Each part of profile_tier_level gets a value that would look wrong in its neighbour's place. The
// general part is 88 bits of profile data followed by the level, so the level of 186 comes out
// only when all fields before it had their exact widths.
TEST(HevcSps, ProfileTierLevelFieldsLandAtTheirPositions) {
    Sps s;
    s.vps_id = 9;
    s.profile_space = 2;
    s.tier_flag = 1;
    s.profile_idc = 2;
    // The first flag is the top bit, so flag j is bit 31 - j of this word. Setting both ends shows
    // a reversed order as well as a loop that stops one flag early.
    s.compatibility_flags = 0x80000001;  // flags 0 and 31
    s.source_flags = 0x6;                // interlaced and non_packed
    // Eleven hex digits fill all 44 bits with the top bit set, so a value cut to 32 bits or
    // assembled in the wrong order does not compare equal.
    s.reserved_zero_44bits = 0xABCDE12345Full;
    s.level_idc = 186;
    HevcChecked c = hevc_check_sets(s);
    ASSERT_EQ(c.result, SVCP_OK);
    EXPECT_EQ(c->sps_video_parameter_set_id, 9);
    EXPECT_EQ(c->sps_temporal_id_nesting_flag, 1);
    EXPECT_EQ(c->general_profile_space, 2);
    EXPECT_EQ(c->general_tier_flag, 1);
    EXPECT_EQ(c->general_profile_idc, 2);
    for (int j = 0; j < 32; ++j) EXPECT_EQ(c->general_profile_compatibility_flag[j], (j == 0 || j == 31) ? 1 : 0) << j;
    EXPECT_EQ(c->general_progressive_source_flag, 0);
    EXPECT_EQ(c->general_interlaced_source_flag, 1);
    EXPECT_EQ(c->general_non_packed_constraint_flag, 1);
    EXPECT_EQ(c->general_frame_only_constraint_flag, 0);
    EXPECT_EQ(c->general_reserved_zero_44bits, 0xABCDE12345Full);
    EXPECT_EQ(c->general_level_idc, 186);
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&c.ctx);
    // Bytes 201 to 207 lie before offset 208, a multiple of 8. They have to stay zero, which shows
    // that no store of a neighbouring field spills into them.
    EXPECT_TRUE(all_zero(raw + 201, 7));  // between the source flags and the 44 bits
}

TEST(HevcSps, SubLayerProfileAndLevelAreStoredOnlyWherePresent) {
    Sps s;
    // Sub-layers 0 to 3 have their own entries, one for each combination of the two present flags:
    // neither, level only, profile only, both. Each combination makes the parse skip a different
    // number of bits.
    s.max_sub_layers_minus1 = 4;
    s.reserved_zero_2bits = 2;
    s.sub_layers[0] = {};  // neither present
    s.sub_layers[1].level_present = true;
    s.sub_layers[1].level_idc = 93;
    s.sub_layers[2].profile_present = true;
    s.sub_layers[2].profile_space = 1;
    s.sub_layers[2].tier_flag = 1;
    s.sub_layers[2].profile_idc = 2;
    s.sub_layers[2].compatibility_flags = 0x20000000;  // flag 2
    s.sub_layers[2].source_flags = 0x9;
    // Only the highest and the lowest of the 44 bits are set, so losing either end of the field is
    // seen.
    s.sub_layers[2].reserved_zero_44bits = 0x80000000001ull;
    s.sub_layers[3].profile_present = s.sub_layers[3].level_present = true;
    s.sub_layers[3].profile_idc = 1;
    s.sub_layers[3].level_idc = 120;
    HevcChecked c = hevc_check_sets(s);
    ASSERT_EQ(c.result, SVCP_OK);

    // Index i is the sub-layer. Entries 4 to 6 belong to sub-layers without flags in this stream
    // and stay zero, as do the idc values whose present flag is 0.
    const uint8_t profile_present[7] = {0, 0, 1, 1, 0, 0, 0}, level_present[7] = {0, 1, 0, 1, 0, 0, 0};
    const uint8_t profile_idc[7] = {0, 0, 2, 1, 0, 0, 0}, level_idc[7] = {0, 93, 0, 120, 0, 0, 0};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(c->sub_layer_profile_present_flag[i], profile_present[i]) << i;
        EXPECT_EQ(c->sub_layer_level_present_flag[i], level_present[i]) << i;
        EXPECT_EQ(c->sub_layer_profile_idc[i], profile_idc[i]) << i;
        EXPECT_EQ(c->sub_layer_level_idc[i], level_idc[i]) << i;
    }
    // reserved_zero_2bits for i = max .. 7 only.
    const uint8_t reserved[8] = {0, 0, 0, 0, 2, 2, 2, 2};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(c->reserved_zero_2bits[i], reserved[i]) << i;
    EXPECT_EQ(c->sub_layer_profile_space[2], 1);
    EXPECT_EQ(c->sub_layer_tier_flag[2], 1);
    EXPECT_EQ(c->sub_layer_profile_compatibility_flag[2][2], 1);
    EXPECT_EQ(c->sub_layer_profile_compatibility_flag[2][1], 0);
    EXPECT_EQ(c->sub_layer_progressive_source_flag[2], 1);
    EXPECT_EQ(c->sub_layer_frame_only_constraint_flag[2], 1);
    EXPECT_EQ(c->sub_layer_reserved_zero_44bits[2], 0x80000000001ull);
    EXPECT_EQ(c->sub_layer_reserved_zero_44bits[3], 0u);
    // The elements after profile_tier_level are read from the right bits.
    EXPECT_EQ(c->general_level_idc, 120);
    // A profile is 88 bits and a level 8. Misjudging one present flag would shift the picture size
    // and all that follows, down to the ordering entry of sub-layer 4, which is 4 + 4 = 8.
    EXPECT_EQ(c->width, 1920u);
    EXPECT_EQ(c->height, 1080u);
    EXPECT_EQ(c->sps_max_dec_pic_buffering_minus1[4], 8);
}

TEST(HevcSps, OrderingInfoFillsOnlyTheSubLayersItIsCodedFor) {
    // The expected numbers come from the Sps defaults, where entry i holds 4 + i, 2 + i and 1000 +
    // i. Without the present flag only the entry of the highest sub-layer is coded, so for 2 the
    // arrays show 6 and 1002 at index 2 and zeros below it.
    struct Case {
        uint32_t max_sub_layers_minus1;
        bool present;
        uint8_t dec_pic_buffering[7];
        uint32_t latency[7];
    } cases[] = {
        {0, true, {4, 0, 0, 0, 0, 0, 0}, {1000, 0, 0, 0, 0, 0, 0}},
        {0, false, {4, 0, 0, 0, 0, 0, 0}, {1000, 0, 0, 0, 0, 0, 0}},
        {2, true, {4, 5, 6, 0, 0, 0, 0}, {1000, 1001, 1002, 0, 0, 0, 0}},
        {2, false, {0, 0, 6, 0, 0, 0, 0}, {0, 0, 1002, 0, 0, 0, 0}},  // nothing inferred
        {6, true, {4, 5, 6, 7, 8, 9, 10}, {1000, 1001, 1002, 1003, 1004, 1005, 1006}},
    };
    for (const Case& k : cases) {
        Sps s;
        s.max_sub_layers_minus1 = k.max_sub_layers_minus1;
        s.ordering_info_present_flag = k.present;
        HevcChecked c = hevc_check_sets(s);
        ASSERT_EQ(c.result, SVCP_OK);
        EXPECT_EQ(c->sps_sub_layer_ordering_info_present_flag, k.present ? 1 : 0);
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(c->sps_max_dec_pic_buffering_minus1[i], k.dec_pic_buffering[i])
                << k.max_sub_layers_minus1 << " " << i;
            // The reorder default is two below the buffering default at each index, so it is
            // derived instead of listed. A 0 marks an entry that was not coded and must not become
            // -2.
            EXPECT_EQ(c->sps_max_num_reorder_pics[i], k.dec_pic_buffering[i] ? k.dec_pic_buffering[i] - 2 : 0) << i;
            EXPECT_EQ(c->sps_max_latency_increase_plus1[i], k.latency[i]) << k.max_sub_layers_minus1 << " " << i;
        }
        if (k.max_sub_layers_minus1 == 0) {
            EXPECT_TRUE(all_zero(c->reserved_zero_2bits, 8));
        }
    }
}

TEST(HevcSps, EighthSubLayerOrderingEntryIsReadAndDropped) {
    // sps_max_sub_layers_minus1 = 7 (damaged): the arrays hold sub-layers 0..6.
    for (bool present : {true, false}) {
        // With 7, the entries run to index 7, one more than the arrays hold. That entry still has
        // to be read to keep the position, but not stored. Without the present flag it is the only
        // one coded, so all seven stored entries stay 0.
        Sps s;
        s.max_sub_layers_minus1 = 7;
        s.ordering_info_present_flag = present;
        HevcChecked c = hevc_check_sets(s);
        ASSERT_EQ(c.result, SVCP_OK);
        EXPECT_EQ(c->sps_max_sub_layers_minus1, 7);
        for (int i = 0; i < 7; ++i) EXPECT_EQ(c->sps_max_dec_pic_buffering_minus1[i], present ? 4 + i : 0) << i;
        EXPECT_EQ(c->sps_max_latency_increase_plus1[6], present ? 1006u : 0u);
        EXPECT_EQ(c->reserved_zero_2bits[7], 0);
        // Nothing written past the last entry.
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(&c.ctx);
        EXPECT_TRUE(all_zero(raw + 72, 162 - 72));
        EXPECT_EQ(c->width, 1920u);
    }
}

// The parse run on a reader over nothing, as the scan never runs it: every
// read is past the end and sps_max_sub_layers_minus1 stores the all-ones
// value, yet the sub-layer loops stay inside their seven-entry arrays.
TEST(HevcSps, ParseOverAnEmptyPayloadKeepsTheSubLayerLoopsInsideTheArrays) {
    unsigned char nothing[1] = {0};
    _SCMN_BSR bsr;
    open_nal_payload(&bsr, nothing, 0);
    std::unique_ptr<_SVD_HEVC_CTX> ctx(new _SVD_HEVC_CTX);
    // A pattern that is neither 0 nor all ones separates three outcomes afterwards: 0x5A was not
    // written, 0xFF came from a read past the end, and anything else would be a real value.
    std::memset(ctx.get(), 0x5A, sizeof *ctx);
    BitReader r = bit_reader(&bsr);
    // Running out of data is not reported through the result. The parse still returns SVCP_OK, and
    // only the overrun mark of the reader tells of it.
    EXPECT_EQ(hevc::parse_seq_parameter_set(r, ctx.get()), SVCP_OK);
    EXPECT_TRUE(r.overrun);
    // The stored count is 255, not cut to the three bits of the element. A loop bounded by this
    // field alone would run far past the seven entries.
    EXPECT_EQ(ctx->sps_max_sub_layers_minus1, 255);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(ctx->sub_layer_profile_present_flag[i], 0xFF) << i;
        EXPECT_EQ(ctx->sub_layer_level_present_flag[i], 0xFF) << i;
        // The reserved bits are expected at index 7 only, checked below the loop. The 0x5A here
        // shows that the loop storing them starts from a limited count and not from 255 or from 0.
        EXPECT_EQ(ctx->reserved_zero_2bits[i], 0x5A) << i;
        EXPECT_EQ(ctx->sub_layer_profile_space[i], 0x5A) << i;
        EXPECT_EQ(ctx->sps_max_dec_pic_buffering_minus1[i], 0x5A) << i;
    }
    EXPECT_EQ(ctx->reserved_zero_2bits[7], 0xFF);
}

// The offsets count in chroma units: 2 by 2 luma samples for 4:2:0, 2 by 1 for 4:2:2, and 1 by 1
// for 4:0:0 and 4:4:4. In the third row 1376 - 2 * (1 + 4) gives 1366 and 768 - 2 * (0 + 1) gives
// 766. The window is dropped when nothing is left in one direction: 2 * (16 + 16) takes all of 64,
// while 2 * (15 + 16) leaves 2.
TEST(HevcSps, DisplayedSizeIsTheCodedSizeLessTheConformanceWindow) {
    struct Case {
        uint32_t chroma_format_idc, width, height;
        bool window;
        uint32_t left, right, top, bottom;
        uint32_t display_width, display_height;
    } cases[] = {
        {1, 1920, 1088, true, 0, 0, 0, 4, 1920, 1080},
        {1, 1920, 1088, false, 3, 3, 3, 4, 1920, 1088},  // offsets not coded
        {1, 1376, 768, true, 1, 4, 0, 1, 1366, 766},
        {0, 336, 208, true, 1, 3, 2, 8, 332, 198},  // 4:0:0 crops by the offsets themselves
        {3, 336, 208, true, 1, 3, 2, 8, 332, 198},
        {2, 1280, 736, true, 1, 2, 4, 12, 1274, 720},  // 4:2:2: 2 across, 1 down
        // A window that leaves no picture (damaged) is ignored: the coded size.
        {1, 64, 64, true, 16, 16, 0, 0, 64, 64},
        {1, 64, 64, true, 0, 0, 40, 0, 64, 64},
        {0, 64, 64, true, 0, 0, 0, 1000, 64, 64},
        {1, 64, 64, true, 15, 16, 15, 16, 2, 2},
        // chroma_format_idc above 3 has no crop units: the coded size.
        {4, 640, 360, true, 1, 1, 1, 1, 640, 360},
    };
    for (const Case& k : cases) {
        Sps s;
        s.chroma_format_idc = k.chroma_format_idc;
        s.width = k.width;
        s.height = k.height;
        s.conformance_window_flag = k.window;
        s.conf_left = k.left;
        s.conf_right = k.right;
        s.conf_top = k.top;
        s.conf_bottom = k.bottom;
        HevcChecked c = hevc_check_sets(s);
        ASSERT_EQ(c.result, SVCP_OK);
        EXPECT_EQ(c->width, k.display_width) << k.chroma_format_idc << " " << k.width << "x" << k.height;
        EXPECT_EQ(c->height, k.display_height) << k.chroma_format_idc << " " << k.width << "x" << k.height;
        EXPECT_EQ(c->sar, 0u);
        // The coded width and the offsets are kept as read, also when the window is ignored for
        // the displayed size. The row with a bottom offset of 1000 shows height 64 and still
        // stores 1000.
        EXPECT_EQ(c->pic_width_in_luma_samples, k.width);
        EXPECT_EQ(c->conf_win_bottom_offset, k.window ? k.bottom : 0);
    }
}

TEST(HevcSps, SeparateColourPlaneFlagOnlyFor444) {
    for (uint32_t chroma : {0u, 1u, 2u, 3u}) {
        Sps s;
        s.chroma_format_idc = chroma;
        s.separate_colour_plane_flag = 1;  // written only for 3
        // Together with the POC length checked below, this follows the optional flag in the
        // stream. A flag bit read for another format, or missed for 3, would shift both.
        s.bit_depth_luma_minus8 = 2;
        HevcChecked c = hevc_check_sets(s);
        ASSERT_EQ(c.result, SVCP_OK);
        EXPECT_EQ(c->chroma_format_idc, chroma);
        EXPECT_EQ(c->separate_colour_plane_flag, chroma == 3 ? 1 : 0) << chroma;
        EXPECT_EQ(c->bit_depth_luma_minus8, 2) << chroma;
        EXPECT_EQ(c->log2_max_pic_order_cnt_lsb_minus4, 4) << chroma;
    }
}

TEST(HevcSps, ValuesAreCutToTheirFieldsNotValidated) {
    Sps s;
    // Only the low eight bits survive: 300 becomes 44, 257 becomes 1 and 258 becomes 2. None of
    // them makes the parse fail.
    s.sps_id = 300;  // 8-bit field
    s.chroma_format_idc = 257;
    s.bit_depth_luma_minus8 = 258;
    s.profile_space = 3;  // reserved values pass as well
    s.width = 9000;
    s.height = 5000;
    // This offset is wider than eight bits in the context. 300 units of two lines crop 600 and
    // give 4400, where a value cut to 44 would crop only 88.
    s.conf_bottom = 300;
    HevcChecked c = hevc_check_sets(s);
    ASSERT_EQ(c.result, SVCP_OK);
    EXPECT_EQ(c->sps_seq_parameter_set_id, 300 & 0xFF);
    EXPECT_EQ(c->chroma_format_idc, 1);  // the stored value picks the crop units
    EXPECT_EQ(c->bit_depth_luma_minus8, 2);
    EXPECT_EQ(c->general_profile_space, 3);
    EXPECT_EQ(c->width, 9000u);
    EXPECT_EQ(c->height, 5000u - 600);
}

}  // namespace
