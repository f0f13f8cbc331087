// SPDX-License-Identifier: Apache-2.0
// MPEG-4 Part 2 header check on headers built from syntax values: each case
// reads as the elements it sets and the context fields or result it expects.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "checker_harness.h"
#include "heap_buffer.h"
#include "mp4v_syntax.h"
#include "svcp.h"

using namespace svcp_test;

namespace {

using Checked = svcp_test::Checked<_SVD_SMP4VD_CTX>;

// Runs the checker on the whole buffer and returns its result together with the context it filled
// in.
Checked check(const std::vector<uint8_t>& bytes) { return run_checker(svd_mp4v_check, bytes); }

// The visual object has its default form without an identifier, so the verid is 1, which is also
// what vol.bytes() assumes. A test that needs version 2 elements must set
// is_object_layer_identifier in the layer.
std::vector<uint8_t> vos_vo_vol(const VideoObjectLayer& vol, uint8_t profile_and_level_indication = 0x01) {
    return concat(
        {visual_object_sequence(profile_and_level_indication), VisualObject{}.bytes(), start_code(0x00), vol.bytes()});
}

// Bytes 28..95: what a refused layer must leave as it found it.
std::vector<uint8_t> layer_block(const _SVD_SMP4VD_CTX& ctx) {
    // Depends on the member order of the context: the copy runs from video_object_layer_verid up
    // to, but not including, visual_object_verid. The width, height and sar members lie outside
    // it, as the tests below see them change while the block stays the same.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&ctx);
    return std::vector<uint8_t>(p + offsetof(_SVD_SMP4VD_CTX, video_object_layer_verid),
                                p + offsetof(_SVD_SMP4VD_CTX, visual_object_verid));
}

// The values sit on both sides of each limit: 0xE1 to 0xE8 and 0xF8 to 0xFD are refused, while
// 0xE0, 0xE9, 0xF7 and 0xFE pass.
TEST(Mp4vSequence, RefusesStudioAndFineGranularityScalableProfiles) {
    // clang-format off
    struct Case {
        uint8_t profile_and_level_indication;
        int result;
    } cases[] = {
        {0x01, SVCP_OK}, {0xF5, SVCP_OK}, {0xE0, SVCP_OK}, {0xE1, SVCP_MP4V_UNSUPPORTED},
        {0xE5, SVCP_MP4V_UNSUPPORTED}, {0xE8, SVCP_MP4V_UNSUPPORTED}, {0xE9, SVCP_OK}, {0xF7, SVCP_OK},
        {0xF8, SVCP_MP4V_UNSUPPORTED}, {0xFD, SVCP_MP4V_UNSUPPORTED}, {0xFE, SVCP_OK},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(k.profile_and_level_indication);
        Checked c = check(vos_vo_vol(VideoObjectLayer{}, k.profile_and_level_indication));
        EXPECT_EQ(c.result, k.result);
        // Written before the refusal, so both cases carry the code.
        EXPECT_EQ(c.ctx.profile, k.profile_and_level_indication);
        // Profile and level both hold the complete combined code; it is not split into two parts.
        EXPECT_EQ(c.ctx.level, k.profile_and_level_indication);
    }
}

TEST(Mp4vSequence, StartCodeWithoutProfileByteIsMalformed) {
    // The visual object sequence segment is only its 4-byte start code.
    Checked c = check(concat({start_code(0xB0), VisualObject{}.bytes(), VideoObjectLayer{}.bytes()}));
    // The byte behind 0xB0 is the first zero of the next start code and belongs to the next
    // segment, so there is no profile to read and the intact headers behind it do not rescue the
    // result.
    EXPECT_EQ(c.result, SVCP_MP4V_MALFORMED);
    EXPECT_EQ(c.ctx.profile, 0u);
}

TEST(Mp4vVisualObject, AcceptsOnlyVideoAndStillTexture) {
    struct Case {
        uint32_t visual_object_type;
        int result;
    } cases[] = {{1, SVCP_OK},
                 {2, SVCP_OK},
                 {0, SVCP_MP4V_UNSUPPORTED},
                 {3, SVCP_MP4V_UNSUPPORTED},
                 {15, SVCP_MP4V_UNSUPPORTED}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.visual_object_type);
        VisualObject vo;
        vo.visual_object_type = k.visual_object_type;
        // The signal type and colour description make the visual object header longer, so the
        // accepted cases also show that a layer is still found and read correctly behind the
        // optional elements.
        vo.video_signal_type = true;
        vo.colour_description = true;
        Checked c = check(concat({visual_object_sequence(1), vo.bytes(), VideoObjectLayer{}.bytes()}));
        EXPECT_EQ(c.result, k.result);
        // The size is checked only for accepted types, since a refusal ends the check before the
        // layer is reached.
        if (k.result == SVCP_OK) {
            EXPECT_EQ(c.ctx.width, 176);
        }
    }
}

