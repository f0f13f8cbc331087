// SPDX-License-Identifier: Apache-2.0
// Bad-input sweep: every function that takes configuration bytes, fed empty,
// truncated, uniform and hostile inputs in blocks of exactly their size.
// Each call must return one of its documented codes; AddressSanitizer and
// LeakSanitizer (in the sanitizer build) catch any read outside the block
// and any context or array left behind.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "bit_writer.h"
#include "documented_results.h"
#include "heap_buffer.h"
#include "log_capture.h"
#include "real_fixtures.h"
#include "svcp.h"
#include "sweep_targets.h"

using svcp_test::BitWriter;
using svcp_test::HeapBuffer;
using svcp_test::sweep_targets;
using svcp_test::SweepTarget;
using Bytes = std::vector<uint8_t>;

namespace {

bool documented(const SweepTarget& t, int r) {
    return std::find(t.documented.begin(), t.documented.end(), r) != t.documented.end();
}

// Runs every target on a fresh exact-size copy of bytes[0 .. size).
void sweep(const Bytes& bytes, size_t size, const std::string& what) {
    for (const SweepTarget& t : sweep_targets()) {
        HeapBuffer buf(bytes, size);
        int r = t.call(buf.data(), buf.size());
        if (!documented(t, r)) ADD_FAILURE() << t.name << " returned " << r << " on " << what << ", size " << size;
    }
    svcp_test::clear_log();  // refusals log a line each; only the results matter here
}

void sweep(const Bytes& bytes, const std::string& what) { sweep(bytes, bytes.size(), what); }

Bytes repeat(const Bytes& unit, size_t size) {
    Bytes out;
    while (out.size() < size) out.push_back(unit[out.size() % unit.size()]);
    return out;
}

}  // namespace

TEST(BadInputSweep, NullOrEmptyDataYieldsADocumentedCode) {
    for (const SweepTarget& t : sweep_targets()) {
        int r = t.call(nullptr, 0);
        EXPECT_TRUE(documented(t, r)) << t.name << " returned " << r << " on null data";
    }
    sweep(Bytes{}, "an empty block");
    for (const SweepTarget& t : sweep_targets()) {
        if (!t.tests_null_data) continue;
        int r = t.call(nullptr, 64);
        EXPECT_TRUE(documented(t, r)) << t.name << " returned " << r << " on null data of size 64";
    }
}

TEST(BadInputSweep, EveryTruncationOfEveryRealFixture) {
    auto fixtures = svcp_test::real_fixtures();
    ASSERT_FALSE(fixtures.empty());
    for (const auto& f : fixtures)
        for (size_t n = 0; n <= f.bytes.size(); ++n) sweep(f.bytes, n, f.name);
}

TEST(BadInputSweep, UniformAndRepeatedStartCodeBytes) {
    std::vector<size_t> sizes;
    for (size_t n = 0; n <= 64; ++n) sizes.push_back(n);
    for (size_t n : {100, 255, 256, 257, 1000, 4096}) sizes.push_back(n);
    for (size_t n : sizes) {
        sweep(Bytes(n, 0x00), "all 0x00");
        sweep(Bytes(n, 0xFF), "all 0xFF");
        sweep(repeat({0x00, 0x00, 0x01}, n), "00 00 01 repeated");
        sweep(repeat({0x00, 0x00, 0x00, 0x01}, n), "00 00 00 01 repeated");
        sweep(repeat({0x00, 0x00, 0x03}, n), "00 00 03 repeated");
    }
}

TEST(BadInputSweep, StartCodeFollowedByEveryHeaderByte) {
    for (int b = 0; b < 256; ++b) {
        uint8_t h = static_cast<uint8_t>(b);
        std::string what = "start code with header byte " + std::to_string(b);
        sweep({0x00, 0x00, 0x01, h}, what + " at the end");
        sweep({0x00, 0x00, 0x01, h, 0x01}, what + " and a second header byte");
        sweep(repeat({0x00, 0x00, 0x01, h}, 64), what + " repeated");
        Bytes tail_ones = {0x00, 0x00, 0x00, 0x01, h, 0x01};
        tail_ones.resize(40, 0xFF);
        sweep(tail_ones, what + " then all ones");
        Bytes tail_zeros = {0x00, 0x00, 0x01, h, 0x01};
        tail_zeros.resize(40, 0x00);
        sweep(tail_zeros, what + " then all zeros");
        // Two NAL units of the same header: the payload of the first ends at
        // the second start code, which ends the data.
        sweep({0x00, 0x00, 0x01, h, 0x80, 0x00, 0x00, 0x01, h}, what + " twice");
    }
}

