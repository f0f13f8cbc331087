// SPDX-License-Identifier: Apache-2.0
// The checkers' one bit reader and the element reads on it: the value cut to
// its field, the range tested on what was stored, the rule past the end, and
// the reader against the common media library's own reads on the record.
#include <gtest/gtest.h>

#include <cstring>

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
        r = bit_reader(&bsr);
    }
    HeapBuffer buf;
    _SCMN_BSR bsr;
    BitReader r;
};

TEST(ElementRead, RangeIsTestedOnTheValueCutToItsField) {
    // ue(v) 257 in an 8-bit field holds 1 and passes 0..16; 17 does not.
    Reader r(BitWriter().ue(257).ue(17).se(-27).se(-26).trailing_bits().data());
    uint8_t stored = 0;
    EXPECT_TRUE(syntax::ue(r.r, stored, 0, 16));
    EXPECT_EQ(stored, 1);
    EXPECT_FALSE(syntax::ue(r.r, stored, 0, 16));
    EXPECT_EQ(stored, 17);
    int8_t qp = 0;
    EXPECT_FALSE(syntax::se(r.r, qp, -26, 25));
    EXPECT_EQ(qp, -27);
    EXPECT_TRUE(syntax::se(r.r, qp, -26, 25));
    EXPECT_EQ(qp, -26);
    EXPECT_FALSE(r.r.overrun);
}

TEST(ElementRead, PastTheEndTheReaderGivesItsAllOnesValueCutToTheFieldAndStaysOverrun) {
    Reader r({0xA5});
    uint8_t byte = 0, flag = 0, idc = 0;
    uint16_t wide = 0;
    syntax::u(r.r, byte, 8);
    EXPECT_EQ(byte, 0xA5);
    EXPECT_FALSE(r.r.overrun);  // every bit read, none asked for beyond
    syntax::flag(r.r, flag);
    EXPECT_EQ(flag, 0xFF);
    EXPECT_TRUE(r.r.overrun);
    EXPECT_FALSE(syntax::flag(r.r, flag, 0, 1));
    EXPECT_FALSE(syntax::ue(r.r, idc, 0, 31));
    EXPECT_EQ(idc, 0xFE);  // ue(v) is the all-ones value less one
    syntax::ue(r.r, wide);
    EXPECT_EQ(wide, 0xFFFE);
    EXPECT_TRUE(r.r.overrun);
}

TEST(ElementRead, AReadAcrossTheEndConsumesWhatIsLeft) {
    Reader r({0xFF, 0x80});
    EXPECT_EQ(read_u(r.r, 4), 0xFu);
    EXPECT_EQ(read_u(r.r, 16), SCMN_BSR_NO_BITS);  // twelve bits left
    EXPECT_TRUE(r.r.overrun);
    EXPECT_EQ(read_u1(r.r), SCMN_BSR_NO_BITS);
    EXPECT_TRUE(bit_reader_exhausted(r.r));
}

TEST(ElementRead, ExpGolombCodeLongerThan32BitsIsConsumedAsTheDeviceReadsIt) {
    // 20 prefix zeros: a code of 41 bits, within the data.
    Reader r(BitWriter().u(20, 0).u(1, 1).u(20, 5).u(8, 0xA5).trailing_bits().data());
    EXPECT_EQ(read_ue(r.r), SCMN_BSR_NO_BITS - 1);
    EXPECT_FALSE(r.r.overrun);
    EXPECT_EQ(read_u(r.r, 8), 0xA5u);
}

// ue(v)'s steps on the record itself, through the common media library's
// calls: what the reader must give and leave.
uint32_t record_ue(_SCMN_BSR* b) {
    if (b->cache & 0x80000000u) return scmn_bsr_read(b, 1) - 1;
    int carried = 0;
    if (b->cache == 0) {
        carried = b->cache_bits;
        b->refill(b, 4);
    }
    const int lz = scmn_bsr_clz_in_code(b->cache);
    if (lz + carried == 0) return scmn_bsr_read(b, 1) - 1;
    return scmn_bsr_read(b, lz + lz + carried + 1) - 1;
}

