// SPDX-License-Identifier: Apache-2.0
// The three entry points on many threads at once, each call with its own
// input and output records over configuration bytes that all threads share
// read-only.  Every answer must equal the single-threaded one; under
// ThreadSanitizer any shared state the library keeps shows up as a race.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "checker_harness.h"
#include "codec_list.h"
#include "heap_buffer.h"
#include "log_capture.h"
#include "real_fixtures.h"
#include "svcp.h"

using Bytes = std::vector<uint8_t>;

namespace {

using svcp_test::fourcc;

enum class Entry { video, audio, query };

struct Request {
    Entry entry;
    unsigned int fourcc;
    svcp_test::HeapBuffer* data;  // shared by every thread, read only
    int query;
    int answer_size;
};

// Result code and the whole output record (or answer words) of one call.
struct Answer {
    int result = 0;
    uint8_t record[64] = {};
    bool operator==(const Answer& o) const {
        return result == o.result && std::memcmp(record, o.record, sizeof record) == 0;
    }
};

Answer run(const Request& q) {
    Answer a;
    switch (q.entry) {
    case Entry::video: {
        SConfigParserIn in{q.data->data(), q.data->size(), q.fourcc};
        android::SVidConfigParserOut out;
        std::memset(&out, 0xA5, sizeof out);
        a.result = svid_config_parser(&in, &out);
        static_assert(sizeof out <= sizeof a.record);
        std::memcpy(a.record, &out, sizeof out);
        break;
    }
    case Entry::audio: {
        SConfigParserIn in{q.data->data(), q.data->size(), q.fourcc};
        android::SAudConfigParserOut out;
        std::memset(&out, 0xA5, sizeof out);
        a.result = saud_config_parser(&in, &out);
        std::memcpy(a.record, &out, sizeof out);
        break;
    }
    case Entry::query: {
        uint32_t words[4] = {0xA5A5A5A5u, 0xA5A5A5A5u, 0xA5A5A5A5u, 0xA5A5A5A5u};
        int size = q.answer_size;
        a.result = svid_get_mm_spec(q.query, q.fourcc, words, &size);
        std::memcpy(a.record, words, sizeof words);
        break;
    }
    }
    return a;
}

std::vector<svcp_test::HeapBuffer> load_fixtures() {
    std::vector<svcp_test::HeapBuffer> out;
    for (const auto& f : svcp_test::real_fixtures()) out.emplace_back(f.bytes);
    return out;
}

}  // namespace

TEST(Concurrency, EntryPointsOnManyThreadsAnswerAsOnOne) {
    std::vector<svcp_test::HeapBuffer> fixtures = load_fixtures();
    ASSERT_FALSE(fixtures.empty());

    // Every fixture under every FourCC family, so each thread runs every
    // checker, refusals with their log lines included; plus the queries.
    std::vector<Request> requests;
    for (auto& f : fixtures) {
        for (const auto& v : svcp_test::kVideoCodecRows)
            requests.push_back({Entry::video, fourcc(v.fourcc) | SVCP_FOURCC_FLAG, &f, 0, 0});
        for (const auto& a : svcp_test::kAudioCodecRows) requests.push_back({Entry::audio, fourcc(a.fourcc), &f, 0, 0});
    }
    for (int query : {100, 101, 102, 103})  // the three query codes and an unknown one
        for (const auto& v : svcp_test::kVideoCodecRows)
            for (int size : {4, 16}) requests.push_back({Entry::query, fourcc(v.fourcc), nullptr, query, size});

    std::vector<Answer> expected;
    for (const Request& q : requests) expected.push_back(run(q));

    constexpr int kThreads = 8;
    constexpr int kRounds = 16;
    std::atomic<size_t> mismatches{0};
    std::atomic<size_t> first_mismatch{SIZE_MAX};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread walks the requests from its own starting point, so
            // different checkers overlap in time.
            size_t n = requests.size();
            for (int round = 0; round < kRounds; ++round)
                for (size_t i = 0; i < n; ++i) {
                    size_t k = (i + t * n / kThreads) % n;
                    if (!(run(requests[k]) == expected[k])) {
                        ++mismatches;
                        size_t none = SIZE_MAX;
                        first_mismatch.compare_exchange_strong(none, k);
                    }
                }
        });
    }
    for (auto& th : threads) th.join();
    svcp_test::clear_log();

    EXPECT_EQ(mismatches.load(), 0u) << "first differing request: " << first_mismatch.load();
}
