// SPDX-License-Identifier: Apache-2.0
// VC-1 / WMV9 sequence header check (through the entry point: tests/end_to_end).
#include <gtest/gtest.h>

#include <cstring>

#include "checker_harness.h"
#include "heap_buffer.h"
#include "log_capture.h"
#include "svcp.h"
#include "vc1_headers.h"

using svcp_test::HeapBuffer;
using svcp_test::Vc1AdvancedHeader;

namespace {

using Checked = svcp_test::Checked<_SVD_WMV_CTX>;

// Feeds the checker generated headers in two layouts, advanced profile behind a start code and the
// RCV sequence layer, then compares the result code and the context fields. Advanced cases start
// from the builder's 1920x1080 progressive defaults and change the syntax values under test.
// Length limits are probed by resizing the finished bytes, so the field contents stay the same
// while the end moves.
Checked check(const std::vector<uint8_t>& bytes) { return svcp_test::run_checker(svd_wmv9_check, bytes); }

TEST(Vc1Advanced, CodedSizeWithoutDisplayExtension) {
    // The defaults code 959 and 539, which must come back as (959 + 1) * 2 = 1920 and (539 + 1) *
    // 2 = 1080.
    Checked c = check(Vc1AdvancedHeader{}.bytes());
    ASSERT_EQ(c.result, SVCP_OK);
    EXPECT_EQ(c.ctx.width, 1920u);
    EXPECT_EQ(c.ctx.height, 1080u);
    // The builder writes PROFILE 3, and the context holds it as 3 << 2 = 12.
    EXPECT_EQ(c.ctx.profile, 12u);
    EXPECT_EQ(c.ctx.interlace, 0u);
    EXPECT_EQ(c.ctx.sar, 0u);
}

TEST(Vc1Advanced, KnownHeaderBytesGive1080p) {
    // Literal bytes keep this case independent of the builder, so a mistake in the builder's field
    // order cannot hide here. At 15 bytes it is also shorter than the builder's 16-byte minimum.
    std::vector<uint8_t> b = {0x00, 0x00, 0x01, 0x0F, 0xDB, 0xFE, 0x3B, 0xF2, 0x1B, 0x88, 0, 0, 0, 0, 0};
    Checked c = check(b);
    ASSERT_EQ(c.result, SVCP_OK);
    EXPECT_EQ(c.ctx.width, 1920u);
    EXPECT_EQ(c.ctx.height, 1080u);
}

TEST(Vc1Advanced, FoundBehindOneLeadingByteButNotTwo) {
    Vc1AdvancedHeader h;
    h.leading_bytes = 1;
    Checked one = check(h.bytes());
    EXPECT_EQ(one.result, SVCP_OK);
    EXPECT_EQ(one.ctx.width, 1920u);

    h.leading_bytes = 2;
    h.pad_to = 20;  // long enough for the simple/main layout, whose reserved bit is 0 here
    EXPECT_EQ(check(h.bytes()).result, SVCP_WMV_ERROR);
}

TEST(Vc1Advanced, DisplayExtensionCodesSizeMinusOne) {
    Vc1AdvancedHeader h;
    h.display_ext = true;
    // Display sizes are not halved as coded sizes are: 1919 + 1 = 1920. The coded width of 100 set
    // below would give (100 + 1) * 2 = 202 if it were used by mistake.
    h.disp_horiz_size = 1919;
    h.disp_vert_size = 1079;
    h.max_coded_width = 100;  // the coded size is not reported behind a display extension
    Checked c = check(h.bytes());
    ASSERT_EQ(c.result, SVCP_OK);
    EXPECT_EQ(c.ctx.width, 1920u);
    EXPECT_EQ(c.ctx.height, 1080u);
}

TEST(Vc1Advanced, AspectRatioCodeGivesTheListRatioOrTheCodedSizes) {
    // sar packs the horizontal part into the upper 16 bits and the vertical part into the lower
    // 16, so 10:11 is 0x000A000B. A size of 0 keeps the length the builder chose.
    struct Case {
        bool flag;
        uint32_t aspect_ratio, horiz, vert;
        size_t size;
        uint32_t sar;
    } cases[] = {
        {true, 3, 0, 0, 0, 0x000A000B},   // 10:11 from the list
        {true, 13, 0, 0, 0, 0x00A00063},  // 160:99
        {true, 14, 0, 0, 0, 0},           // reserved
        {true, 0, 0, 0, 0, 0},
        {false, 0, 0, 0, 0, 0},
        {true, 15, 3, 2, 17, 0x00040003},    // explicit sizes code size - 1
        {true, 15, 255, 0, 16, 0x01000001},  // complete 16-byte header at byte 0
        {true, 15, 3, 2, 15, 0},             // sizes cut off
    };
    for (const Case& k : cases) {
        Vc1AdvancedHeader h;
        h.display_ext = true;
        h.disp_horiz_size = 719;
        h.disp_vert_size = 479;
        h.aspect_ratio_flag = k.flag;
        h.aspect_ratio = k.aspect_ratio;
        h.aspect_horiz_size = k.horiz;
        h.aspect_vert_size = k.vert;
        std::vector<uint8_t> b = h.bytes();
        // With a display extension and ASPECT_RATIO 15, the vertical aspect size ends at bit 128,
        // exactly 16 bytes in. Cutting to 15 bytes removes it, and the check still succeeds but
        // reports sar 0.
        if (k.size) b.resize(k.size);
        Checked c = check(b);
        ASSERT_EQ(c.result, SVCP_OK) << k.aspect_ratio;
        EXPECT_EQ(c.ctx.sar, k.sar) << "ASPECT_RATIO " << k.aspect_ratio << ", " << b.size() << " bytes";
    }
}

TEST(Vc1Advanced, ExplicitAspectBehindLeadingByteNeedsSeventeenBytes) {
    Vc1AdvancedHeader h;
    h.leading_bytes = 1;
    h.display_ext = h.aspect_ratio_flag = true;
    h.aspect_ratio = 15;
    h.aspect_horiz_size = 3;
    h.aspect_vert_size = 2;
    // The leading byte moves the end of the aspect sizes from byte 16 to byte 17, so 17 bytes are
    // just enough and 16 lose the vertical size.
    std::vector<uint8_t> b = h.bytes();
    b.resize(17);
    EXPECT_EQ(check(b).ctx.sar, 0x00040003u);
    b.resize(16);
    EXPECT_EQ(check(b).ctx.sar, 0u);
}

TEST(Vc1Advanced, InterlaceIsReportedNotRefused) {
    Vc1AdvancedHeader h;
    h.interlace = true;
    Checked c = check(h.bytes());
    EXPECT_EQ(c.result, SVCP_OK);
    EXPECT_EQ(c.ctx.interlace, 1u);
}

TEST(Vc1SimpleMain, RcvSequenceLayerGivesProfileAndSize) {
    // The upper four bits of byte8 select the profile: 0x46 gives 4, 0x06 gives 0, and 0x50 gives
    // 5, which is refused. The lowest bit of byte11 must be 1. Height and width fill bytes 12 to
    // 19, so 20 bytes is the shortest accepted layer and 19 cuts the width.
    struct Case {
        uint8_t byte8, byte11;
        size_t size;
        int result;
        uint32_t profile;
    } cases[] = {
        {0x46, 0x01, 36, SVCP_OK, 4},                                              // main
        {0x06, 0x81, 20, SVCP_OK, 0},                                              // simple
        {0x4F, 0xFF, 20, SVCP_OK, 4},        {0x50, 0x01, 36, SVCP_WMV_ERROR, 0},  // PROFILE above main
        {0x46, 0x00, 36, SVCP_WMV_ERROR, 0},                                       // reserved bit 0
        {0x46, 0x01, 19, SVCP_NO_HEADER, 0}, {0x46, 0x01, 14, SVCP_NO_HEADER, 0},
    };
    for (const Case& k : cases) {
        Checked c = check(svcp_test::rcv_sequence_layer(k.byte8, k.byte11, 480, 640, k.size));
        EXPECT_EQ(c.result, k.result) << int(k.byte8) << " " << k.size;
        if (k.result == SVCP_OK) {
            EXPECT_EQ(c.ctx.profile, k.profile);
            EXPECT_EQ(c.ctx.width, 640u);
            EXPECT_EQ(c.ctx.height, 480u);
        } else {
            // Only bytes 12..31 are cleared when nothing is read.
            EXPECT_EQ(c.ctx.width, 0xABABABABu);
            EXPECT_EQ(c.ctx.profile, 0xABABABABu);
            EXPECT_EQ(c.ctx.interlace, 0u);
            EXPECT_EQ(c.ctx.sar, 0u);
        }
    }
}

TEST(Vc1SimpleMain, EveryTruncationGivesADocumentedResult) {
    std::vector<uint8_t> full = svcp_test::rcv_sequence_layer(0x46, 0x01, 288, 352);
    Vc1AdvancedHeader h;
    h.display_ext = h.aspect_ratio_flag = true;
    h.aspect_ratio = 15;
    // Starts at one byte and includes the full length. The advanced header takes the longest
    // optional path, so cuts also fall inside its display and aspect fields.
    for (const std::vector<uint8_t>& bytes : {full, h.bytes()})
        for (size_t n = 1; n <= bytes.size(); ++n) {
            int r = check(std::vector<uint8_t>(bytes.begin(), bytes.begin() + n)).result;
            // These are the codes in kWmv9CheckResults; the two lists have to stay in step.
            EXPECT_TRUE(r == SVCP_OK || r == SVCP_NO_HEADER || r == SVCP_WMV_ERROR) << n;
        }
}

}  // namespace