// A code that opens the payload with 32 zeros or more: ue(v) counts the
// zeros of the cache it finds, so the reader's first refill is its first
// read's, as on the record, and the code reads and ends where it does there.
TEST(ElementRead, ACodeOfMoreThan32BitsFromTheFirstBitReadsAsOnTheRecord) {
    for (int zeros = 31; zeros <= 40; ++zeros) {
        const std::vector<uint8_t> bytes =
            BitWriter().u(zeros, 0).u(1, 1).u(zeros, 3).ue(5).u(8, 0x5A).trailing_bits().data();
        HeapBuffer a(bytes), b(bytes);
        _SCMN_BSR record, held;
        open_nal_payload(&record, a.data(), static_cast<uint32_t>(bytes.size()));
        open_nal_payload(&held, b.data(), static_cast<uint32_t>(bytes.size()));
        BitReader r = bit_reader(&held);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(read_ue(r), record_ue(&record)) << zeros << " zeros, read " << i;
        EXPECT_EQ(read_u(r, 8), scmn_bsr_read(&record, 8)) << zeros << " zeros";
        EXPECT_EQ(r.overrun, record.cur > record.end && record.cache_bits == 0) << zeros << " zeros";
    }
}

// The reader (its cache held apart from the record) against the common media
// library's reads on a second record: every value, the overrun mark, and the
// state the record is left in once brought level, over payloads with
// emulation_prevention_three_byte and cut short, for a sequence of every kind
// of read from every start.
TEST(ElementRead, ReaderReadsWhatTheRecordReads) {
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
            BitReader r = bit_reader(&held);
            std::vector<uint32_t> want, got;
            bool ran_out = false;
            for (int round = 0; round < 3; ++round) {
                want.push_back(record_ue(&record));
                got.push_back(read_ue(r));
                want.push_back(scmn_bsr_read1(&record));
                got.push_back(read_u1(r));
                want.push_back(static_cast<uint32_t>(se_of_code_num(record_ue(&record))));
                got.push_back(static_cast<uint32_t>(read_se(r)));
                want.push_back(scmn_bsr_read(&record, 13));
                got.push_back(read_u(r, 13));
                ran_out = ran_out || want.back() == SCMN_BSR_NO_BITS;
                scmn_bsr_skip(&record, 9);
                skip_bits(r, 9);
                want.push_back(scmn_bsr_read(&record, 32));
                got.push_back(read_u(r, 32));
                scmn_bsr_skip(&record, 30);
                skip_bits(r, 30);
            }
            ASSERT_EQ(got, want) << "length " << length << " lead " << lead;
            if (ran_out) {
                ASSERT_TRUE(r.overrun) << "length " << length << " lead " << lead;
            }
            bit_reader_record(r);
            ASSERT_EQ(held.cache, record.cache) << "length " << length << " lead " << lead;
            ASSERT_EQ(held.cache_bits, record.cache_bits) << "length " << length << " lead " << lead;
            ASSERT_EQ(held.cur - held.start, record.cur - record.start) << "length " << length << " lead " << lead;
            ASSERT_EQ(held.end - held.start, record.end - record.start) << "length " << length << " lead " << lead;
            ASSERT_EQ(held.zero_run, record.zero_run) << "length " << length << " lead " << lead;
        }
    }
}

// Reads the cache holds leave the record as it was: the reader never writes it.
TEST(ElementRead, ReadsFromTheCacheLeaveTheRecordUntouched) {
    Reader r({0x12, 0x34, 0x56, 0x78, 0x9A});
    EXPECT_EQ(read_u(r.r, 4), 0x1u);  // the first load, through the hook
    const _SCMN_BSR before = r.bsr;
    EXPECT_EQ(read_u(r.r, 12), 0x234u);
    EXPECT_EQ(read_u1(r.r), 0u);
    skip_bits(r.r, 3);
    EXPECT_EQ(std::memcmp(&before, &r.bsr, sizeof before), 0);
    EXPECT_EQ(read_u(r.r, 16), 0x6789u);
}

}  // namespace
