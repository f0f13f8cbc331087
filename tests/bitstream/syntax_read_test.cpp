// SPDX-License-Identifier: Apache-2.0
// The element reads of the parses: the value cut to its field, the range
// tested on what was stored, and the two rules for a read past the end.
#include <gtest/gtest.h>

#include "bit_writer.h"
#include "bitstream/syntax_read.h"
#include "heap_buffer.h"

using svcp_test::BitWriter;
using svcp_test::HeapBuffer;

namespace {

struct Reader {
    explicit Reader(const std::vector<uint8_t>& bytes) : buf(bytes) {
        scmn_bsr_init(&bsr, buf.data(), buf.size(), nullptr);
    }
    HeapBuffer buf;
    _SCMN_BSR bsr;
};

TEST(ElementRead, RangeIsTestedOnTheValueCutToItsField) {
    // ue(v) 257 in an 8-bit field holds 1 and passes 0..16; 17 does not.
    Reader r(BitWriter().ue(257).ue(17).se(-27).se(-26).trailing_bits().data());
    uint8_t stored = 0;
    EXPECT_TRUE(syntax::ue(&r.bsr, stored, 0, 16));
    EXPECT_EQ(stored, 1);
    EXPECT_FALSE(syntax::ue(&r.bsr, stored, 0, 16));
    EXPECT_EQ(stored, 17);
    int8_t qp = 0;
    EXPECT_FALSE(syntax::se(&r.bsr, qp, -26, 25));
    EXPECT_EQ(qp, -27);
    EXPECT_TRUE(syntax::se(&r.bsr, qp, -26, 25));
    EXPECT_EQ(qp, -26);
}

TEST(ElementRead, PastTheEndTheReaderGivesItsAllOnesValueCutToTheField) {
    Reader r({0xA5});
    uint8_t byte = 0, flag = 0, idc = 0;
    uint16_t wide = 0;
    syntax::u(&r.bsr, byte, 8);
    EXPECT_EQ(byte, 0xA5);
    syntax::flag(&r.bsr, flag);
    EXPECT_EQ(flag, 0xFF);
    EXPECT_FALSE(syntax::flag(&r.bsr, flag, 0, 1));
    EXPECT_FALSE(syntax::ue(&r.bsr, idc, 0, 31));
    EXPECT_EQ(idc, 0xFE);  // ue(v) is the all-ones value less one
    syntax::ue(&r.bsr, wide);
    EXPECT_EQ(wide, 0xFFFE);
}

TEST(ElementRead, PastTheEndTheZeroRuleGivesZeroAndMarksTheReader) {
    Reader r({0xC0});
    ZeroPastEndReader b = zero_past_end_reader(&r.bsr);
    uint8_t two = 0, more = 0xAA;
    syntax::u(b, two, 2);
    EXPECT_EQ(two, 3);
    EXPECT_EQ(read_bits(b, 6), 0u);
    EXPECT_FALSE(b.truncated);
    syntax::u(b, more, 4);
    EXPECT_EQ(more, 0);
    EXPECT_TRUE(b.truncated);
}

}  // namespace
