// SPDX-License-Identifier: Apache-2.0
// The video entry point's own behaviour: media-type and data tests, the
// context's life, the flag bit, the dispatch's result codes and svcp_log.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstring>

#include "checker_harness.h"
#include "heap_buffer.h"
#include "interposers.h"
#include "log_capture.h"
#include "svcp.h"
#include "vc1_headers.h"

using svcp_test::HeapBuffer;
using svcp_test::interposed;
using svcp_test::LogLine;

namespace {

using svcp_test::fourcc;
// The VideoEntry tests drive svid_config_parser through parse(), which opens the watch in
// `interposed` only around the call, so that allocation counts and forced failures concern the
// library and not the test. Counts add up over the parse() calls of one test and start again at 0
// in SetUp. The later tests call the layers beneath directly: dispatch, context allocation, FourCC
// mapping and logging.
constexpr unsigned int kFlag = 0x80000000u;

// Both records are members, so a test can inspect what the call did to the input as well as to the
// output.
class VideoEntry : public ::testing::Test {
protected:
    void SetUp() override {
        // Also drops a fail_next_alloc that an earlier test set but did not use up.
        interposed = {};
        svcp_test::watch_allocations();
        svcp_test::clear_log();
        std::memset(&out, 0x5A, sizeof out);  // the caller's record starts dirty
    }
    // Refills `in` on each call but leaves `out` alone, so a second parse() starts from the record
    // the first one left.
    int parse(unsigned int fourcc, unsigned char* data, unsigned int size) {
        in = {data, size, fourcc};
        interposed.watching = true;
        int r = svid_config_parser(&in, &out);
        interposed.watching = false;
        // Checked after success and failure alike: the caller is never handed a context pointer.
        EXPECT_EQ(out.ctx, nullptr);
        for (uint32_t w : out.reserved) EXPECT_EQ(w, 0u);
        return r;
    }
    // Every field but fourcc_flag is 0.
    void expect_cleared() {
        // Comparing the whole record covers each field without naming it.
        android::SVidConfigParserOut zero{};
        zero.fourcc_flag = out.fourcc_flag;
        EXPECT_EQ(std::memcmp(&zero, &out, sizeof out), 0);
    }
    SConfigParserIn in{};
    android::SVidConfigParserOut out{};
};

// The media type is tested before the data, so a null pointer with size 0 is no error here. The
// call also writes to the input record: `in.fourcc` comes back without the flag bit.
TEST_F(VideoEntry, MediaTypeOutsideTheVideoSetYieldsZeroEvenWithoutData) {
    for (unsigned int code : {fourcc("mp4a"), fourcc("WMA2"), fourcc("abcd"), 0u}) {
        EXPECT_EQ(parse(code | kFlag, nullptr, 0), SVCP_OK);
        expect_cleared();
        EXPECT_EQ(out.fourcc_flag, kFlag);
        EXPECT_EQ(in.fourcc, code);
    }
    EXPECT_EQ(interposed.alloc_calls, 0);
}

// Either a null pointer or a zero size is enough, and the count of 0 covers both calls.
TEST_F(VideoEntry, MissingDataYieldsTwoWithoutAllocating) {
    HeapBuffer buf(svcp_test::Vc1AdvancedHeader{}.bytes());
    EXPECT_EQ(parse(fourcc("WVC1"), nullptr, buf.size()), SVCP_NO_HEADER);
    expect_cleared();
    EXPECT_EQ(parse(fourcc("avc1"), buf.data(), 0), SVCP_NO_HEADER);
    expect_cleared();
    EXPECT_EQ(interposed.alloc_calls, 0);
}

TEST_F(VideoEntry, FlagBitIsHandedBackAndHiddenFromTheMap) {
    HeapBuffer buf(svcp_test::Vc1AdvancedHeader{}.bytes());
    EXPECT_EQ(parse(fourcc("WVC1") | kFlag, buf.data(), buf.size()), SVCP_OK);
    EXPECT_EQ(out.fourcc_flag, kFlag);
    EXPECT_EQ(in.fourcc, fourcc("WVC1"));
    EXPECT_EQ(interposed.last_map_fourcc, fourcc("WVC1"));
    EXPECT_EQ(out.width, 1920u);

    // `out` still holds kFlag from the first call, so the 0 expected next must have been written
    // by this one.
    EXPECT_EQ(parse(fourcc("WVC1"), buf.data(), buf.size()), SVCP_OK);
    EXPECT_EQ(out.fourcc_flag, 0u);
    // One allocation for each of the two calls.
    EXPECT_EQ(interposed.alloc_calls, 2);
}

TEST_F(VideoEntry, FailedAllocationIsLoggedOnceAndYieldsNoContext) {
    if (!svcp_test::can_fail_allocations()) GTEST_SKIP() << "the sanitizer's allocator cannot be made to fail";
    HeapBuffer buf(svcp_test::Vc1AdvancedHeader{}.bytes());
    interposed.fail_next_alloc = true;
    EXPECT_EQ(parse(fourcc("WVC1"), buf.data(), buf.size()), SVCP_NO_CONTEXT);
    expect_cleared();
    EXPECT_EQ(svcp_test::logged_lines(),
              (std::vector<LogLine>{{6, "MM_CODEC_CHK", "codec_vid_check_codec : ctx is NULL"}}));
}

// A positive checker result is returned unchanged, whereas negative ones are replaced by a code
// for the codec family.
TEST_F(VideoEntry, PositiveCheckerResultSkipsTheCapabilityCheck) {
    HeapBuffer shortbuf(std::vector<uint8_t>(14, 0));
    EXPECT_EQ(parse(fourcc("WVC1"), shortbuf.data(), shortbuf.size()), SVCP_NO_HEADER);
    expect_cleared();
    EXPECT_TRUE(svcp_test::logged_lines().empty());
}

TEST_F(VideoEntry, NegativeCheckerResultsBecomeTheFamilyCode) {
    HeapBuffer two(std::vector<uint8_t>{0x82, 0x49});  // VP9 below 3 bytes: the checker's -1
    EXPECT_EQ(parse(fourcc("VP90"), two.data(), two.size()), SVCP_VP9_ERROR);
    expect_cleared();
    HeapBuffer rcv(svcp_test::rcv_sequence_layer(0x46, 0x00, 480, 640));
    EXPECT_EQ(parse(fourcc("WMV3"), rcv.data(), rcv.size()), SVCP_WMV_ERROR);
    expect_cleared();
}

TEST(Dispatch, MediaTypesOutsideTheVideoSetCallNoChecker) {
    unsigned char byte = 0;
    for (int mt : {0, 101, 103, 105, 106, 108, 110, 112, 115, 117, 122, 306, -1}) {
        EXPECT_EQ(svid_check_codec(&byte, 1, mt, nullptr), SVCP_OK) << mt;
        // The context only has to be non-null to pass the guard; one byte is enough because no
        // checker runs on it.
        EXPECT_EQ(android::codec_vid_check_codec(&byte, 1, mt, &byte), SVCP_OK) << mt;
    }
}

// svid_check_codec refuses a null context silently, while codec_vid_check_codec logs one line. The
// log must therefore be found empty before the second function is called.
TEST(Dispatch, NullContextIsRefusedAndOnlyTheGuardLogs) {
    unsigned char byte = 0;
    svcp_test::clear_log();
    for (int mt : {102, 104, 107, 118, 119, 120, 121})
        EXPECT_EQ(svid_check_codec(&byte, 1, mt, nullptr), SVCP_NO_CONTEXT) << mt;
    EXPECT_TRUE(svcp_test::logged_lines().empty());
    EXPECT_EQ(android::codec_vid_check_codec(&byte, 1, 104, nullptr), SVCP_NO_CONTEXT);
    EXPECT_EQ(svcp_test::logged_lines().size(), 1u);
}

// 107 and 118 share one record type.
TEST(Contexts, AllocatedToTheRecordOfEachVideoMediaType) {
    struct Case {
        int media_type;
        size_t record_size;
    } cases[] = {
        {102, sizeof(_SVD_SMP4VD_CTX)}, {104, sizeof(_SVD_H264_CTX)}, {107, sizeof(_SVD_WMV_CTX)},
        {118, sizeof(_SVD_WMV_CTX)},    {119, sizeof(_SVD_VP8_CTX)},  {120, sizeof(_SVD_HEVC_CTX)},
        {121, sizeof(_SVD_VP9_CTX)},
    };
    for (const Case& c : cases) {
        void* ctx = chk_alloc_ctx(c.media_type);
        ASSERT_NE(ctx, nullptr) << c.media_type;
        // At least the record (exactly it under AddressSanitizer).
        EXPECT_GE(malloc_usable_size(ctx), c.record_size) << c.media_type;
        // Reached even when the size check above fails, as that is an EXPECT, so the context is
        // still released.
        EXPECT_EQ(chk_free_ctx(ctx), 0);
    }
    // Media types without a record get null, and releasing null succeeds.
    for (int mt : {0, 103, 108, 306}) EXPECT_EQ(chk_alloc_ctx(mt), nullptr) << mt;
    EXPECT_EQ(chk_free_ctx(nullptr), 0);
}

TEST(FourccMapping, ClearsTheFlagBitBeforeTheMap) {
    EXPECT_EQ(chk_fcc2mt(fourcc("avc1") | kFlag), SVCP_MT_H264);
    EXPECT_EQ(chk_fcc2mt(fourcc("WMV3")), SVCP_MT_WMV3);
    // With the flag bit cleared this is 0x7FFFFFFF, which the map does not know, hence 0.
    EXPECT_EQ(chk_fcc2mt(0xFFFFFFFFu), 0);
}

// Levels 1 to 3 give priority level + 3; anything else, negative values included, falls back to 2.
TEST(SvcpLog, LevelSelectsThePriority) {
    struct Case {
        int level, priority;
    } cases[] = {{1, 4}, {2, 5}, {3, 6}, {0, 2}, {4, 2}, {-1, 2}};
    for (const Case& c : cases) {
        svcp_test::clear_log();
        svcp_log(c.level, "value=%d %s", 42, "x");
        EXPECT_EQ(svcp_test::logged_lines(), (std::vector<LogLine>{{c.priority, "SVCP", "value=42 x"}})) << c.level;
    }
}

}  // namespace
