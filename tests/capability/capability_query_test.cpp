// SPDX-License-Identifier: Apache-2.0
// The capability queries: which media types are refused and warned about,
// the fixed answers per media type, and that the caller's answer buffer is
// written only when its size matches the answer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "checker_harness.h"
#include "heap_buffer.h"
#include "log_capture.h"
#include "svcp.h"

using svcp_test::HeapBuffer;
using svcp_test::LogLine;

namespace {

using svcp_test::fourcc;

// Asks the capability queries through svid_get_mm_spec, then calls the media type check and the
// answer functions directly with media types. ask fills a fresh buffer with a marker byte, clears
// the shared log, makes one query and returns a Reply that the tests compare field by field. The
// size told to the query and the real size of the buffer are separate arguments, so a wrong size
// can be tried on a buffer with room to spare.
constexpr uint8_t kUntouched = 0xA5;

// An answer buffer of exactly `bytes` bytes, so a write past it is caught.
struct Answer {
    explicit Answer(size_t bytes) : buf(std::vector<uint8_t>(bytes, kUntouched)) {}
    // Copies the bytes out as 32-bit words in the machine's own byte order: 4 bytes give one word,
    // 16 give four. Bytes beyond the last full word are dropped.
    std::vector<uint32_t> words() {
        std::vector<uint32_t> w(buf.size() / 4);
        std::memcpy(w.data(), buf.data(), w.size() * 4);
        return w;
    }
    // True while each byte still holds the marker. This works because no expected answer word
    // contains the byte 0xA5.
    bool untouched() {
        for (unsigned int i = 0; i < buf.size(); ++i)
            if (buf.data()[i] != kUntouched) return false;
        return true;
    }
    HeapBuffer buf;
};

struct Reply {
    int result;
    std::vector<uint32_t> words;  // empty unless the result is 0
    bool untouched;
    int size_after;
    std::vector<LogLine> log;
};

// size is what the caller claims and buffer_bytes is what is really allocated. The reply holds
// copies, since the buffer is freed on return.
Reply ask(int query, unsigned int fourcc, int size, size_t buffer_bytes) {
    Answer a(buffer_bytes);
    // The query gets a pointer to this copy, so size_after shows whether the call changed it.
    int answer_size = size;
    svcp_test::clear_log();
    Reply r;
    r.result = svid_get_mm_spec(query, fourcc, a.buf.data(), &answer_size);
    r.words = r.result == SVCP_OK ? a.words() : std::vector<uint32_t>{};
    r.untouched = a.untouched();
    r.size_after = answer_size;
    r.log = svcp_test::logged_lines();
    return r;
}

// Priority 5 is Android's warning level. The letter b in the text tells this check's line from
// that of spec_vid_check_mediatype_a.
std::vector<LogLine> warning_b(int media_type) {
    return {{5, "MM_SPEC_CHK", "not supported media type b(" + std::to_string(media_type) + ")"}};
}

// The answer gives the picture both ways round, 4096x2160 and then 2160x4096, so it is four words
// or 16 bytes.
const std::vector<uint32_t> kUltraHd = {4096, 2160, 2160, 4096};
const std::vector<uint32_t> kFullHd = {1920, 1088, 1088, 1920};

TEST(CapabilityQuery, LargestPictureOfH264Is4096x2160) {
    Reply r = ask(SVCP_QUERY_MAX_RESOLUTION, fourcc("avc1"), 16, 16);
    EXPECT_EQ(r.result, SVCP_OK);
    EXPECT_EQ(r.words, kUltraHd);
    EXPECT_TRUE(r.log.empty());

    // The buffer has room for the full answer, so the refusal can only come from the claimed size
    // of 4.
    Reply small = ask(SVCP_QUERY_MAX_RESOLUTION, fourcc("avc1"), 4, 16);
    EXPECT_EQ(small.result, SVCP_SIZE_MISMATCH);
    EXPECT_TRUE(small.untouched);
    EXPECT_TRUE(small.log.empty());
}

TEST(CapabilityQuery, AnswersEveryQueryForServedFourccs) {
    struct Case {
        const char* fourcc;
        uint32_t supported;
        std::vector<uint32_t> largest;
        uint32_t details;
    } cases[] = {
        {"avc1", 1, kUltraHd, 0}, {"VP80", 1, kUltraHd, 0}, {"hvc1", 1, kUltraHd, 1}, {"vp09", 1, kUltraHd, 0},
        {"mp4v", 1, kFullHd, 0},  {"WVC1", 1, kFullHd, 0},  {"WMV3", 1, kFullHd, 0},  {"mp4a", 1, kFullHd, 0},
        {"WMA2", 1, kFullHd, 0},  {"cook", 1, kFullHd, 0},
    };
    for (const Case& c : cases) {
        unsigned int f = fourcc(c.fourcc);
        // The flag bit is the caller's: the answer is the same with it set.
        for (unsigned int flag : {0u, 0x80000000u}) {
            SCOPED_TRACE(std::string(c.fourcc) + (flag ? " with flag" : ""));
            Reply s = ask(SVCP_QUERY_SUPPORT_CODEC, f | flag, 4, 4);
            EXPECT_EQ(s.result, SVCP_OK);
            EXPECT_EQ(s.words, std::vector<uint32_t>{c.supported});
            Reply m = ask(SVCP_QUERY_MAX_RESOLUTION, f | flag, 16, 16);
            EXPECT_EQ(m.result, SVCP_OK);
            EXPECT_EQ(m.words, c.largest);
            Reply d = ask(SVCP_QUERY_CODEC_DETAILS, f | flag, 4, 4);
            EXPECT_EQ(d.result, SVCP_OK);
            EXPECT_EQ(d.words, std::vector<uint32_t>{c.details});
            for (const Reply* r : {&s, &m, &d}) {
                EXPECT_EQ(r->size_after, r == &m ? 16 : 4);  // the size word is never written
                EXPECT_TRUE(r->log.empty());
            }
        }
    }
}

TEST(CapabilityQuery, WrongAnswerSizeLeavesBufferUntouched) {
    struct Case {
        int query;
        std::vector<int> wrong_sizes;
    } cases[] = {
        {SVCP_QUERY_SUPPORT_CODEC, {0, 1, 3, 5, 8, 16, -4}},
        {SVCP_QUERY_MAX_RESOLUTION, {0, 4, 8, 12, 15, 17, 32, -16}},
        {SVCP_QUERY_CODEC_DETAILS, {0, 1, 3, 5, 8, 16, -4}},
    };
    for (const Case& c : cases) {
        for (const char* f : {"avc1", "hvc1", "mp4v"}) {
            for (int size : c.wrong_sizes) {
                SCOPED_TRACE(std::to_string(c.query) + " " + f + " size " + std::to_string(size));
                // 32 bytes cover the largest size claimed above, so a wrongly written answer lands
                // inside the buffer, where untouched finds it.
                Reply r = ask(c.query, fourcc(f), size, 32);
                EXPECT_EQ(r.result, SVCP_SIZE_MISMATCH);
                EXPECT_TRUE(r.untouched);
                EXPECT_EQ(r.size_after, size);
                EXPECT_TRUE(r.log.empty());
            }
        }
    }
}

TEST(CapabilityQuery, RefusedMediaTypeWarnsWhateverTheQueryAndSize) {
    // An unmapped FourCC comes back from the map as media type 0.
    for (unsigned int f : {fourcc("zzzz"), 0u, fourcc("zzzz") | 0x80000000u}) {
        // 103 and -1 are not query codes, yet the media type result is expected for them as well,
        // so the media type has to be tested before the query code and the size.
        const int queries[] = {SVCP_QUERY_SUPPORT_CODEC, SVCP_QUERY_MAX_RESOLUTION, SVCP_QUERY_CODEC_DETAILS, 103, -1};
        for (int query : queries) {
            for (int size : {4, 16, 0}) {
                SCOPED_TRACE(std::to_string(query) + " size " + std::to_string(size));
                Reply r = ask(query, f, size, 16);
                EXPECT_EQ(r.result, SVCP_MEDIA_TYPE_UNSUPPORTED);
                EXPECT_TRUE(r.untouched);
                EXPECT_EQ(r.log, warning_b(0));
            }
        }
    }
}

// avc1 is a served type and 16 is a valid size for the resolution query, which leaves the query
// code as the only ground for refusal.
TEST(CapabilityQuery, UnknownQueryCodeIsRefusedSilently) {
    for (int query : {0, 99, 103, 104, -100, 0x7FFFFFFF}) {
        SCOPED_TRACE(query);
        Reply r = ask(query, fourcc("avc1"), 16, 16);
        EXPECT_EQ(r.result, SVCP_SPEC_REFUSED);
        EXPECT_TRUE(r.untouched);
        EXPECT_TRUE(r.log.empty());
    }
}

// The check works as a list of refusals, so a code it does not know is served, even -1 or 332.
// Many of the served values are direct neighbours of refused ones, such as 107 and 110 around 108
// and 109, or 298 and 300 around 299.
TEST(CapabilityQueryMediaType, RefusesOnlyTheListedCodes) {
    for (int mt : {0, 100, 101, 108, 109, 111, 112, 299}) {
        svcp_test::clear_log();
        EXPECT_EQ(android::spec_vid_check_mediatype_b(mt), SVCP_MEDIA_TYPE_UNSUPPORTED) << mt;
        EXPECT_EQ(svcp_test::logged_lines(), warning_b(mt));
    }
    // Named and unnamed codes alike, audio included, are served.
    for (int mt : {-1, 1, 99, 102, 103, 104, 107, 110, 113, 118, 121, 298, 300, 306, 313, 332}) {
        svcp_test::clear_log();
        EXPECT_EQ(android::spec_vid_check_mediatype_b(mt), SVCP_OK) << mt;
        EXPECT_TRUE(svcp_test::logged_lines().empty());
    }
}

// The answer functions called directly with a media type: 108 is reachable
// only this way, since the entry refuses it first.
TEST(CapabilityAnswers, EachMediaTypeGetsItsTableAnswers) {
    struct Case {
        int media_type;
        uint32_t supported;
        // A reference is enough, as both tables live at namespace scope and outlast the cases.
        const std::vector<uint32_t>& largest;
        uint32_t details;
    } cases[] = {
        {104, 1, kUltraHd, 0}, {119, 1, kUltraHd, 0}, {120, 1, kUltraHd, 1}, {121, 1, kUltraHd, 0},
        {102, 1, kFullHd, 0},  {103, 1, kFullHd, 0},  {105, 1, kFullHd, 0},  {107, 1, kFullHd, 0},
        {108, 0, kFullHd, 0},  {118, 1, kFullHd, 0},  {122, 1, kFullHd, 0},  {306, 1, kFullHd, 0},
        {0, 1, kFullHd, 0},    {-120, 1, kFullHd, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.media_type);
        Answer s(4), m(16), d(4);
        // four serves two calls and is checked after both, so a write by either one shows.
        int four = 4, sixteen = 16;
        EXPECT_EQ(android::spec_vid_get_support_codec(c.media_type, s.buf.data(), &four), SVCP_OK);
        EXPECT_EQ(s.words(), std::vector<uint32_t>{c.supported});
        EXPECT_EQ(android::spec_vid_get_max_resolution(c.media_type, m.buf.data(), &sixteen), SVCP_OK);
        EXPECT_EQ(m.words(), c.largest);
        EXPECT_EQ(android::spec_vid_get_codec_details(c.media_type, d.buf.data(), &four), SVCP_OK);
        EXPECT_EQ(d.words(), std::vector<uint32_t>{c.details});
        EXPECT_EQ(four, 4);
        EXPECT_EQ(sixteen, 16);
    }
}

// The caller's buffer need not be aligned for 32-bit words.
TEST(CapabilityAnswers, WritesUnalignedBuffer) {
    // One leading byte plus the 16-byte answer: starting at offset 1 makes the address odd, and
    // the answer ends exactly at the end of the buffer.
    HeapBuffer buf(std::vector<uint8_t>(17, kUntouched));
    int sixteen = 16;
    ASSERT_EQ(android::spec_vid_get_max_resolution(SVCP_MT_HEVC, buf.data() + 1, &sixteen), SVCP_OK);
    uint32_t w[4];
    // Read back with memcpy, since a 32-bit load from this address would itself be misaligned.
    std::memcpy(w, buf.data() + 1, sizeof w);
    EXPECT_EQ(std::vector<uint32_t>(w, w + 4), kUltraHd);
    // The byte in front of the answer must keep its marker, so a write rounded down to an aligned
    // address would be noticed.
    EXPECT_EQ(buf.data()[0], kUntouched);
}

}  // namespace
