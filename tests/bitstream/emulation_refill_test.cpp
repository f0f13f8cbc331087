// SPDX-License-Identifier: Apache-2.0
// The emulation-prevention refill hook shared by the H.264 and HEVC
// checkers, and the reader's Exp-Golomb reads through it.
#include <gtest/gtest.h>

#include "bit_writer.h"
#include "bitstream/emulation_refill.h"
#include "bitstream/bit_reader.h"
#include "heap_buffer.h"

using svcp_test::BitWriter;
using svcp_test::HeapBuffer;

namespace {

struct Payload {
    explicit Payload(std::vector<uint8_t> bytes) : buf(bytes) {
        scmn_bsr_init(&bsr, buf.data(), buf.size(), svd_h264_bs_flush);
        bsr.zero_run = 0;
    }
    // Every byte the parser sees, read 8 bits at a time until the range ends.
    std::vector<uint8_t> unescaped() {
        std::vector<uint8_t> out;
        for (;;) {
            uint32_t b = scmn_bsr_read(&bsr, 8);
            if (b == SCMN_BSR_NO_BITS) return out;
            out.push_back(static_cast<uint8_t>(b));
        }
    }
    HeapBuffer buf;
    _SCMN_BSR bsr;
};

TEST(EmulationPrevention, DropsThreeByteAfterTwoZeros) {
    struct Case {
        std::vector<uint8_t> raw, rbsp;
    } cases[] = {
        {{0x00, 0x00, 0x03, 0x01, 0x42}, {0x00, 0x00, 0x01, 0x42}},
        {{0x00, 0x03, 0x01}, {0x00, 0x03, 0x01}},                    // one zero: data
        {{0x00, 0x00, 0x00, 0x03, 0x02}, {0x00, 0x00, 0x00, 0x02}},  // three zeros
        {{0x03, 0x03, 0x00, 0x00, 0x03}, {0x03, 0x03, 0x00, 0x00}},  // leading 03s are data; final one dropped
        {{0x55, 0x00, 0x00, 0x03, 0x00, 0x00, 0x03, 0x03}, {0x55, 0x00, 0x00, 0x00, 0x00, 0x03}},
    };
    for (const Case& c : cases) EXPECT_EQ(Payload(c.raw).unescaped(), c.rbsp);
}

TEST(EmulationPrevention, RecognisesThreeByteSplitAcrossRefills) {
    // The first refill ends on 00 00; zero_run carries the two zeros over.
    Payload p({0x11, 0x22, 0x00, 0x00, 0x03, 0x01, 0x77});
    ASSERT_EQ(p.bsr.refill(&p.bsr, 4), 0);
    EXPECT_EQ(p.bsr.cache, 0x11220000u);
    EXPECT_EQ(p.bsr.zero_run, 2);
    ASSERT_EQ(p.bsr.refill(&p.bsr, 4), 0);
    EXPECT_EQ(p.bsr.cache, 0x01770000u);
    EXPECT_EQ(p.bsr.cache_bits, 16);
}

TEST(EmulationPrevention, StopsInFrontOfAStartCode) {
    Payload p({0x12, 0x00, 0x00, 0x00, 0x01, 0x68, 0xAA, 0xBB});
    EXPECT_EQ(p.unescaped(), (std::vector<uint8_t>{0x12}));
    EXPECT_EQ(p.bsr.end, p.buf.data());  // the range now ends before the start code
    EXPECT_EQ(p.bsr.refill(&p.bsr, 4), -1);
}

// The hook's steps a byte at a time: what every refill must come to,
// whichever path it takes.
struct ModelRefill {
    const uint8_t* data;
    size_t cur, end;  // end inclusive; end < cur once nothing is left
    int zero_run;