TEST(Mp4vVisualObject, LayerWithoutIdentifierTakesVisualObjectVerid) {
    VisualObject vo;
    vo.is_visual_object_identifier = true;
    vo.visual_object_verid = 2;
    vo.visual_object_priority = 5;
    VideoObjectLayer vol;
    vol.quarter_sample = true;
    vol.sprite_enable = 2;  // two bits under verid 2
    vol.no_of_sprite_warping_points = 3;
    vol.data_partitioned = true;
    // bytes(2) lays the layer out for the verid that the visual object announces. The
    // sprite_enable value 2 is written as the bits 10; a reader that assumed verid 1 would take
    // one bit, get 1 and shift everything behind it.
    Checked c = check(concat({visual_object_sequence(0xF5), vo.bytes(), vol.bytes(2)}));
    ASSERT_EQ(c.result, SVCP_OK);
    EXPECT_EQ(c.ctx.visual_object_verid, 2);
    EXPECT_EQ(c.ctx.visual_object_priority, 5);
    EXPECT_EQ(c.ctx.video_object_layer_verid, 2);
    EXPECT_EQ(c.ctx.quarter_sample, 1);
    EXPECT_EQ(c.ctx.sprite_enable, 2);
    EXPECT_EQ(c.ctx.no_of_sprite_warping_points, 3);
    EXPECT_EQ(c.ctx.data_partitioned, 1);
}

TEST(Mp4vVisualObject, Verid1LayerReadsNoVersion2Elements) {
    // No visual object header: verid 1, so sprite_enable is one bit and
    // quarter_sample, newpred_enable, reduced_resolution_vop_enable are absent.
    VideoObjectLayer vol;
    // With the value 1 the builder also writes the four sprite rectangle values and their markers,
    // so the warping point count is found only if those are read too.
    vol.sprite_enable = 1;
    vol.no_of_sprite_warping_points = 4;
    vol.data_partitioned = true;
    vol.reversible_vlc = true;
    Checked c = check(concat({visual_object_sequence(1), vol.bytes(1)}));
    ASSERT_EQ(c.result, SVCP_OK);
    EXPECT_EQ(c.ctx.visual_object_verid, 1);
    EXPECT_EQ(c.ctx.video_object_layer_verid, 1);
    EXPECT_EQ(c.ctx.sprite_enable, 1);
    EXPECT_EQ(c.ctx.no_of_sprite_warping_points, 4);
    // These three elements are not in the stream. Reading them anyway would take bits from
    // data_partitioned and reversible_vlc, which are checked below.
    EXPECT_EQ(c.ctx.quarter_sample, 0);
    EXPECT_EQ(c.ctx.newpred_enable, 0);
    EXPECT_EQ(c.ctx.reduced_resolution_vop_enable, 0);
    EXPECT_EQ(c.ctx.data_partitioned, 1);
    EXPECT_EQ(c.ctx.reversible_vlc, 1);
    EXPECT_EQ(c.ctx.width, 176);
}

TEST(Mp4vLayer, Version2ToolsAndScalabilityLandInTheirFields) {
    VideoObjectLayer vol;
    // Gives the layer its own verid 2 although the visual object stays at 1. Without it the
    // builder would leave out newpred_enable and reduced_resolution_vop_enable.
    vol.is_object_layer_identifier = true;
    vol.video_object_layer_verid = 2;
    vol.vol_control_parameters = true;
    vol.vbv_parameters = true;
    vol.low_delay = 0;
    vol.obmc_disable = false;
    vol.not_8_bit = true;
    vol.newpred_enable = true;
    vol.reduced_resolution_vop_enable = true;
    vol.resync_marker_disable = true;
    vol.scalability = true;
    vol.hierarchy_type = 1;
    vol.ref_layer_id = 9;
    vol.enhancement_type = 1;
    Checked c = check(vos_vo_vol(vol));
    ASSERT_EQ(c.result, SVCP_OK);
    EXPECT_EQ(c.ctx.video_object_layer_verid, 2);
    EXPECT_EQ(c.ctx.low_delay, 0);
    // The stream codes a disable flag and the context keeps its inverse, so obmc_disable = false
    // must arrive as 1.
    EXPECT_EQ(c.ctx.obmc_enabled, 1);
    EXPECT_EQ(c.ctx.not_8_bit, 1);
    EXPECT_EQ(c.ctx.newpred_enable, 1);
    EXPECT_EQ(c.ctx.reduced_resolution_vop_enable, 1);
    EXPECT_EQ(c.ctx.resync_marker_disable, 1);
    EXPECT_EQ(c.ctx.scalability, 1);
    EXPECT_EQ(c.ctx.hierarchy_type, 1);
    EXPECT_EQ(c.ctx.ref_layer_id, 9);
    // The builder always writes this bit as 1 in a scalable layer; VideoObjectLayer has no field
    // for it.
    EXPECT_EQ(c.ctx.ref_layer_sampling_direc, 1);
    EXPECT_EQ(c.ctx.hor_sampling_factor_n, 1);
    EXPECT_EQ(c.ctx.hor_sampling_factor_m, 2);
    EXPECT_EQ(c.ctx.vert_sampling_factor_n, 3);
    EXPECT_EQ(c.ctx.vert_sampling_factor_m, 4);
    EXPECT_EQ(c.ctx.enhancement_type, 1);
}

