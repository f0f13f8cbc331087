// SPDX-License-Identifier: Apache-2.0
// VP8 key frame header check (through the entry point: tests/end_to_end).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "checker_harness.h"
#include "heap_buffer.h"
#include "log_capture.h"
#include "svcp.h"
#include "vp8_syntax.h"

using svcp_test::HeapBuffer;
using svcp_test::read_fixture;
using svcp_test::Vp8KeyFrame;

namespace {

using Checked = svcp_test::Checked<_SVD_VP8_CTX>;

Checked check(const std::vector<uint8_t>& bytes) { return svcp_test::run_checker(svd_vp8_check, bytes); }

// Compares the raw bytes of the whole structure, so the reserved bytes have to be zero as well as
// the named fields.
bool all_zero(const _SVD_VP8_CTX& ctx) {
    static const _SVD_VP8_CTX zero{};
    return std::memcmp(&ctx, &zero, sizeof ctx) == 0;
}

// Ten bytes is the shortest input that holds a header; FewerThanTenBytesHoldNoHeader covers the
// lengths below it.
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

// The width word is 0xC280, and 0xC280 & 0x3FFF = 0x0280 = 640. The height word is 0xC1E0, which
// leaves 0x01E0 = 480 in the same way. If the top two bits were kept, both sizes would come out
// far too large.
TEST(Vp8KeyFrame, ScaleBitsNeverReachTheContext) {
    // 80 C2 E0 C1: 640 and 480, both scale fields 3.
    Checked c = check({0x10, 0x02, 0x00, 0x9D, 0x01, 0x2A, 0x80, 0xC2, 0xE0, 0xC1});
    ASSERT_EQ(c.result, SVCP_OK);
    EXPECT_EQ(c.ctx.width, 640u);
    EXPECT_EQ(c.ctx.height, 480u);
}

// A frame is refused when it is an inter frame, when a start code byte is wrong, or when both
// sizes are 0. One zero size, an unusual version or a hidden frame is still accepted and stored as
// coded.
TEST(Vp8KeyFrame, KeyFrameTagAndSizesAreStoredAnythingElseIsNoHeader) {
    struct Case {
        const char* what;
        Vp8KeyFrame frame;
        int result;
        uint32_t width, height, version;
    };
    // Applies one change to a default frame, so each row below shows just what differs from a
    // valid 640x480 key frame.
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
             // With the scale bits set both size words are 0xC000 rather than 0, so this row is
             // refused only if the scale is masked off before the test for zero.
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
        // The fields above are compared one by one; this also covers frame_type and the reserved
        // bytes, which a refused frame must not leave set.
        if (k.result != SVCP_OK) {
            EXPECT_TRUE(all_zero(c.ctx)) << k.what << ": context cleared";
        }
    }
}

// The loop starts at 1 because size 0 is a different case: it returns SVCP_VP8_NO_INPUT and leaves
// the context alone, while a short frame clears it.
TEST(Vp8KeyFrame, FewerThanTenBytesHoldNoHeader) {
    std::vector<uint8_t> frame = Vp8KeyFrame{}.bytes();
    for (size_t n = 1; n < frame.size(); ++n) {
        HeapBuffer buf(frame, n);
        _SVD_VP8_CTX ctx;
        // The fill makes the clearing visible: the zeros checked below must have been written by
        // the call.
        std::memset(&ctx, 0xAB, sizeof ctx);
        EXPECT_EQ(svd_vp8_check(buf.data(), buf.size(), &ctx), SVCP_NO_HEADER) << n << " bytes";
        EXPECT_TRUE(all_zero(ctx)) << n << " bytes";
    }
}

// The ten bytes form a valid header, so the size alone causes the refusal. Read as a signed
// number, 0x80000000 is negative and therefore below ten.
TEST(Vp8KeyFrame, SizeWithBit31SetCountsAsTooShort) {
    HeapBuffer buf(Vp8KeyFrame{}.bytes());
    _SVD_VP8_CTX ctx;
    EXPECT_EQ(svd_vp8_check(buf.data(), 0x80000000u, &ctx), SVCP_NO_HEADER);
    EXPECT_TRUE(all_zero(ctx));
}

// Null data, size 0 and a null context share one result code. The first two calls use the same
// filled context, so the checks at the end cover both of them.
TEST(Vp8KeyFrame, MissingInputLeavesTheContextUntouched) {
    HeapBuffer buf(Vp8KeyFrame{}.bytes());
    _SVD_VP8_CTX ctx;
    std::memset(&ctx, 0xAB, sizeof ctx);
    EXPECT_EQ(svd_vp8_check(nullptr, buf.size(), &ctx), SVCP_VP8_NO_INPUT);
    EXPECT_EQ(svd_vp8_check(buf.data(), 0, &ctx), SVCP_VP8_NO_INPUT);
    EXPECT_EQ(svd_vp8_check(buf.data(), buf.size(), nullptr), SVCP_VP8_NO_INPUT);
    EXPECT_EQ(ctx.width, 0xABABABABu);
    // frame_type is a single byte, so its untouched value is 0xAB, not the four-byte pattern seen
    // in width.
    EXPECT_EQ(ctx.frame_type, 0xABu);
}

// A fixture file and the frame size its header must give.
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
        // The two contexts must match byte for byte, so nothing after the tenth byte of a frame
        // may affect the result.
        EXPECT_EQ(std::memcmp(&head.ctx, &whole.ctx, sizeof head.ctx), 0) << e.file;
    }
}

}  // namespace
