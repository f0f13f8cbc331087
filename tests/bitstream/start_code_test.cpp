// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "bitstream/start_code.h"
#include "heap_buffer.h"

namespace {

TEST(StartCodeSearch, FindsFirstPrefixWithinBounds) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t from, last, expected;
    } cases[] = {
        {{0x00, 0x00, 0x01, 0x67}, 0, 1, 0},
        {{0x00, 0x00, 0x00, 0x01, 0x67}, 0, 2, 1},  // four-byte form found by its last three
        {{0x01, 0x00, 0x01, 0x00, 0x00, 0x01}, 0, 3, 3},
        {{0x00, 0x00, 0x01, 0x00, 0x00, 0x01}, 1, 3, 3},
        {{0x00, 0x00, 0x01, 0x00, 0x00, 0x01}, 1, 2, kNoStartCode},  // prefix at 3 lies past last
        {{0x00, 0x00, 0x02, 0x00, 0x01, 0x01}, 0, 3, kNoStartCode},
        {{0xFF, 0x00, 0x00}, 0, 0, kNoStartCode},
        {{0x00, 0x00, 0x01}, 1, 0, kNoStartCode},  // empty window
        {{0x00, 0x00, 0x01}, 0, 0xFFFFFFFFu, kNoStartCode},  // a last of a size below 4, wrapped: nothing read
    };
    for (const Case& c : cases) {
        svcp_test::HeapBuffer buf(c.bytes);
        EXPECT_EQ(find_start_code(buf.data(), c.from, c.last), c.expected);
        EXPECT_EQ(find_start_code_near(buf.data(), c.from, c.last), c.expected);
        EXPECT_EQ(find_start_code_far(buf.data(), c.from, c.last), c.expected);
    }
}

TEST(StartCodeSearch, ScansLongRunsOfZerosAndOnes) {
    std::vector<uint8_t> bytes(4096, 0x00);
    for (size_t i = 0; i < bytes.size(); i += 2) bytes[i] = 0x01;  // 01 00 01 00 ...: never 00 00 01
    bytes.insert(bytes.end(), {0x00, 0x00, 0x01, 0x42});
    svcp_test::HeapBuffer buf(bytes);
    EXPECT_EQ(find_start_code(buf.data(), 0, buf.size() - 3), 4096u);
    EXPECT_EQ(find_start_code_near(buf.data(), 0, buf.size() - 3), 4096u);
    EXPECT_EQ(find_start_code_far(buf.data(), 0, buf.size() - 3), 4096u);
}

// The search tests bytes one at a time where 01 bytes are dense and hands
// sparse stretches to memchr; every window of these buffers must give what a
// plain byte loop gives, whichever path meets the prefix.
uint32_t first_prefix_bytewise(const uint8_t* d, uint32_t from, uint32_t last) {
    for (uint32_t q = from; q <= last; ++q)
        if (d[q] == 0 && d[q + 1] == 0 && d[q + 2] == 1) return q;
    return kNoStartCode;
}

std::vector<uint8_t> pattern(size_t n, std::initializer_list<uint8_t> unit) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = unit.begin()[i % unit.size()];
    return b;
}

std::vector<uint8_t> with_prefix_at(std::vector<uint8_t> b, size_t at) {
    b[at] = 0;
    b[at + 1] = 0;
    b[at + 2] = 1;
    return b;
}

TEST(StartCodeSearch, AgreesWithByteLoopOnEveryWindow) {
    std::vector<uint8_t> noise(300);
    uint32_t x = 2463534242u;
    for (uint8_t& v : noise) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v = static_cast<uint8_t>(x % 3 == 0 ? x >> 8 & 0x03 : x >> 16);  // many 00, 01, 02, 03
    }
    std::vector<std::vector<uint8_t>> buffers = {
        noise,
        pattern(300, {0x01, 0x00}),                       // 01 everywhere, never a prefix
        with_prefix_at(pattern(300, {0x01, 0x00}), 63),   // prefix where the first probe ends
        with_prefix_at(pattern(300, {0x01, 0x00}), 200),  // behind several dense stretches
        with_prefix_at(pattern(300, {0x00}), 297),        // all zeros, prefix in the last bytes
        with_prefix_at(pattern(300, {0xFF}), 150),        // found by memchr after a sparse stretch
        with_prefix_at(with_prefix_at(pattern(300, {0xFF, 0x01}), 90), 95),
        pattern(300, {0x00, 0x00, 0x03}),
        pattern(300, {0x00, 0x00, 0x01, 0x01}),
        pattern(300, {0x00, 0x00, 0x00, 0x01, 0x67}),
    };
    for (size_t k = 0; k < buffers.size(); ++k) {
        svcp_test::HeapBuffer buf(buffers[k]);
        const uint32_t n = buf.size();
        for (uint32_t from = 0; from + 3 <= n; ++from)
            for (uint32_t last = from; last + 3 <= n; last += 7) {
                const uint32_t expected = first_prefix_bytewise(buf.data(), from, last);
                ASSERT_EQ(find_start_code(buf.data(), from, last), expected)
                    << "buffer " << k << " from " << from << " last " << last;
                // The inline front: its own probes, then the memchr loop from where they stopped.
                ASSERT_EQ(find_start_code_near(buf.data(), from, last), expected)
                    << "buffer " << k << " from " << from << " last " << last;
                ASSERT_EQ(find_start_code_far(buf.data(), from, last), expected)
                    << "buffer " << k << " from " << from << " last " << last;
            }
    }
}

}  // namespace