TEST(Mp4vLayer, BinaryShapeEnhancementLayerTakesShapeSamplingFactors) {
    VideoObjectLayer vol;
    vol.is_object_layer_identifier = true;
    vol.video_object_layer_shape = 1;
    vol.scalability = true;
    // Shape 1 together with hierarchy_type 0 makes the builder write both sets of factors, first 1
    // to 4 and then 5 to 8.
    vol.hierarchy_type = 0;
    Checked c = check(concat({vos_vo_vol(vol), VideoObjectLayer{}.bytes()}));
    ASSERT_EQ(c.result, SVCP_OK);  // the size comes from the second, rectangular layer
    // Without the second layer there is no size and so no header, yet the fields of the
    // enhancement layer are still in the context and can be checked.
    Checked first = check(vos_vo_vol(vol));
    EXPECT_EQ(first.result, SVCP_NO_HEADER);
    EXPECT_EQ(first.ctx.video_object_layer_shape, 1);
    EXPECT_EQ(first.ctx.use_ref_shape, 1);
    EXPECT_EQ(first.ctx.use_ref_texture, 1);
    // The shape factors are read last and land in the same fields, so 5 to 8 replace the 1 to 4
    // read before them.
    EXPECT_EQ(first.ctx.hor_sampling_factor_n, 5);
    EXPECT_EQ(first.ctx.hor_sampling_factor_m, 6);
    EXPECT_EQ(first.ctx.vert_sampling_factor_n, 7);
    EXPECT_EQ(first.ctx.vert_sampling_factor_m, 8);
}

TEST(Mp4vLayer, BinaryOnlyShapeGivesNoSizeUnlessALaterLayerIsRectangular) {
    VideoObjectLayer binary_only;
    binary_only.video_object_layer_shape = 2;
    // The identifier brings verid 2, and only then does a binary-only layer carry the scalability
    // elements set below.
    binary_only.is_object_layer_identifier = true;
    binary_only.scalability = true;
    binary_only.ref_layer_id = 3;
    binary_only.resync_marker_disable = true;
    Checked alone = check(vos_vo_vol(binary_only));
    EXPECT_EQ(alone.result, SVCP_NO_HEADER);
    // -1 stands for a size that was not found, as opposed to a coded value.
    EXPECT_EQ(alone.ctx.width, -1);
    EXPECT_EQ(alone.ctx.video_object_layer_shape, 2);
    EXPECT_EQ(alone.ctx.scalability, 1);
    EXPECT_EQ(alone.ctx.ref_layer_id, 3);
    // A binary-only layer has just the shape factors, so 5 is the first of that set and 8 the
    // last.
    EXPECT_EQ(alone.ctx.hor_sampling_factor_n, 5);
    EXPECT_EQ(alone.ctx.vert_sampling_factor_m, 8);
    EXPECT_EQ(alone.ctx.resync_marker_disable, 1);

    Checked then_rectangular = check(concat({vos_vo_vol(binary_only), VideoObjectLayer{}.bytes()}));
    EXPECT_EQ(then_rectangular.result, SVCP_OK);
    EXPECT_EQ(then_rectangular.ctx.width, 176);
    EXPECT_EQ(then_rectangular.ctx.video_object_layer_shape, 0);
}

TEST(Mp4vLayer, FineGranularityScalableLayerIsRefusedAndFlagged) {
    VideoObjectLayer fgs;
    fgs.video_object_type_indication = 18;
    // Differs from the 176 of the accepted layer before it, so the width check at the end shows
    // whether the refused layer changed the size.
    fgs.width = 352;
    Checked c = check(concat({vos_vo_vol(VideoObjectLayer{}), fgs.bytes()}));
    EXPECT_EQ(c.result, SVCP_MP4V_UNSUPPORTED);
    EXPECT_EQ(c.ctx.fgs_vol, 1);
    EXPECT_EQ(c.ctx.width, 176);
}