    // 00 00 01 or 00 00 00 01 at q, tested while more than four bytes follow.
    bool start_code_at(size_t q) const {
        return end - q > 4 && data[q + 1] == 0 && (data[q + 2] == 1 || (data[q + 2] == 0 && data[q + 3] == 1));
    }
    // Loaded bytes, or none once the range is used up or a start code stops it.
    std::vector<uint8_t> refill() {
        std::vector<uint8_t> out;
        size_t q = cur;
        while (out.size() < 4 && q <= end && end != SIZE_MAX) {
            uint8_t b = data[q];
            if (zero_run >= 2 && b == 0x03) {
                ++q;
                zero_run = 0;
                if (q > end) break;
                b = data[q];
            }
            if (b == 0 && start_code_at(q)) {
                end = q - 1;
                break;
            }
            zero_run = b == 0 ? zero_run + 1 : 0;
            out.push_back(b);
            ++q;
        }
        cur = q;
        return out;
    }
};

// All buffers of up to ten bytes from 00, 01, 03 and 80 (past eight bytes a
// refill looks at eight at once), from each zero_run a refill can be left
// with: each refill loads what the byte-wise steps load, and the range
// shrinks in front of the same start code.
TEST(EmulationPrevention, EveryRefillLoadsWhatTheBytewiseStepsLoad) {
    const uint8_t alphabet[] = {0x00, 0x01, 0x03, 0x80};
    for (size_t len = 1; len <= 10; ++len) {
        size_t combos = size_t{1} << (2 * len);
        for (size_t code = 0; code < combos; ++code) {
            std::vector<uint8_t> bytes(len);
            for (size_t i = 0; i < len; ++i) bytes[i] = alphabet[(code >> (2 * i)) & 3];
            for (int zero_run = 0; zero_run <= 2; ++zero_run) {
                HeapBuffer buf(bytes);
                _SCMN_BSR bsr;
                scmn_bsr_init(&bsr, buf.data(), buf.size(), svd_nal_bs_flush);
                bsr.zero_run = zero_run;
                ModelRefill model{buf.data(), 0, len - 1, zero_run};
                for (int call = 0; call < 4; ++call) {
                    std::vector<uint8_t> want = model.refill();
                    int r = svd_nal_bs_flush(&bsr, 4);
                    uint32_t cache = 0;
                    for (size_t i = 0; i < want.size(); ++i) cache |= uint32_t{want[i]} << (24 - 8 * i);
                    // The message is made only for a refill that differs: a
                    // million buffers are run.
                    const bool same = r == (want.empty() ? -1 : 0) &&
                                      bsr.cache_bits == static_cast<int>(8 * want.size()) && bsr.cache == cache &&
                                      bsr.end - bsr.start == static_cast<ptrdiff_t>(model.end) &&
                                      (want.empty() || (bsr.cur - bsr.start == static_cast<ptrdiff_t>(model.cur) &&
                                                        bsr.zero_run == model.zero_run));
                    if (!same) {
                        std::string hex;
                        for (uint8_t b : bytes) hex += testing::PrintToString(static_cast<int>(b)) + " ";
                        FAIL() << "bytes " << hex << "zero_run " << zero_run << " refill " << call << ": result " << r
                               << ", cache " << std::hex << bsr.cache << " (want " << cache << "), " << std::dec
                               << bsr.cache_bits << " bits (want " << 8 * want.size() << "), cur "
                               << bsr.cur - bsr.start << " (want " << model.cur << "), end " << bsr.end - bsr.start
                               << " (want " << model.end << "), zero_run " << bsr.zero_run << " (want "
                               << model.zero_run << ")";
                    }
                    if (want.empty()) break;
                }
            }
        }
    }
}

TEST(EmulationPrevention, EmptyRangeLoadsNothing) {
    Payload p({0x00});
    EXPECT_EQ(scmn_bsr_read(&p.bsr, 8), 0u);
    EXPECT_EQ(p.bsr.refill(&p.bsr, 4), -1);
    EXPECT_EQ(p.bsr.cache_bits, 0);
}

TEST(ExpGolomb, DecodesCodesThatStraddleRefills) {
    // 65534 is the largest code number whose code fits one 32-bit read.
    const uint32_t values[] = {0, 1, 2, 3, 7, 8, 255, 256, 65534, 0, 31, 0};
    for (int lead = 0; lead < 32; ++lead) {
        BitWriter w;
        w.u(lead, 0x5A5A5A5Au & ((1ull << lead) - 1));
        for (uint32_t v : values) w.ue(v);
        w.se(-7).se(7).se(0).se(-16383).trailing_bits();
        Payload p(w.data());
        scmn_bsr_skip(&p.bsr, lead);
        BitReader r = bit_reader(&p.bsr);
        for (uint32_t v : values) EXPECT_EQ(read_ue(r), v) << "lead " << lead;
        EXPECT_EQ(read_se(r), -7);
        EXPECT_EQ(read_se(r), 7);
        EXPECT_EQ(read_se(r), 0);
        EXPECT_EQ(read_se(r), -16383);
        EXPECT_FALSE(r.overrun);
    }
}

TEST(ExpGolomb, CodesThroughEmulationPreventionBytes) {
    // Sixteen zero bits, then ue(254) begins 0000 0001: the payload holds
    // 00 00 03 01, and the parser must see the code without the 03.
    std::vector<uint8_t> rbsp = BitWriter().u(16, 0).ue(254).ue(0).trailing_bits().data();
    std::vector<uint8_t> raw = svcp_test::escape_rbsp(rbsp);
    ASSERT_EQ(raw[2], 0x03);
    Payload p(raw);
    BitReader r = bit_reader(&p.bsr);
    EXPECT_EQ(read_u(r, 16), 0u);
    EXPECT_EQ(read_ue(r), 254u);
    EXPECT_EQ(read_ue(r), 0u);
}

TEST(ExpGolomb, ExhaustedPayloadYieldsLargeValuesWithoutReadingPastIt) {
    Payload p({0x00, 0x00});
    BitReader r = bit_reader(&p.bsr);
    EXPECT_EQ(read_ue(r), SCMN_BSR_NO_BITS - 1);
    EXPECT_TRUE(r.overrun);
    EXPECT_EQ(r.cache_bits, 0);
    EXPECT_EQ(p.bsr.cache_bits, 0);
}

}  // namespace
