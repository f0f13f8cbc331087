/*
 * Runs find_start_code over short arrays and one long one, each held in a HeapBuffer, and compares
 * the returned offset with the place of the first 00 00 01 that starts between from and last, both
 * included.
 */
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
    };
    for (const Case& c : cases) {
        svcp_test::HeapBuffer buf(c.bytes);
        EXPECT_EQ(find_start_code(buf.data(), c.from, c.last), c.expected);
    }
}

TEST(StartCodeSearch, ScansLongRunsOfZerosAndOnes) {
    std::vector<uint8_t> bytes(4096, 0x00);
    // Byte 4095 is 00 and the tail adds two more zeros, so offset 4095 reads 00 00 00 and the
    // match starts one byte later, at 4096.
    for (size_t i = 0; i < bytes.size(); i += 2) bytes[i] = 0x01;  // 01 00 01 00 ...: never 00 00 01
    bytes.insert(bytes.end(), {0x00, 0x00, 0x01, 0x42});
    svcp_test::HeapBuffer buf(bytes);
    EXPECT_EQ(find_start_code(buf.data(), 0, buf.size() - 3), 4096u);
}

}  // namespace
