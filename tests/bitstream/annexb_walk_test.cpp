// SPDX-License-Identifier: Apache-2.0
// The Annex B walk shared by the H.264 and HEVC checks: which NAL units it
// hands over, the payload under each trailing-zero rule, and where it
// resumes.
#include <gtest/gtest.h>

#include <ostream>

#include "bitstream/annexb_walk.h"
#include "heap_buffer.h"

using svcp_test::HeapBuffer;

namespace {

struct Seen {
    uint8_t header_byte;
    uint32_t payload, length;
    bool operator==(const Seen& o) const {
        return header_byte == o.header_byte && payload == o.payload && length == o.length;
    }
};

std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << "{" << int{s.header_byte} << ", " << s.payload << ", " << s.length << "}";
}

std::vector<Seen> walk_all(const std::vector<uint8_t>& bytes, AnnexBFormat format) {
    HeapBuffer buf(bytes);
    AnnexBWalk walk = start_annexb_walk(buf.data(), buf.size(), format);
    std::vector<Seen> seen;
    NalUnit nal;
    while (next_nal_unit(
        walk, [](uint8_t h) { return h != 0x09; }, &nal))
        seen.push_back({nal.header_byte, nal.payload, nal.length});
    return seen;
}

TEST(AnnexBWalk, PayloadUnderEachTrailingZeroRule) {
    // A payload AB 00 00 before a four-byte start code, one of zeros only,
    // one passed over (header 09), and a last one that runs to the end.
    const std::vector<uint8_t> bytes = {0x00, 0x00, 0x01, 0x67, 0xAB, 0x00, 0x00,  //
                                        0x00, 0x00, 0x00, 0x01, 0x68, 0x00, 0x00,  //
                                        0x00, 0x00, 0x01, 0x09, 0x10,              //
                                        0x00, 0x00, 0x01, 0x65, 0x88, 0x00};
    EXPECT_EQ(walk_all(bytes, {1, TrailingZeroBytes::kDropped}),
              (std::vector<Seen>{{0x67, 4, 1}, {0x68, 12, 0}, {0x65, 23, 1}}));
    EXPECT_EQ(walk_all(bytes, {1, TrailingZeroBytes::kKept}),
              (std::vector<Seen>{{0x67, 4, 4}, {0x68, 12, 0}, {0x65, 23, 2}}));
    // Two header bytes: each payload begins one byte later, here on zeros only.
    EXPECT_EQ(walk_all(bytes, {2, TrailingZeroBytes::kKept}),
              (std::vector<Seen>{{0x67, 5, 0}, {0x68, 13, 0}, {0x65, 24, 0}}));
}

TEST(AnnexBWalk, EmptyPayloadResumesAtTheStartCodeRightBehindIt) {
    const std::vector<uint8_t> bytes = {0x00, 0x00, 0x01, 0x67, 0x00, 0x00, 0x01, 0x68, 0x42, 0x80};
    EXPECT_EQ(walk_all(bytes, {1, TrailingZeroBytes::kDropped}), (std::vector<Seen>{{0x67, 4, 0}, {0x68, 8, 2}}));
}

TEST(AnnexBWalk, StartCodeWithoutRoomForItsHeaderEndsTheWalk) {
    // The search leaves room for the header byte and one more.
    EXPECT_TRUE(walk_all({0x00, 0x00, 0x01, 0x67}, {1, TrailingZeroBytes::kDropped}).empty());
    EXPECT_EQ(walk_all({0x00, 0x00, 0x01, 0x67, 0x42}, {1, TrailingZeroBytes::kDropped}),
              (std::vector<Seen>{{0x67, 4, 1}}));
    EXPECT_EQ(walk_all({0x00, 0x00, 0x01, 0x40, 0x01}, {2, TrailingZeroBytes::kKept}),
              (std::vector<Seen>{{0x40, 5, 0}}));
}

}  // namespace