TEST(Mp4vLayer, EveryZeroMarkerBitIsMalformedAndLeavesTheBlock) {
    // clang-format off
    struct Case {
        VolMarker marker;
        int32_t width, height;  // at-once fields as far as the layer got
    } cases[] = {
        {kMarkerFirstHalfBitRate, 176, 144},
        {kMarkerLatterHalfBitRate, 176, 144},
        {kMarkerFirstHalfVbvBufferSize, 176, 144},
        {kMarkerFirstHalfVbvOccupancy, 176, 144},
        {kMarkerLatterHalfVbvOccupancy, 176, 144},
        {kMarkerBeforeTimeIncrementResolution, 176, 144},
        {kMarkerAfterTimeIncrementResolution, 176, 144},
        {kMarkerBeforeWidth, 176, 144},
        {kMarkerAfterWidth, 352, 144},
        {kMarkerAfterHeight, 352, 288},
        {kMarkerSpriteWidth, 352, 288},
        {kMarkerSpriteHeight, 352, 288},
        {kMarkerSpriteLeft, 352, 288},
        {kMarkerSpriteTop, 352, 288},
        {kMarkerComplexityEstimation1, 352, 288},
        {kMarkerComplexityEstimation2, 352, 288},
    };
    // clang-format on
    const std::vector<uint8_t> good = vos_vo_vol(VideoObjectLayer{});
    // The expected block comes from the accepted layer alone; each broken layer behind it must
    // leave these bytes as they are.
    const std::vector<uint8_t> block_before = layer_block(check(good).ctx);
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.marker));
        VideoObjectLayer bad;
        // Every optional group that carries markers is switched on here and in the lines below, so
        // all sixteen markers are in the stream and each can be the zero one.
        bad.vol_control_parameters = true;
        bad.vbv_parameters = true;
        bad.sprite_enable = 1;
        bad.complexity_estimation_disable = false;
        bad.width = 352;
        bad.height = 288;
        bad.aspect_ratio_info = 2;
        bad.zero_marker = k.marker;
        Checked c = check(concat({good, bad.bytes()}));
        EXPECT_EQ(c.result, SVCP_MP4V_MALFORMED);
        // Width and height are stored as soon as they are read. With the marker after the width at
        // zero, the width is already 352 while the height is still the 144 of the first layer.
        EXPECT_EQ(c.ctx.width, k.width);
        EXPECT_EQ(c.ctx.height, k.height);
        EXPECT_EQ(c.ctx.sar, 0x000C000Bu);  // written at once, before every marker
        // The block is written only when a layer has been read to its end, so a failure part way
        // through keeps the values of the previous layer.
        EXPECT_EQ(layer_block(c.ctx), block_before);
    }
    // The same layer with every marker set is accepted.
    VideoObjectLayer all;
    // Control case: the same optional groups with all markers at 1 pass, so the failures above
    // come from the zero bit and not from the groups themselves.
    all.vol_control_parameters = all.vbv_parameters = true;
    all.sprite_enable = 1;
    all.complexity_estimation_disable = false;
    EXPECT_EQ(check(concat({good, all.bytes()})).result, SVCP_OK);
}

TEST(Mp4vLayer, VopTimeIncrementBitsCoverResolutionMinusOne) {
    struct Case {
        // The count must hold resolution - 1 and is at least 1. For 32768 the largest value is
        // 32767, which fits 15 bits; for 32769 it is 32768 and needs 16. Resolutions 0 and 1 both
        // give 1.
        uint32_t resolution, bits;
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {25, 5}, {30000, 15}, {32768, 15}, {32769, 16}, {65535, 16}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.resolution);
        // fixed_vop_time_increment is read with that many bits: a wrong count
        // shifts every later element, the size included.
        VideoObjectLayer vol;
        vol.vop_time_increment_resolution = k.resolution;
        vol.fixed_vop_rate = true;
        vol.fixed_vop_time_increment = 1;
        vol.width = 720;
        vol.height = 576;
        // Coded well behind the size, so it gives a second sign that no bit was lost or added.
        vol.data_partitioned = true;
        Checked c = check(vos_vo_vol(vol));
        ASSERT_EQ(c.result, SVCP_OK);
        EXPECT_EQ(c.ctx.vop_time_increment_resolution, k.resolution);
        EXPECT_EQ(c.ctx.vop_time_increment_bits, k.bits);
        EXPECT_EQ(c.ctx.width, 720);
        EXPECT_EQ(c.ctx.height, 576);
        EXPECT_EQ(c.ctx.data_partitioned, 1);
    }
}

