// SPDX-License-Identifier: Apache-2.0
// The capability check on hand-filled contexts: what it copies for each
// codec family, what it refuses, in which order, and the one line it logs.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "log_capture.h"
#include "svcp.h"

using svcp_test::LogLine;

namespace {

// Runs the capability check on one filled codec context at a time and compares the result code,
// the copied fields and the log with expected values. copy_and_refuse zeroes a context and an
// answer, lets the caller's callback set the fields it needs, makes the call and returns what came
// back as an Outcome. The log is shared by the tests, so it is cleared before a call and read
// after it. The last two tests need no context: one shows that an unsupported media type leaves
// the answer alone, the other covers the separate media type check and its warning.
struct Outcome {
    int result;
    android::SVidConfigParserOut out;
    std::vector<LogLine> log;
};

// spec_vid_check_spec on a context filled by hand, as its header checker
// would have left it.
template <typename Ctx>
Outcome copy_and_refuse(int media_type, const std::function<void(Ctx&)>& fill) {
    Ctx ctx;
    // Zero bytes first, so a test sets only the fields it cares about and the others do not hold
    // stack garbage.
    std::memset(&ctx, 0, sizeof ctx);
    fill(ctx);
    Outcome o;
    // The answer starts at zero too, so a field the check does not write compares equal to 0.
    std::memset(&o.out, 0, sizeof o.out);
    o.out.ctx = &ctx;
    svcp_test::clear_log();
    o.result = android::spec_vid_check_spec(media_type, &o.out);
    // ctx is a local of this function, and the returned Outcome must not keep a pointer to it.
    o.out.ctx = nullptr;
    o.log = svcp_test::logged_lines();
    return o;
}

// Priority 4 is Android's info level. The whole log is compared with this one entry, so a second
// line fails the test as well.
std::vector<LogLine> info(const std::string& text) { return {{4, "MM_SPEC_CHK", text}}; }

TEST(CapabilityCheckH264, RefusesOtherProfilesThenInterlace) {
    struct Case {
        uint8_t profile_idc, frame_mbs_only_flag;
        int result;
        const char* line;
    } cases[] = {
        {66, 1, SVCP_OK, nullptr},
        {77, 1, SVCP_OK, nullptr},
        {100, 1, SVCP_OK, nullptr},
        {110, 1, SVCP_SPEC_REFUSED, "H264: not supported profile=110"},
        {122, 1, SVCP_SPEC_REFUSED, "H264: not supported profile=122"},
        {144, 1, SVCP_SPEC_REFUSED, "H264: not supported profile=144"},
        {77, 0, SVCP_SPEC_REFUSED, "H264: interlace is not supported"},
        {122, 0, SVCP_SPEC_REFUSED, "H264: not supported profile=122"},  // profile first, one line only
    };
    for (const Case& c : cases) {
        Outcome o = copy_and_refuse<_SVD_H264_CTX>(SVCP_MT_H264, [&](_SVD_H264_CTX& x) {
            // The flag is inverted on its way out: frame_mbs_only_flag 0 must be reported as
            // interlaced 1.
            x.sps.profile_idc = c.profile_idc;
            x.sps.level_idc = 31;
            x.sps.frame_mbs_only_flag = c.frame_mbs_only_flag;
            x.width = 1920;
            x.height = 1080;
            x.sar = 0x00010001;
        });
        EXPECT_EQ(o.result, c.result) << int(c.profile_idc);
        EXPECT_EQ(o.log, c.line ? info(c.line) : std::vector<LogLine>{});
        // The copies are made before any refusal.
        EXPECT_EQ(o.out.width, 1920u);
        EXPECT_EQ(o.out.height, 1080u);
        EXPECT_EQ(o.out.profile, c.profile_idc);
        EXPECT_EQ(o.out.level, 31u);
        EXPECT_EQ(o.out.sar, 0x00010001u);
        EXPECT_EQ(o.out.interlaced, c.frame_mbs_only_flag ? 0u : 1u);
    }
}

// Global motion compensation is refused only when sprite_enable is 2 and the warping point count
// is not zero: 2 with 0 points passes, and so does 1 with 3 points. The last row meets both
// refusals and expects the interlace line, so interlace has to be tested first.
TEST(CapabilityCheckMpeg4, InterlaceThenGlobalMotionCompensation) {
    struct Case {
        uint8_t interlaced, sprite_enable, warping_points;
        int result;
        const char* line;
    } cases[] = {
        {0, 0, 0, SVCP_OK, nullptr},
        {0, 2, 0, SVCP_OK, nullptr},  // GMC without warping points
        {0, 1, 3, SVCP_OK, nullptr},  // static sprite
        {0, 2, 3, SVCP_SPEC_REFUSED, "MPEG4: GMC with 3 warping points is not supported in this chipset."},
        {1, 0, 0, SVCP_SPEC_REFUSED, "MPEG4: interlace is not supported."},
        {1, 2, 3, SVCP_SPEC_REFUSED, "MPEG4: interlace is not supported."},
    };
    for (const Case& c : cases) {
        Outcome o = copy_and_refuse<_SVD_SMP4VD_CTX>(SVCP_MT_MPEG4, [&](_SVD_SMP4VD_CTX& x) {
            x.width = 640;
            x.height = 480;
            x.profile = x.level = 0xF5;
            // The halves differ, 12 above and 11 below, so a copy that swapped them would show.
            x.sar = 0x000C000B;
            x.data_partitioned = 1;
            x.interlaced = c.interlaced;
            x.sprite_enable = c.sprite_enable;
            x.no_of_sprite_warping_points = c.warping_points;
        });
        EXPECT_EQ(o.result, c.result);
        EXPECT_EQ(o.log, c.line ? info(c.line) : std::vector<LogLine>{});
        EXPECT_EQ(o.out.width, 640u);
        EXPECT_EQ(o.out.profile, 0xF5u);
        EXPECT_EQ(o.out.level, 0xF5u);
        EXPECT_EQ(o.out.sar, 0x000C000Bu);
        EXPECT_EQ(o.out.data_partitioned, 1u);
        // Copied as it stands, unlike H.264, where the context holds the opposite flag.
        EXPECT_EQ(o.out.interlaced, c.interlaced);
    }
}

TEST(CapabilityCheckHevc, MainProfilesOnly) {
    // 0 and 4 lie just outside the accepted range 1 to 3; 31 is the largest value the five-bit
    // syntax element can hold.
    for (int p : {0, 1, 2, 3, 4, 31}) {
        Outcome o = copy_and_refuse<_SVD_HEVC_CTX>(SVCP_MT_HEVC, [&](_SVD_HEVC_CTX& x) {
            x.general_profile_idc = static_cast<uint8_t>(p);
            x.general_level_idc = 120;
            x.width = 3840;
            x.height = 2160;
        });
        bool ok = p >= 1 && p <= 3;
        EXPECT_EQ(o.result, ok ? SVCP_OK : SVCP_SPEC_REFUSED) << int(p);
        EXPECT_EQ(o.log, ok ? std::vector<LogLine>{} : info("HEVC: not supported profile=" + std::to_string(p)));
        EXPECT_EQ(o.out.profile, static_cast<uint32_t>(p));
        EXPECT_EQ(o.out.level, 120u);
        EXPECT_EQ(o.out.width, 3840u);
        EXPECT_EQ(o.out.sar, 0u);
    }
}

TEST(CapabilityCheckVc1, InterlaceIsRefusedAndReported) {
    // Both media types use the same context type and must give the same log text, which says VC1
    // for WMV3 too.
    for (int mt : {SVCP_MT_VC1, SVCP_MT_WMV3}) {
        Outcome o = copy_and_refuse<_SVD_WMV_CTX>(mt, [](_SVD_WMV_CTX& x) {
            x.width = 720;
            x.height = 576;
            x.profile = 12;
            x.interlace = 1;
            x.sar = 0x00100000 | 11;
        });
        EXPECT_EQ(o.result, SVCP_SPEC_REFUSED);
        EXPECT_EQ(o.log, info("VC1: interlace is not supported in this chipset"));
        EXPECT_EQ(o.out.interlaced, 1u);
        EXPECT_EQ(o.out.profile, 12u);
        EXPECT_EQ(o.out.level, 0u);
        EXPECT_EQ(o.out.sar, 0x0010000Bu);
    }
}

// The profile and level fields are reused here: VP8 reports its version as the profile, and VP9
// reports its bit-depth code as the level.
TEST(CapabilityCheckVpx, NeverRefusedAndCarryNoAspectRatio) {
    Outcome vp8 = copy_and_refuse<_SVD_VP8_CTX>(SVCP_MT_VP8, [](_SVD_VP8_CTX& x) {
        x.width = 640;
        x.height = 480;
        x.version = 3;
    });
    EXPECT_EQ(vp8.result, SVCP_OK);
    EXPECT_EQ(vp8.out.profile, 3u);
    EXPECT_EQ(vp8.out.level, 0u);
    EXPECT_EQ(vp8.out.sar, 0u);

    Outcome vp9 = copy_and_refuse<_SVD_VP9_CTX>(SVCP_MT_VP9, [](_SVD_VP9_CTX& x) {
        x.width = 1920;
        x.height = 1080;
        x.profile = 2;
        x.bit_depth = 2;
        x.color_space = 1;
    });
    EXPECT_EQ(vp9.result, SVCP_OK);
    EXPECT_EQ(vp9.out.profile, 2u);
    EXPECT_EQ(vp9.out.level, 2u);  // the bit-depth code
    EXPECT_EQ(vp9.out.width, 1920u);
    EXPECT_TRUE(vp9.log.empty());
}

TEST(CapabilityCheck, MediaTypeOutsideTheVideoSetTouchesNothing) {
    for (int mt : {0, 103, 108, 306}) {
        android::SVidConfigParserOut out;
        // The pattern also fills out.ctx, which is then no usable pointer, so the media type must
        // be judged before the context is followed.
        std::memset(&out, 0x77, sizeof out);
        android::SVidConfigParserOut before = out;
        svcp_test::clear_log();
        EXPECT_EQ(android::spec_vid_check_spec(mt, &out), SVCP_MEDIA_TYPE_UNSUPPORTED);
        EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);
        EXPECT_TRUE(svcp_test::logged_lines().empty());
    }
}

// Unlike spec_vid_check_spec, which refuses an unsupported type silently, this check logs a
// warning at priority 5. It also refuses 103 and 306, which spec_vid_check_mediatype_b serves.
TEST(VideoMediaTypeTest, WarnsForEverythingOutsideTheVideoSet) {
    for (int mt : {102, 104, 107, 118, 119, 120, 121}) {
        svcp_test::clear_log();
        EXPECT_EQ(android::spec_vid_check_mediatype_a(mt), SVCP_OK);
        EXPECT_TRUE(svcp_test::logged_lines().empty());
    }
    for (int mt : {0, 103, 306}) {
        svcp_test::clear_log();
        EXPECT_EQ(android::spec_vid_check_mediatype_a(mt), SVCP_MEDIA_TYPE_UNSUPPORTED);
        EXPECT_EQ(svcp_test::logged_lines(),
                  (std::vector<LogLine>{{5, "MM_SPEC_CHK", "not supported media type a(" + std::to_string(mt) + ")"}}));
    }
}

}  // namespace
