// SPDX-License-Identifier: Apache-2.0
// The element reads of the parses: the value cut to its field, the range
// tested on what was stored, and the two rules for a read past the end.
#include <gtest/gtest.h>

#include "bit_writer.h"
#include "bitstream/emulation_refill.h"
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

// The reads on a NalReader (the cache word and count held apart from the
// record) against the same reads on the record: every value and the state
// the record is left in, over payloads with emulation_prevention_three_byte
// and cut short, for a sequence of every kind of read from every start.
TEST(ElementRead, NalReaderReadsWhatTheRecordReads) {
    std::vector<uint8_t> rbsp = BitWriter()
                                    .u(16, 0)
                                    .ue(254)
                                    .ue(0)
                                    .se(-7)
                                    .u(24, 0)
                                    .ue(65534)
                                    .u(7, 0x55)
                                    .se(16383)
                                    .u(32, 1)
                                    .trailing_bits()
                                    .data();
    const std::vector<uint8_t> whole = svcp_test::escape_rbsp(rbsp);
    for (size_t length = 1; length <= whole.size(); ++length) {
        for (int lead = 0; lead < 40; ++lead) {
            HeapBuffer a(std::vector<uint8_t>(whole.begin(), whole.begin() + length));
            HeapBuffer b(std::vector<uint8_t>(whole.begin(), whole.begin() + length));
            _SCMN_BSR record, held;
            open_nal_payload(&record, a.data(), static_cast<uint32_t>(length));
            open_nal_payload(&held, b.data(), static_cast<uint32_t>(length));
            scmn_bsr_skip(&record, lead);
            scmn_bsr_skip(&held, lead);
            NalReader r = nal_reader(&held);
            std::vector<uint32_t> want, got;
            for (int round = 0; round < 3; ++round) {
                want.push_back(read_ue(&record));
                got.push_back(read_ue(r));
                want.push_back(read_u1(&record));
                got.push_back(read_u1(r));
                want.push_back(static_cast<uint32_t>(read_se(&record)));
                got.push_back(static_cast<uint32_t>(read_se(r)));
                want.push_back(read_u(&record, 13));
                got.push_back(read_u(r, 13));
                scmn_bsr_skip(&record, 9);
                skip_bits(r, 9);
                want.push_back(read_u(&record, 32));
                got.push_back(read_u(r, 32));
                scmn_bsr_skip(&record, 30);
                skip_bits(r, 30);
            }
            nal_record(r);
            ASSERT_EQ(got, want) << "length " << length << " lead " << lead;
            ASSERT_EQ(held.cache, record.cache) << "length " << length << " lead " << lead;
            ASSERT_EQ(held.cache_bits, record.cache_bits) << "length " << length << " lead " << lead;
            ASSERT_EQ(held.cur - held.start, record.cur - record.start) << "length " << length << " lead " << lead;
            ASSERT_EQ(held.end - held.start, record.end - record.start) << "length " << length << " lead " << lead;
            ASSERT_EQ(held.zero_run, record.zero_run) << "length " << length << " lead " << lead;
        }
    }
}

}  // namespace