TEST(Mp4vLayer, AspectRatioInfoGivesTheTableRatioOrTheCodedParWidthAndHeight) {
    // clang-format off
    struct Case {
        // sar holds the width in the upper 16 bits and the height in the lower 16: 12:11 is
        // 0x000C000B. Code 15 takes the coded pair, so 4 and 3 give 0x00040003. Codes 0 and 7 give
        // no ratio and a sar of 0, but the layer is still accepted.
        uint32_t aspect_ratio_info, par_width, par_height, sar;
    } cases[] = {
        {1, 0, 0, 0x00010001}, {2, 0, 0, 0x000C000B}, {3, 0, 0, 0x000A000B}, {4, 0, 0, 0x0010000B},
        {5, 0, 0, 0x00280021}, {15, 4, 3, 0x00040003}, {15, 255, 1, 0x00FF0001}, {0, 0, 0, 0}, {7, 0, 0, 0},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(k.aspect_ratio_info);
        VideoObjectLayer vol;
        vol.aspect_ratio_info = k.aspect_ratio_info;
        // These reach the stream only for code 15; for the other codes the builder leaves them
        // out.
        vol.par_width = k.par_width;
        vol.par_height = k.par_height;
        Checked c = check(vos_vo_vol(vol));
        ASSERT_EQ(c.result, SVCP_OK);
        EXPECT_EQ(c.ctx.sar, k.sar);
        EXPECT_EQ(c.ctx.width, 176);
    }
}

TEST(Mp4vLayer, QuantiserMatricesAreReadOrDefaultedAndACutMatrixFails) {
    // A list of 64 values is complete without a closing 0, unlike the shorter lists below.
    std::vector<uint8_t> full(64, 16);
    // clang-format off
    struct Case {
        const char* name;
        bool load_intra, load_nonintra;
        std::vector<uint8_t> intra, nonintra;
        uint32_t shape;
        // When set, the segment stops right behind the intra values. With 8, 16, 0 the matrix is
        // complete but the next flag is missing; with 8, 16 the list itself is unfinished. Both
        // must come back as malformed.
        bool end_after_intra;
        int result;
    } cases[] = {
        {"intra ends at a first value of 0", true, false, {0}, {}, 0, false, SVCP_OK},
        {"both full, 64 values each", true, true, full, full, 0, false, SVCP_OK},
        {"short lists ended by 0", true, true, {8, 16, 0}, {16, 0}, 0, false, SVCP_OK},
        {"no matrix loaded", false, false, {}, {}, 0, false, SVCP_OK},
        {"segment ends after the intra matrix", true, false, {8, 16, 0}, {}, 0, true, SVCP_MP4V_MALFORMED},
        {"segment ends inside the intra matrix", true, false, {8, 16}, {}, 0, true, SVCP_MP4V_MALFORMED},
        {"grayscale with matrices", true, true, {0}, {0}, 3, false, SVCP_MP4V_UNSUPPORTED},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        VideoObjectLayer vol;
        vol.quant_type = true;
        vol.load_intra_quant_mat = k.load_intra;
        vol.intra_quant_mat = k.intra;
        vol.load_nonintra_quant_mat = k.load_nonintra;
        vol.nonintra_quant_mat = k.nonintra;
        vol.video_object_layer_shape = k.shape;
        vol.end_after_intra_quant_mat = k.end_after_intra;
        vol.fixed_vop_rate = true;  // 5 more bits put the matrices on byte boundaries
        vol.data_partitioned = true;
        Checked c = check(vos_vo_vol(vol));
        EXPECT_EQ(c.result, k.result);
        if (k.result == SVCP_OK) {
            // Accepted cases must get past both matrices. A list read one value too long or too
            // short would move the data_partitioned bit checked next.
            EXPECT_EQ(c.ctx.quant_type, 1);
            EXPECT_EQ(c.ctx.data_partitioned, 1);  // read after the matrices
        }
    }
}

