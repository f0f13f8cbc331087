// SPDX-License-Identifier: Apache-2.0
// VP8 key frame header check, alone and through the video entry point.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "checker_harness.h"
#include "heap_buffer.h"
#include "log_capture.h"
#include "svcp.h"

using svcp_test::HeapBuffer;
using svcp_test::read_fixture;

namespace {

// The first ten bytes of a frame (RFC 6386, 9.1), built from its fields.
struct Vp8KeyFrame {
    uint32_t key_frame = 0;  // 0 is an intra frame
    uint32_t version = 0;
    uint32_t show_frame = 1;
    uint32_t first_part_size = 0x123;
    uint8_t start_code[3] = {0x9D, 0x01, 0x2A};
    uint32_t width = 640;
    uint32_t horizontal_scale = 0;
    uint32_t height = 480;
    uint32_t vertical_scale = 0;

    std::vector<uint8_t> bytes() const {
        uint32_t tag = key_frame | (version << 1) | (show_frame << 4) | (first_part_size << 5);
        uint32_t h = width | (horizontal_scale << 14);
        uint32_t v = height | (vertical_scale << 14);
        return {uint8_t(tag),  uint8_t(tag >> 8), uint8_t(tag >> 16), start_code[0], start_code[1],
                start_code[2], uint8_t(h),        uint8_t(h >> 8),    uint8_t(v),    uint8_t(v >> 8)};
    }
};

using Checked = svcp_test::Checked<_SVD_VP8_CTX>;

Checked check(const std::vector<uint8_t>& bytes) { return svcp_test::run_checker(svd_vp8_check, bytes); }

bool all_zero(const _SVD_VP8_CTX& ctx) {
    static const _SVD_VP8_CTX zero{};
    return std::memcmp(&ctx, &zero, sizeof ctx) == 0;
}

TEST(Vp8KeyFrame, ExactlyTenBytesGiveSizeAndVersion) {
    Vp8KeyFrame f;
    f.version = 2;
    Checked c = check(f.bytes());
    ASSERT_EQ(c.result, SVCP_OK);
    EXPECT_EQ(c.ctx.width, 640u);
    EXPECT_EQ(c.ctx.height, 480u);
    EXPECT_EQ(c.ctx.version, 2u);
    EXPECT_EQ(c.ctx.frame_type, 0u);
    EXPECT_EQ(c.ctx.reserved[0] | c.ctx.reserved[1] | c.ctx.reserved[2], 0);
}

TEST(Vp8KeyFrame, ScaleBitsNeverReachTheContext) {
    // 80 C2 E0 C1: 640 and 480, both scale fields 3.
    Checked c = check({0x10, 0x02, 0x00, 0x9D, 0x01, 0x2A, 0x80, 0xC2, 0xE0, 0xC1});
    ASSERT_EQ(c.result, SVCP_OK);
    EXPECT_EQ(c.ctx.width, 640u);
    EXPECT_EQ(c.ctx.height, 480u);
}

TEST(Vp8KeyFrame, KeyFrameTagAndSizesAreStoredAnythingElseIsNoHeader) {
    struct Case {
        const char* what;
        Vp8KeyFrame frame;
        int result;
        uint32_t width, height, version;
    };
    auto with = [](auto change) {
        Vp8KeyFrame f;
        change(f);
        return f;
    };
    const Case cases[] = {
        {"version 5 is stored as coded", with([](Vp8KeyFrame& f) { f.version = 5; }), SVCP_OK, 640, 480, 5},
        {"version 7", with([](Vp8KeyFrame& f) { f.version = 7; }), SVCP_OK, 640, 480, 7},
        {"show_frame 0", with([](Vp8KeyFrame& f) { f.show_frame = 0; }), SVCP_OK, 640, 480, 0},
        {"largest first partition", with([](Vp8KeyFrame& f) { f.first_part_size = 0x7FFFF; }), SVCP_OK, 640, 480, 0},
        {"largest 14-bit sizes", with([](Vp8KeyFrame& f) { f.width = f.height = 16383; }), SVCP_OK, 16383, 16383, 0},
        {"width 0 alone is accepted", with([](Vp8KeyFrame& f) { f.width = 0; }), SVCP_OK, 0, 480, 0},
        {"height 0 alone is accepted", with([](Vp8KeyFrame& f) { f.height = 0; }), SVCP_OK, 640, 0, 0},
        {"width and height 0", with([](Vp8KeyFrame& f) { f.width = f.height = 0; }), SVCP_NO_HEADER, 0, 0, 0},
        {"both 0 under scale bits", with([](Vp8KeyFrame& f) {
             f.width = f.height = 0;
             f.horizontal_scale = f.vertical_scale = 3;
         }),
         SVCP_NO_HEADER, 0, 0, 0},
        {"inter frame", with([](Vp8KeyFrame& f) { f.key_frame = 1; }), SVCP_NO_HEADER, 0, 0, 0},
        {"start code byte 0", with([](Vp8KeyFrame& f) { f.start_code[0] = 0x9C; }), SVCP_NO_HEADER, 0, 0, 0},
        {"start code byte 1", with([](Vp8KeyFrame& f) { f.start_code[1] = 0x00; }), SVCP_NO_HEADER, 0, 0, 0},
        {"start code byte 2", with([](Vp8KeyFrame& f) { f.start_code[2] = 0x2B; }), SVCP_NO_HEADER, 0, 0, 0},
    };
    for (const Case& k : cases) {
        Checked c = check(k.frame.bytes());
        EXPECT_EQ(c.result, k.result) << k.what;
        EXPECT_EQ(c.ctx.width, k.width) << k.what;
        EXPECT_EQ(c.ctx.height, k.height) << k.what;
        EXPECT_EQ(c.ctx.version, k.version) << k.what;
        if (k.result != SVCP_OK) {
            EXPECT_TRUE(all_zero(c.ctx)) << k.what << ": context cleared";
        }
    }
}

TEST(Vp8KeyFrame, FewerThanTenBytesHoldNoHeader) {
    std::vector<uint8_t> frame = Vp8KeyFrame{}.bytes();
    for (size_t n = 1; n < frame.size(); ++n) {
        HeapBuffer buf(frame, n);
        _SVD_VP8_CTX ctx;
        std::memset(&ctx, 0xAB, sizeof ctx);
        EXPECT_EQ(svd_vp8_check(buf.data(), buf.size(), &ctx), SVCP_NO_HEADER) << n << " bytes";
        EXPECT_TRUE(all_zero(ctx)) << n << " bytes";
    }
}

TEST(Vp8KeyFrame, SizeWithBit31SetCountsAsTooShort) {
    HeapBuffer buf(Vp8KeyFrame{}.bytes());
    _SVD_VP8_CTX ctx;
    EXPECT_EQ(svd_vp8_check(buf.data(), 0x80000000u, &ctx), SVCP_NO_HEADER);
    EXPECT_TRUE(all_zero(ctx));
}

TEST(Vp8KeyFrame, MissingInputLeavesTheContextUntouched) {
    HeapBuffer buf(Vp8KeyFrame{}.bytes());
    _SVD_VP8_CTX ctx;
    std::memset(&ctx, 0xAB, sizeof ctx);
    EXPECT_EQ(svd_vp8_check(nullptr, buf.size(), &ctx), SVCP_VP8_NO_INPUT);
    EXPECT_EQ(svd_vp8_check(buf.data(), 0, &ctx), SVCP_VP8_NO_INPUT);
    EXPECT_EQ(svd_vp8_check(buf.data(), buf.size(), nullptr), SVCP_VP8_NO_INPUT);
    EXPECT_EQ(ctx.width, 0xABABABABu);
    EXPECT_EQ(ctx.frame_type, 0xABu);
}

struct EncoderFrame {
    const char* file;
    uint32_t width, height;
};
const EncoderFrame kEncoderFrames[] = {
    {"vp8/keyframe_640x480.bin", 640, 480},
    {"vp8/keyframe_176x144.bin", 176, 144},
    {"vp8/keyframe_1920x1080.bin", 1920, 1080},
    {"vp8/keyframe_1x1.bin", 1, 1},
};

TEST(Vp8KeyFrame, EncoderKeyFramesGiveTheirFrameSize) {
    for (const EncoderFrame& e : kEncoderFrames) {
        std::vector<uint8_t> bytes = read_fixture(e.file);
        Checked whole = check(bytes);
        EXPECT_EQ(whole.result, SVCP_OK) << e.file;
        EXPECT_EQ(whole.ctx.width, e.width) << e.file;
        EXPECT_EQ(whole.ctx.height, e.height) << e.file;
        EXPECT_EQ(whole.ctx.version, 0u) << e.file;

        bytes.resize(10);  // the header alone reads the same
        Checked head = check(bytes);
        EXPECT_EQ(head.result, SVCP_OK) << e.file;
        EXPECT_EQ(std::memcmp(&head.ctx, &whole.ctx, sizeof head.ctx), 0) << e.file;
    }
}

// Through the video entry point.

using svcp_test::fourcc;
using svcp_test::Parsed;

Parsed parse(uint32_t code, const std::vector<uint8_t>& bytes) { return svcp_test::parse_video(code, bytes); }

TEST(Vp8EndToEnd, KeyFrame640x480IsPlayable) {
    for (uint32_t code : {fourcc("VP80"), fourcc("vp08")}) {
        svcp_test::clear_log();
        Parsed p = parse(code, read_fixture("vp8/keyframe_640x480.bin"));
        EXPECT_EQ(p.result, SVCP_OK);
        EXPECT_EQ(p.out.width, 640u);
        EXPECT_EQ(p.out.height, 480u);
        EXPECT_EQ(p.out.profile, 0u);  // the frame tag's version
        EXPECT_EQ(p.out.level, 0u);
        EXPECT_EQ(p.out.sar, 0u);
        EXPECT_EQ(p.out.interlaced, 0u);
        EXPECT_EQ(p.out.ctx, nullptr);
        EXPECT_TRUE(svcp_test::logged_lines().empty());
    }
}

TEST(Vp8EndToEnd, VersionReachesProfile) {
    Vp8KeyFrame f;
    f.version = 3;
    f.width = 176;
    f.height = 144;
    Parsed p = parse(fourcc("VP80"), f.bytes());
    EXPECT_EQ(p.result, SVCP_OK);
    EXPECT_EQ(p.out.width, 176u);
    EXPECT_EQ(p.out.height, 144u);
    EXPECT_EQ(p.out.profile, 3u);
}

TEST(Vp8EndToEnd, UnusableHeaderPassesThroughAsNoHeader) {
    Vp8KeyFrame inter;
    inter.key_frame = 1;
    std::vector<uint8_t> nine = Vp8KeyFrame{}.bytes();
    nine.pop_back();
    for (const auto& bytes : {inter.bytes(), nine}) {
        svcp_test::clear_log();
        Parsed p = parse(fourcc("VP80") | 0x80000000u, bytes);
        EXPECT_EQ(p.result, SVCP_NO_HEADER);
        EXPECT_EQ(p.out.width | p.out.height | p.out.profile | p.out.level, 0u);
        EXPECT_EQ(p.out.fourcc_flag, 0x80000000u);
        EXPECT_EQ(p.out.ctx, nullptr);
        EXPECT_TRUE(svcp_test::logged_lines().empty());
    }
}

}  // namespace