// Exp-Golomb codes whose prefix runs past 32 bits, at the first ue(v) of each
// parameter set and after a complete profile/level part.
TEST(BadInputSweep, HugeExpGolombPrefixes) {
    for (int zeros : {31, 32, 33, 40, 63, 64, 65, 100, 1000, 8000}) {
        BitWriter prefix;
        for (int i = 0; i < zeros; ++i) prefix.u(1, 0);
        prefix.u(1, 1).u(32, 0x12345678).u(32, 0x9ABCDEF0);
        Bytes code = prefix.data();
        std::string what = std::to_string(zeros) + " prefix zeros";

        Bytes sps = {100, 0, 40};  // profile_idc High, constraint flags, level_idc
        sps.insert(sps.end(), code.begin(), code.end());
        sweep(svcp_test::annexb_nal({0x67}, sps), what + " in an H.264 SPS");
        sweep(svcp_test::annexb_nal({0x68}, code), what + " in an H.264 PPS");
        sweep(svcp_test::concat({svcp_test::annexb_nal({0x67}, sps), svcp_test::annexb_nal({0x68}, code)}),
              what + " in an H.264 SPS and PPS");

        // sps_video_parameter_set_id .. sps_temporal_id_nesting_flag, then a
        // 12-byte general profile_tier_level, then sps_seq_parameter_set_id.
        Bytes hevc_sps = {0x01, 0x01, 0x60, 0x00, 0x00, 0x00, 0x90, 0x00, 0x00, 0x00, 0x00, 0x00, 0x5D};
        hevc_sps.insert(hevc_sps.end(), code.begin(), code.end());
        sweep(svcp_test::annexb_nal({0x42, 0x01}, hevc_sps), what + " in an HEVC SPS");
        sweep(svcp_test::annexb_nal({0x44, 0x01}, code), what + " in an HEVC PPS");
        sweep(svcp_test::concat(
                  {svcp_test::annexb_nal({0x42, 0x01}, hevc_sps), svcp_test::annexb_nal({0x44, 0x01}, code)}),
              what + " in an HEVC SPS and PPS");
    }
}

// A caller's size of 2^31 or more, for the checkers that take or compare the
// size as a signed 32-bit number (and the entry and dispatch in front of
// them), over a large reserved mapping: only the first page holds bytes, a
// real header; any read past it faults.  The answer must be a documented
// code, and no byte past the header may be read.
TEST(BadInputSweep, SignedSizesFromTwoToThe31OnAReservedMapping) {
    if (sizeof(void*) < 8) GTEST_SKIP() << "needs a 64-bit address space for a 4 GiB reservation";
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t span = static_cast<size_t>((uint64_t{1} << 32) + page);
    void* map = mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (map == MAP_FAILED) GTEST_SKIP() << "no room for a 4 GiB reservation";
    ASSERT_EQ(mprotect(map, page, PROT_READ | PROT_WRITE), 0);
    auto* base = static_cast<unsigned char*>(map);

    for (const auto& f : svcp_test::real_fixtures()) {
        const Bytes& header = f.bytes;
        if (header.size() > page) continue;
        std::memset(base, 0, page);
        std::memcpy(base, header.data(), header.size());
        for (const SweepTarget& t : sweep_targets()) {
            if (!t.signed_size) continue;
            for (uint32_t size : {0x80000000u, 0x80000001u, 0xFFFFFFFBu, 0xFFFFFFFFu}) {
                int r = t.call(base, size);
                EXPECT_TRUE(documented(t, r)) << t.name << " returned " << r << " on " << f.name << ", size " << size;
            }
        }
        svcp_test::clear_log();
    }
    munmap(map, span);
}

// The capability queries take no configuration bytes: every query code and
// answer size over every FourCC, with an answer block of exactly the stated
// size, which must stay untouched unless the query succeeds.
TEST(BadInputSweep, CapabilityQueriesWriteOnlyAnAnswerOfTheirSize) {
    const unsigned int fourccs[] = {0x61766331u /* avc1 */,
                                    0x68766331u /* hvc1 */,
                                    0x6D703476u /* mp4v */,
                                    0x57564331u /* WVC1 */,
                                    0x56503930u /* VP90 */,
                                    0x6D703461u /* mp4a */,
                                    0x4D4A5047u /* MJPG */,
                                    0u,
                                    0xFFFFFFFFu};
    for (int query : {INT_MIN, -1, 0, 99, 100, 101, 102, 103, INT_MAX})
        for (unsigned int fourcc : fourccs)
            for (int answer_size : {INT_MIN, -1, 0, 1, 3, 4, 5, 8, 15, 16, 17, 64}) {
                size_t block = answer_size < 0 ? 0 : static_cast<size_t>(answer_size);
                Bytes pattern(block, 0x5A);
                HeapBuffer answer(pattern);
                int size_word = answer_size;
                int r = svid_get_mm_spec(query, fourcc, answer.data(), &size_word);
                EXPECT_TRUE(svcp_test::in_set(svcp_test::kQueryResults, r))
                    << "query " << query << " fourcc " << fourcc << " size " << answer_size << ": " << r;
                EXPECT_EQ(size_word, answer_size);
                if (r != SVCP_OK && block) {
                    EXPECT_EQ(std::memcmp(answer.data(), pattern.data(), block), 0)
                        << "query " << query << " wrote into the answer on failure " << r;
                }
            }
    svcp_test::clear_log();
}