TEST(Mp4vLayer, ComplexityEstimationHeaderIsSkippedAndNotKept) {
    // Methods 0 and 1 write the groups with their two markers, and method 1 adds three more bits.
    // Methods 2 and 3 consist of the method bits alone, so nothing more may be skipped for them.
    for (uint32_t method : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(method);
        VideoObjectLayer vol;
        // Needed so that newpred_enable is in the stream at all; it serves, with data_partitioned,
        // to show that the skip ended at the right bit.
        vol.is_object_layer_identifier = true;
        vol.complexity_estimation_disable = false;
        vol.estimation_method = method;
        vol.data_partitioned = true;
        vol.newpred_enable = true;
        Checked c = check(vos_vo_vol(vol));
        ASSERT_EQ(c.result, SVCP_OK);
        EXPECT_EQ(c.ctx.complexity_estimation_disable, 0);
        EXPECT_EQ(c.ctx.data_partitioned, 1);
        EXPECT_EQ(c.ctx.newpred_enable, 1);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&c.ctx);
        // Bytes 48 to 79 must stay zero: the estimation header is read only to get past it, and
        // nothing from it is stored.
        for (size_t i = 48; i < 80; ++i) EXPECT_EQ(p[i], 0) << "byte " << i;
    }
}

TEST(Mp4vLayer, SecondLayerWinsButInterlacedStaysSet) {
    VideoObjectLayer first;
    first.interlaced = true;
    first.data_partitioned = true;
    first.aspect_ratio_info = 2;
    VideoObjectLayer second;
    // A different layer start code from the default 0x20, so this also shows that more than one
    // code is taken as a layer.
    second.start_code_value = 0x21;
    second.width = 352;
    second.height = 288;
    second.obmc_disable = false;
    Checked c = check(concat({vos_vo_vol(first), second.bytes()}));
    ASSERT_EQ(c.result, SVCP_OK);
    EXPECT_EQ(c.ctx.width, 352);
    EXPECT_EQ(c.ctx.height, 288);
    EXPECT_EQ(c.ctx.video_object_layer_width, 352);
    // The second layer codes 0 here, and that replaces the 1 of the first. Fields of the layer are
    // overwritten, not merged.
    EXPECT_EQ(c.ctx.data_partitioned, 0);
    EXPECT_EQ(c.ctx.sar, 0x00010001u);
    EXPECT_EQ(c.ctx.obmc_enabled, 1);
    // The exception: once a layer has set interlaced, a later progressive layer does not clear it.
    EXPECT_EQ(c.ctx.interlaced, 1);
}

TEST(Mp4vLayer, LayerCutAfterItsSizeIsMalformed) {
    // A layer whose bits stop after video_object_layer_height: the size is
    // kept, the remaining elements are not invented from missing bits.
    std::vector<uint8_t> good = vos_vo_vol(VideoObjectLayer{});
    const std::vector<uint8_t> block_before = layer_block(check(good).ctx);
    VideoObjectLayer interlaced;
    // The identifier adds seven bits, which puts the marker after the height at bit 72, exactly on
    // a byte boundary. Without it, the cut below would fall inside another element.
    interlaced.is_object_layer_identifier = true;
    interlaced.interlaced = true;
    interlaced.obmc_disable = false;
    interlaced.width = 352;
    interlaced.height = 288;
    std::vector<uint8_t> cut = interlaced.bytes();
    cut.resize(4 + 9);  // start code, then 72 bits: up to the marker after the height
    Checked c = check(concat({good, cut}));
    EXPECT_EQ(c.result, SVCP_MP4V_MALFORMED);
    EXPECT_EQ(c.ctx.width, 352);
    EXPECT_EQ(c.ctx.height, 288);
    // The complete header had interlaced set, but its bit was cut off, so it must not be reported.
    EXPECT_EQ(c.ctx.interlaced, 0);
    // A missing obmc_disable bit taken as 0 would show up here as 1, because the context keeps the
    // inverse.
    EXPECT_EQ(c.ctx.obmc_enabled, 0);
    EXPECT_EQ(layer_block(c.ctx), block_before);
}

