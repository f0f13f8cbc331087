// SPDX-License-Identifier: Apache-2.0
// The common media library's bit reader, on byte arrays of exactly their size.
#include <gtest/gtest.h>

#include "heap_buffer.h"
#include "scmn.h"

using svcp_test::HeapBuffer;

namespace {

struct Reader {
    explicit Reader(std::vector<uint8_t> bytes, SCMN_BSR_REFILL hook = nullptr) : buf(bytes) {
        scmn_bsr_init(&bsr, buf.data(), buf.size(), hook);
    }
    HeapBuffer buf;
    _SCMN_BSR bsr;
};

TEST(BitReader, ReadsMostSignificantBitFirstAcrossBytes) {
    Reader r({0xA5, 0x0F, 0xF0, 0x12, 0x34});
    EXPECT_EQ(scmn_bsr_read(&r.bsr, 3), 0x5u);    // 101
    EXPECT_EQ(scmn_bsr_read(&r.bsr, 9), 0x050u);  // 0 0101 0000
    EXPECT_EQ(scmn_bsr_read1(&r.bsr), 1u);
    EXPECT_EQ(scmn_bsr_read(&r.bsr, 27), 0x7f01234u);
}

TEST(BitReader, ReadsFullWordsAndReportsMissingBits) {
    Reader r({0xDE, 0xAD, 0xBE, 0xEF, 0x01});
    EXPECT_EQ(scmn_bsr_read(&r.bsr, 32), 0xDEADBEEFu);
    EXPECT_EQ(scmn_bsr_read(&r.bsr, 4), 0x0u);
    EXPECT_EQ(scmn_bsr_read(&r.bsr, 8), SCMN_BSR_NO_BITS);  // only 4 bits left
    EXPECT_EQ(scmn_bsr_read1(&r.bsr), SCMN_BSR_NO_BITS);
    EXPECT_EQ(r.bsr.cache_bits, 0);
}

TEST(BitReader, ReadOfMoreThan32BitsGivesNoBits) {
    Reader r({0, 0, 0, 0, 0, 0, 0, 0xFF});
    EXPECT_EQ(scmn_bsr_read(&r.bsr, 33), SCMN_BSR_NO_BITS);
    EXPECT_EQ(scmn_bsr_read(&r.bsr, 0), SCMN_BSR_NO_BITS);
}

TEST(BitReader, SkipsMoreThanOneWord) {
    Reader r({0, 0, 0, 0, 0, 0x80, 0x01});
    EXPECT_EQ(scmn_bsr_skip(&r.bsr, 40), 0);
    EXPECT_EQ(scmn_bsr_read1(&r.bsr), 1u);
    EXPECT_EQ(scmn_bsr_skip(&r.bsr, 100), -1);
    EXPECT_EQ(scmn_bsr_read1(&r.bsr), SCMN_BSR_NO_BITS);
}

TEST(BitReader, PeekDoesNotConsumeAndTopsUpBehindCachedBits) {
    Reader r({0x00, 0x00, 0x01, 0xB2, 0x44, 0x55});
    EXPECT_EQ(scmn_bsr_peek(&r.bsr, 24), 0x000001u);
    EXPECT_EQ(scmn_bsr_read(&r.bsr, 8), 0x00u);
    scmn_bsr_read(&r.bsr, 20);  // the low nibble of B2 stays cached
    EXPECT_EQ(r.bsr.cache_bits, 4);
    EXPECT_EQ(scmn_bsr_peek(&r.bsr, 1), 0u);
    EXPECT_EQ(scmn_bsr_peek(&r.bsr, 12), 0x244u);  // cached 0010, then 44 loaded behind it
    EXPECT_EQ(scmn_bsr_read(&r.bsr, 12), 0x244u);
    EXPECT_EQ(scmn_bsr_peek(&r.bsr, 24), SCMN_BSR_NO_BITS);  // 8 bits remain
    EXPECT_EQ(scmn_bsr_read(&r.bsr, 8), 0x55u);
}

TEST(BitReader, EmptyRangeReadsNothing) {
    unsigned char byte = 0xFF;
    _SCMN_BSR bsr;
    scmn_bsr_init(&bsr, &byte, 0, nullptr);
    EXPECT_EQ(scmn_bsr_read1(&bsr), SCMN_BSR_NO_BITS);
    EXPECT_EQ(scmn_bsr_peek(&bsr, 1), SCMN_BSR_NO_BITS);
    scmn_bsr_init(&bsr, nullptr, 16, nullptr);
    EXPECT_EQ(scmn_bsr_read(&bsr, 8), SCMN_BSR_NO_BITS);
}

TEST(BitReader, DefaultRefillLoadsAtMostFourBytesLeftAligned) {
    Reader r({0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
    ASSERT_EQ(scmn_bsr_flush(&r.bsr, 4), 0);
    EXPECT_EQ(r.bsr.cache, 0x11223344u);
    EXPECT_EQ(r.bsr.cache_bits, 32);
    ASSERT_EQ(scmn_bsr_flush(&r.bsr, 4), 0);  // two bytes left
    EXPECT_EQ(r.bsr.cache, 0x55660000u);
    EXPECT_EQ(r.bsr.cache_bits, 16);
    EXPECT_EQ(scmn_bsr_flush(&r.bsr, 4), -1);
    EXPECT_EQ(r.bsr.cache, 0u);
    EXPECT_EQ(r.bsr.cache_bits, 0);
}

// Bit `pos` of bytes, MSB first.
uint32_t bits_at(const std::vector<uint8_t>& bytes, size_t pos, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++pos) v = v << 1 | ((bytes[pos / 8] >> (7 - pos % 8)) & 1u);
    return v;
}

// Every read and skip of 1..32 bits from every position of a 10-byte range,
// with the cache holding 0..32 bits at the time: the value, the bits that
// stay cached and the bytes consumed are those of a plain bit string, and a
// read that runs past the end gives all ones with the reader exhausted.
TEST(BitReader, ReadsAndSkipsAgreeWithABitStringFromEveryPosition) {
    const std::vector<uint8_t> bytes = {0xC3, 0x5A, 0x01, 0xFE, 0x80, 0x7F, 0x96, 0x00, 0xE1, 0x2D};
    const size_t total = bytes.size() * 8;
    for (size_t before = 0; before <= total; ++before) {
        for (int n = 1; n <= 32; ++n) {
            for (bool skip : {false, true}) {
                Reader r(bytes);
                // 0 to 31 bits first through scmn_bsr_read, then the rest of
                // `before` by skip: the cache is left in every state.
                int lead = static_cast<int>(before % 32);
                if (lead) {
                    ASSERT_EQ(scmn_bsr_read(&r.bsr, lead), bits_at(bytes, 0, lead));
                }
                if (before > size_t(lead)) {
                    ASSERT_EQ(scmn_bsr_skip(&r.bsr, static_cast<int>(before) - lead), 0);
                }
                bool there = before + n <= total;
                SCOPED_TRACE(testing::Message() << "at " << before << (skip ? " skip " : " read ") << n);
                if (skip) {
                    EXPECT_EQ(scmn_bsr_skip(&r.bsr, n), there ? 0 : -1);
                } else {
                    EXPECT_EQ(scmn_bsr_read(&r.bsr, n), there ? bits_at(bytes, before, n) : SCMN_BSR_NO_BITS);
                }
                if (!there) {
                    EXPECT_EQ(r.bsr.cache_bits, 0);
                    EXPECT_EQ(r.bsr.cache, 0u);
                    continue;
                }
                size_t consumed = static_cast<size_t>(r.bsr.cur - r.bsr.start) * 8 - r.bsr.cache_bits;
                EXPECT_EQ(consumed, before + n);
                EXPECT_GE(r.bsr.cache_bits, 0);
                EXPECT_LE(r.bsr.cache_bits, 32);
                if (r.bsr.cache_bits > 0) {
                    EXPECT_EQ(r.bsr.cache >> (32 - r.bsr.cache_bits), bits_at(bytes, before + n, r.bsr.cache_bits));
                }
                if (r.bsr.cache_bits < 32) {
                    EXPECT_EQ(r.bsr.cache << r.bsr.cache_bits, 0u);
                }
            }
        }
    }
}

TEST(BitReader, CountsLeadingZeros) {
    EXPECT_EQ(scmn_bsr_clz_in_code(0), 32);
    EXPECT_EQ(scmn_bsr_clz_in_code(1), 31);
    EXPECT_EQ(scmn_bsr_clz_in_code(0x80000000u), 0);
    EXPECT_EQ(scmn_bsr_clz_in_code(0x00010000u), 15);
}

}  // namespace
