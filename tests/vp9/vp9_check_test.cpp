// SPDX-License-Identifier: Apache-2.0
// VP9 uncompressed header check of a key frame (through the entry point:
// tests/end_to_end).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bit_writer.h"
#include "checker_harness.h"
#include "heap_buffer.h"
#include "log_capture.h"
#include "svcp.h"
#include "vp9_syntax.h"

using svcp_test::BitWriter;
using svcp_test::HeapBuffer;
using svcp_test::kCsRgb;
using svcp_test::read_fixture;
using svcp_test::Vp9Header;

namespace {

using Checked = svcp_test::Checked<_SVD_VP9_CTX>;

// A value of n below the size of the input cuts it to its first n bytes; the default passes it
// whole.
Checked check(const std::vector<uint8_t>& bytes, size_t n = SIZE_MAX) {
    return svcp_test::run_checker(svd_vp9_check, bytes, n);
}

// Applies the change to a fresh default header and returns it by value, so a table row can build
// its header in place and no row affects another.
template <class Change>
Vp9Header with(Change change) {
    Vp9Header h;
    change(h);
    return h;
}

TEST(Vp9Header, Profile0KeyFrame1080p) {
    std::vector<uint8_t> bytes = Vp9Header{}.bytes();
    // Checks the builder before the checker: marker 10, profile 00, then 0, 0, 1, 0 for
    // show_existing_frame, frame_type, show_frame and error_resilient_mode give 1000 0010.
    ASSERT_EQ(bytes[0], 0x82);
    Checked c = check(bytes);
    ASSERT_EQ(c.result, SVCP_OK);
    EXPECT_EQ(c.ctx.width, 1920u);
    EXPECT_EQ(c.ctx.height, 1080u);
    EXPECT_EQ(c.ctx.profile, 0u);
    EXPECT_EQ(c.ctx.frame_type, 0u);
    // The depth is reported as a code, not a number of bits: 0 for 8 bits, 1 for 10 and 2 for 12.
    EXPECT_EQ(c.ctx.bit_depth, 0u);
    EXPECT_EQ(c.ctx.color_space, 1u);
}

// Each row's frame size lands right only if the checker read exactly the
// colour configuration bits that the profile and colour space code.
TEST(Vp9Header, ColorConfigReadsTheBitsEachProfileCodes) {
    struct Case {
        const char* what;
        Vp9Header header;
        // first_byte is compared with the builder's output, and the other three with what the
        // checker reports.
        uint8_t first_byte, profile, bit_depth, color_space;
    };
    const Case cases[] = {
        {"profile 1: three subsampling bits", with([](Vp9Header& h) {
             h.profile = 1;
             // Set bits make a miscount visible: a checker that skipped these three bits would
             // start the width at 110 and read 0xC0EF, giving 49392 instead of 1920.
             h.subsampling_x = h.subsampling_y = 1;  // not tested
         }),
         0xA2, 1, 0, 1},
        {"profile 1 CS_RGB: one reserved bit", with([](Vp9Header& h) {
             h.profile = 1;
             h.color_space = kCsRgb;
         }),
         0xA2, 1, 0, 7},
        {"profile 2, 10 bits", with([](Vp9Header& h) { h.profile = 2; }), 0x92, 2, 1, 1},
        {"profile 2, 12 bits", with([](Vp9Header& h) {
             h.profile = 2;
             h.ten_or_twelve_bit = 1;
         }),
         0x92, 2, 2, 1},
        {"profile 0, colour space 6", with([](Vp9Header& h) { h.color_space = 6; }), 0x82, 0, 0, 6},
        {"profile 0, full range", with([](Vp9Header& h) { h.color_range = 1; }), 0x82, 0, 0, 1},
        {"show_frame 0, error_resilient_mode 1", with([](Vp9Header& h) {
             // A frame that is not shown is still accepted. The last two bits swap from 10 to 01,
             // so the first byte is 0x81.
             h.show_frame = 0;
             h.error_resilient_mode = 1;
         }),
         0x81, 0, 0, 1},
    };
    for (const Case& k : cases) {
        std::vector<uint8_t> bytes = k.header.bytes();
        EXPECT_EQ(bytes[0], k.first_byte) << k.what;
        Checked c = check(bytes);
        EXPECT_EQ(c.result, SVCP_OK) << k.what;
        EXPECT_EQ(c.ctx.width, 1920u) << k.what;
        EXPECT_EQ(c.ctx.height, 1080u) << k.what;
        EXPECT_EQ(c.ctx.profile, k.profile) << k.what;
        EXPECT_EQ(c.ctx.bit_depth, k.bit_depth) << k.what;
        EXPECT_EQ(c.ctx.color_space, k.color_space) << k.what;
    }
}

TEST(Vp9Header, FrameSizeIsTheCodedValuePlusOne) {
    struct Case {
        // 65535 must come back as 65536, which no longer fits in 16 bits. 0xAAAA and 0x5555 give
        // 43691 and 21846; their alternating bits expose a read that is one bit off, and their
        // difference a swap of width and height.
        uint32_t width_minus_1, height_minus_1;
    } cases[] = {{0, 0}, {65535, 65535}, {0xAAAA, 0x5555}};
    for (const Case& k : cases) {
        Checked c = check(with([&](Vp9Header& h) {
                              h.frame_width_minus_1 = k.width_minus_1;
                              h.frame_height_minus_1 = k.height_minus_1;
                          }).bytes());
        EXPECT_EQ(c.result, SVCP_OK);
        EXPECT_EQ(c.ctx.width, k.width_minus_1 + 1);
        EXPECT_EQ(c.ctx.height, k.height_minus_1 + 1);
    }
}

TEST(Vp9Header, RefusesWhatIsNotAPlayableKeyFrame) {
    struct Case {
        const char* what;
        Vp9Header header;
    };
    // Each row departs from an accepted header only in what it names, so the refusal can be put
    // down to that. The sync code rows change just the lowest bit of one byte.
    const Case cases[] = {
        {"frame_marker 0", with([](Vp9Header& h) { h.frame_marker = 0; })},
        {"frame_marker 1", with([](Vp9Header& h) { h.frame_marker = 1; })},
        {"frame_marker 3", with([](Vp9Header& h) { h.frame_marker = 3; })},
        {"profile 3", with([](Vp9Header& h) { h.profile = 3; })},
        {"show_existing_frame", with([](Vp9Header& h) { h.show_existing_frame = 1; })},
        {"inter frame", with([](Vp9Header& h) { h.frame_type = 1; })},
        {"frame_sync_code byte 0", with([](Vp9Header& h) { h.frame_sync_code[0] = 0x48; })},
        {"frame_sync_code byte 1", with([](Vp9Header& h) { h.frame_sync_code[1] = 0x82; })},
        {"frame_sync_code byte 2", with([](Vp9Header& h) { h.frame_sync_code[2] = 0x43; })},
        {"CS_RGB in profile 0", with([](Vp9Header& h) { h.color_space = kCsRgb; })},
        {"CS_RGB in profile 2", with([](Vp9Header& h) {
             h.profile = 2;
             h.color_space = kCsRgb;
         })},
    };
    for (const Case& k : cases) EXPECT_EQ(check(k.header.bytes()).result, SVCP_VP9_UNUSABLE) << k.what;
    // Profile 3 again, but with the sync code on a byte boundary, as it would lie if the reserved
    // bit were not coded. This layout must be refused too.
    EXPECT_EQ(check({0xB2, 0x49, 0x83, 0x42, 0x00, 0x00, 0x00, 0x00, 0x00}).result, SVCP_VP9_UNUSABLE);
}

TEST(Vp9Header, ShortOrMissingInputIsRefused) {
    // Three bytes pass the length test, so this fails later and with a different code than the two
    // shorter inputs.
    EXPECT_EQ(check({0x82, 0x49, 0x83}).result, SVCP_VP9_UNUSABLE);  // third sync byte absent
    EXPECT_EQ(check({0x82, 0x49}).result, SVCP_VP9_TOO_SHORT);
    EXPECT_EQ(check({0x82}).result, SVCP_VP9_TOO_SHORT);

    HeapBuffer buf(Vp9Header{}.bytes());
    _SVD_VP9_CTX ctx;
    // The pattern shows whether a refused call wrote to the context: width must still hold four
    // 0xAB bytes after the null and zero-size calls.
    std::memset(&ctx, 0xAB, sizeof ctx);
    EXPECT_EQ(svd_vp9_check(nullptr, buf.size(), &ctx), SVCP_SIZE_MISMATCH);
    EXPECT_EQ(svd_vp9_check(buf.data(), 0, &ctx), SVCP_SIZE_MISMATCH);
    EXPECT_EQ(svd_vp9_check(buf.data(), buf.size(), nullptr), SVCP_SIZE_MISMATCH);
    EXPECT_EQ(ctx.width, 0xABABABABu);                                            // untouched
    // Read as a signed number this size is negative, hence below the three-byte minimum, but it is
    // not zero, so the result differs from that of an empty input.
    EXPECT_EQ(svd_vp9_check(buf.data(), 0x80000000u, &ctx), SVCP_VP9_TOO_SHORT);  // size is signed
}

struct EncoderFrame {
    const char* file;
    int result;
    uint32_t width, height;
    uint8_t profile, bit_depth, color_space;
};
// libvpx codes colour space 0 (CS_UNKNOWN) unless told otherwise, 7 for RGB.
const EncoderFrame kEncoderFrames[] = {
    {"vp9/profile0_8bit_1920x1080.bin", SVCP_OK, 1920, 1080, 0, 0, 0},
    {"vp9/profile0_8bit_352x288.bin", SVCP_OK, 352, 288, 0, 0, 0},
    {"vp9/profile1_8bit_444_640x360.bin", SVCP_OK, 640, 360, 1, 0, 0},
    {"vp9/profile1_8bit_rgb_320x240.bin", SVCP_OK, 320, 240, 1, 0, 7},
    {"vp9/profile2_10bit_1280x720.bin", SVCP_OK, 1280, 720, 2, 1, 0},
    {"vp9/profile2_12bit_1920x1080.bin", SVCP_OK, 1920, 1080, 2, 2, 0},
    {"vp9/profile3_10bit_444_640x480.bin", SVCP_VP9_UNUSABLE, 0, 0, 3, 0, 0},
};

TEST(Vp9Header, EncoderKeyFramesGiveProfileBitDepthAndSize) {
    for (const EncoderFrame& e : kEncoderFrames) {
        Checked c = check(read_fixture(e.file));
        EXPECT_EQ(c.result, e.result) << e.file;
        // The profile is compared before the refused row is skipped: the checker must report
        // profile 3 even though it turns the frame down. The zeros in the rest of that row are not
        // compared.
        EXPECT_EQ(c.ctx.profile, e.profile) << e.file;
        if (e.result != SVCP_OK) continue;
        EXPECT_EQ(c.ctx.width, e.width) << e.file;
        EXPECT_EQ(c.ctx.height, e.height) << e.file;
        EXPECT_EQ(c.ctx.frame_type, 0u) << e.file;
        EXPECT_EQ(c.ctx.bit_depth, e.bit_depth) << e.file;
        EXPECT_EQ(c.ctx.color_space, e.color_space) << e.file;
    }
}

// Every profile's header ends inside byte 9 here (frame_size() ends at bit
// 68 to 71), so a cut at 9 bytes or more reads in full and any shorter cut
// is refused, never reported as a frame of size 0.
TEST(Vp9Header, EveryCutBeforeFrameSizeEndsIsRefused) {
    // Eight bytes hold 64 bits, short of the earliest end at bit 68; nine hold 72, enough for the
    // latest at bit 71.
    constexpr size_t kHeaderBytes = 9;
    for (const EncoderFrame& e : kEncoderFrames) {
        std::vector<uint8_t> bytes = read_fixture(e.file);
        Checked whole = check(bytes);
        // The upper bound is included, so the last round passes the input uncut.
        for (size_t n = 0; n <= bytes.size(); ++n) {
            Checked c = check(bytes, n);
            // The order of the tests matters: an empty input also satisfies n < 3 but has its own
            // code. The profile 3 fixture never reaches SVCP_OK, however many bytes are kept.
            int expected = n == 0                                    ? SVCP_SIZE_MISMATCH
                           : n < 3                                   ? SVCP_VP9_TOO_SHORT
                           : n < kHeaderBytes || e.result != SVCP_OK ? SVCP_VP9_UNUSABLE
                                                                     : SVCP_OK;
            EXPECT_EQ(c.result, expected) << e.file << " cut at " << n;
            if (expected == SVCP_OK) {
                // Compares the whole record, including bytes the checker may not write, so both
                // contexts must start out with the same contents. Bytes after the header must not
                // change the result.
                EXPECT_EQ(std::memcmp(&c.ctx, &whole.ctx, sizeof c.ctx), 0) << e.file << " cut at " << n;
            }
        }
    }
}

TEST(Vp9Header, CutBetweenWidthAndHeightIsRefused) {
    std::vector<uint8_t> bytes = Vp9Header{}.bytes();      // frame_size() ends at bit 68
    // Seven bytes are 56 bits: the full width and only four bits of the height.
    EXPECT_EQ(check(bytes, 7).result, SVCP_VP9_UNUSABLE);  // width complete at bit 52, height not
    EXPECT_EQ(check(bytes, 9).result, SVCP_OK);
}

}  // namespace