TEST(Mp4vUserData, DivXPackedBitstreamMarker) {
    // Copies the characters only, without a terminating zero, so the last letter is the last byte
    // of the payload.
    auto text = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    std::vector<uint8_t> long_p(300, 'x');
    long_p[0] = 'D', long_p[1] = 'i', long_p[2] = 'v', long_p[3] = 'X';
    long_p[255] = 'p';  // the 256th byte is the last one kept
    std::vector<uint8_t> long_late_p = long_p;
    // Here the only p lies behind the 256 bytes that are kept, so it must not count.
    long_late_p[255] = 'x';
    long_late_p[299] = 'p';

    // clang-format off
    struct Case {
        const char* name;
        std::vector<uint8_t> payload;
        // Expected to be 1 only if the payload starts with DivX in exactly this case and the last
        // byte kept is a p. DivXp is the shortest payload that meets both; DivX alone ends in X.
        uint8_t packed_bitstream;
    } cases[] = {
        {"DivX build with p", text("DivX503b1393p"), 1},
        {"DivX build without p", text("DivX503b1393"), 0},
        {"Xvid", text("XviD0069"), 0},
        {"lower case", text("divx503p"), 0},
        {"300 bytes, 256th is p", long_p, 1},
        {"300 bytes, only the 300th is p", long_late_p, 0},
        {"DivX alone", text("DivX"), 0},
        {"DivX then p", text("DivXp"), 1},
        {"empty", {}, 0},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Once as the last header, once with a layer behind it.
        Checked last = check(concat({vos_vo_vol(VideoObjectLayer{}), user_data(k.payload)}));
        EXPECT_EQ(last.result, SVCP_OK);
        EXPECT_EQ(last.ctx.packed_bitstream, k.packed_bitstream);
        // Here the next start code ends the user data, where in the run above the end of the
        // buffer does. Both must find the same last byte.
        Checked between = check(concat({visual_object_sequence(1), user_data(k.payload), VideoObjectLayer{}.bytes()}));
        EXPECT_EQ(between.result, SVCP_OK);
        EXPECT_EQ(between.ctx.packed_bitstream, k.packed_bitstream);
    }
}

// A start code in the buffer's last three bytes, where the segmentation does
// not look for one, still ends the user data.
TEST(Mp4vUserData, EndedByAStartCodeAtTheBufferEnd) {
    // Adds a bare three-byte prefix with no code byte behind it as the very end of the buffer.
    auto ended = [](std::vector<uint8_t> payload) {
        payload.insert(payload.end(), {0x00, 0x00, 0x01});
        return check(concat({vos_vo_vol(VideoObjectLayer{}), user_data(payload)}));
    };
    std::string divx = "DivX503p";
    Checked p_last = ended(std::vector<uint8_t>(divx.begin(), divx.end()));
    EXPECT_EQ(p_last.result, SVCP_OK);
    // If the prefix were counted as payload, the last byte would be 0x01 instead of p and the flag
    // would stay 0.
    EXPECT_EQ(p_last.ctx.packed_bitstream, 1);

    // Past the 256th byte the start code no longer moves the last byte kept.
    std::vector<uint8_t> long_p(297, 'x');
    long_p[0] = 'D', long_p[1] = 'i', long_p[2] = 'v', long_p[3] = 'X';
    // The last byte before the prefix, but at index 296 and so beyond the 256 that are kept. The
    // byte that decides is index 255, still an x.
    long_p[296] = 'p';
    Checked past_256 = ended(long_p);
    EXPECT_EQ(past_256.result, SVCP_OK);
    EXPECT_EQ(past_256.ctx.packed_bitstream, 0);
    // Index 255 is the 256th byte, the one that decides for long user data, so the flag now
    // appears.
    long_p[255] = 'p';
    EXPECT_EQ(ended(long_p).ctx.packed_bitstream, 1);

    // A start code at byte 255 still ends the user data: the last byte kept
    // is then the 255th.
    std::vector<uint8_t> p_255th(255, 'x');
    p_255th[0] = 'D', p_255th[1] = 'i', p_255th[2] = 'v', p_255th[3] = 'X';
    p_255th[254] = 'p';
    // The prefix takes indexes 255 to 257, so its first zero is the 256th byte. Stopping at the
    // prefix leaves the p at index 254 as the last byte; missing it would read that zero instead.
    EXPECT_EQ(ended(p_255th).ctx.packed_bitstream, 1);
}

TEST(Mp4vShortVideoHeader, SourceFormatGivesSize) {
    // clang-format off
    struct Case {
        uint32_t source_format;
        int result;
        int32_t width, height;
    } cases[] = {
        {0, SVCP_NO_HEADER, -1, -1}, {1, SVCP_OK, 128, 96},     {2, SVCP_OK, 176, 144},
        {3, SVCP_OK, 352, 288},      {4, SVCP_OK, 704, 576},    {5, SVCP_OK, 1408, 1152},
        {6, SVCP_NO_HEADER, -1, -1}, {7, SVCP_NO_HEADER, -1, -1},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(k.source_format);
        Checked c = check(h263_picture_header(k.source_format));
        EXPECT_EQ(c.result, k.result);
        // Set for every source format, also those that give no size: recognising the short header
        // comes before looking up the format.
        EXPECT_EQ(c.ctx.short_video_header, 1);
        EXPECT_EQ(c.ctx.width, k.width);
        EXPECT_EQ(c.ctx.height, k.height);
        // The layer size is compared as 16 bits, so for a format without a size the -1 becomes
        // 65535.
        EXPECT_EQ(c.ctx.video_object_layer_width, static_cast<uint16_t>(k.width));
        EXPECT_EQ(c.ctx.video_object_layer_height, static_cast<uint16_t>(k.height));
        // The short header has no such elements; the checker is expected to set both flags to 1 by
        // itself.
        EXPECT_EQ(c.ctx.complexity_estimation_disable, 1);
        EXPECT_EQ(c.ctx.resync_marker_disable, 1);
        EXPECT_EQ(c.ctx.profile, 0u);
    }
}

TEST(Mp4vShortVideoHeader, NeedsPtypeMarkerAndZeroBit) {
    std::vector<uint8_t> b = h263_picture_header(2);
    for (int ptype_start : {0x00, 0x01, 0x03}) {  // marker 0, or zero bit 1
        SCOPED_TRACE(ptype_start);
        // Replaces only the lowest two bits, the marker and the zero bit, and keeps the six
        // temporal reference bits above them. The valid pair is binary 10, the one value the loop
        // leaves out.
        b[3] = static_cast<uint8_t>((b[3] & 0xFC) | ptype_start);
        Checked c = check(b);
        EXPECT_EQ(c.result, SVCP_NO_HEADER);
        EXPECT_EQ(c.ctx.short_video_header, 0);
    }
}

TEST(Mp4vScan, FourBytesLeaveTheContextAllZero) {
    // The start of a short header with a valid marker and zero bit, but with no byte behind it
    // that could hold the source format.
    Checked c = check({0x00, 0x00, 0x80, 0x02});
    EXPECT_EQ(c.result, SVCP_NO_HEADER);
    _SVD_SMP4VD_CTX zero;
    std::memset(&zero, 0, sizeof zero);
    // Compares every byte, so the size must be 0 here and not the -1 that a longer buffer without
    // a layer gives.
    EXPECT_EQ(std::memcmp(&c.ctx, &zero, sizeof zero), 0);
}

TEST(Mp4vScan, HeadersWithoutLayerGiveNoSize) {
    Checked c = check(concat({visual_object_sequence(0xF5), VisualObject{}.bytes()}));
    EXPECT_EQ(c.result, SVCP_NO_HEADER);
    // The profile read on the way stays in the context although the overall result is that no
    // header was found.
    EXPECT_EQ(c.ctx.profile, 0xF5u);
    EXPECT_EQ(c.ctx.width, -1);
    EXPECT_EQ(c.ctx.height, -1);
}

TEST(Mp4vScan, BytesBeforeTheFirstStartCodeArePassedOver) {
    // Includes 00 00 and a lone 01 that almost form a prefix.
    std::vector<uint8_t> junk = {0xFF, 0x00, 0x00, 0x02, 0x01, 0x00, 0x01, 0x47, 0x00};
    // The junk ends in a zero, so the first start code appears as 00 00 00 01. The scan must find
    // the prefix behind the extra zero.
    Checked c = check(concat({junk, vos_vo_vol(VideoObjectLayer{}, 0xF5)}));
    EXPECT_EQ(c.result, SVCP_OK);
    EXPECT_EQ(c.ctx.profile, 0xF5u);
    EXPECT_EQ(c.ctx.width, 176);
}

TEST(Mp4vScan, StartCodeAtTheVeryEndIsNotAHeader) {
    std::vector<uint8_t> good = vos_vo_vol(VideoObjectLayer{});
    // A layer start code whose code byte is the last byte, and a bare prefix:
    // both end the layer segment before them and are parsed no further.
    for (const std::vector<uint8_t>& tail :
         {std::vector<uint8_t>{0x00, 0x00, 0x01, 0x20}, std::vector<uint8_t>{0x00, 0x00, 0x01}}) {
        SCOPED_TRACE(tail.size());
        // Parsing the first tail as a layer would find a header without any bits and fail, so
        // SVCP_OK shows that it was only used as the end of the layer before it.
        Checked c = check(concat({good, tail}));
        EXPECT_EQ(c.result, SVCP_OK);
        EXPECT_EQ(c.ctx.width, 176);
    }
}

TEST(Mp4vScan, UnknownStartCodesAreIgnored) {
    // The bytes behind 0xB3 and 0xB6 belong to segments the checker does not read, and the layer
    // between them and the closing 0xB1 must still supply the size.
    Checked c = check(concat({visual_object_sequence(1),
                              start_code(0xB3),
                              {0xFF, 0xFF},
                              start_code(0xB6),
                              {0x00, 0x00},
                              VideoObjectLayer{}.bytes(),
                              start_code(0xB1)}));
    EXPECT_EQ(c.result, SVCP_OK);
    EXPECT_EQ(c.ctx.width, 176);
}

}  // namespace
