// SPDX-License-Identifier: Apache-2.0
// Scan throughput: 4 KiB to 16 MiB of bytes without a start code of
// interest, then the parameter sets.  Beside svcp's checkers stand the peers'
// scans, svcp's find_start_code alone, and two references: the memchr search
// (memchr for the 01 byte and a look back, the practical limit) and a plain
// byte loop.
#include "scan_inputs.h"

#include <cstring>

#include "bitstream/start_code.h"

namespace svcp_bench {
namespace {

constexpr uint32_t kSizes[] = {4u << 10, 64u << 10, 1u << 20, 16u << 20};

const char* size_name(uint32_t n) {
    switch (n) {
    case 4u << 10: return "4KiB";
    case 64u << 10: return "64KiB";
    case 1u << 20: return "1MiB";
    default: return "16MiB";
    }
}

// Random bytes with every 00 00 01 broken (its 01 becomes 02), and a first
// byte that cannot open an H.263 short video header.
Bytes random_junk(uint32_t n) {
    Bytes b(n);
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (uint32_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        b[i] = static_cast<uint8_t>(x >> 24);
    }
    for (uint32_t i = 0; i + 2 < n; ++i)
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1) b[i + 2] = 2;
    b[0] = 0xFF;
    return b;
}

Bytes repeated(uint32_t n, const Bytes& unit) {
    Bytes b(n);
    for (uint32_t i = 0; i < n; ++i) b[i] = unit[i % unit.size()];
    return b;
}

struct Kind {
    const char* name;
    Bytes (*make)(uint32_t);
};

// clang-format off
const Kind kKinds[] = {
    {"random", random_junk},
    {"zeros", [](uint32_t n) { return Bytes(n, 0); }},
    {"00_00_01_01", [](uint32_t n) { return repeated(n, {0, 0, 1, 1}); }},
    {"00_00_03", [](uint32_t n) { return repeated(n, {0, 0, 3}); }},
};
// clang-format on

struct Tail {
    Codec codec;
    const char* name;
    const char* path;
};

const Tail kTails[] = {
    {Codec::H264, "h264", "tests/data/h264/high_1920x1080.264"},
    {Codec::Hevc, "hevc", "tests/data/hevc/main_1920x1080.bin"},
    {Codec::Mpeg4, "mpeg4", "tests/data/mp4v/simple_640x480.bin"},
};

// The references search the same window as find_start_code: a prefix at q
// with q <= last.  Each is a call of its own, as find_start_code is.
__attribute__((noinline)) uint32_t memchr_search(const unsigned char* data, uint32_t from, uint32_t last) {
    const unsigned char* p = data + from + 2;
    const unsigned char* stop = data + last + 3;
    while (p < stop) {
        p = static_cast<const unsigned char*>(std::memchr(p, 0x01, static_cast<size_t>(stop - p)));
        if (p == nullptr) return kNoStartCode;
        if (p[-1] == 0 && p[-2] == 0) return static_cast<uint32_t>(p - 2 - data);
        ++p;
    }
    return kNoStartCode;
}

__attribute__((noinline)) uint32_t byte_loop(const unsigned char* data, uint32_t from, uint32_t last) {
    for (uint32_t q = from; q <= last; ++q)
        if (data[q] == 0 && data[q + 1] == 0 && data[q + 2] == 1) return q;
    return kNoStartCode;
}

// What the counting loop costs without a search: subtracted from the short
// searches, where it is a good part of the figure.
__attribute__((noinline)) uint32_t no_search(const unsigned char*, uint32_t, uint32_t) { return kNoStartCode; }

struct SearchState {
    std::shared_ptr<const Bytes> input;
};

// Every start code in the buffer, stepping one byte past each as the
// checkers do past one of no interest.
template <uint32_t (*Search)(const unsigned char*, uint32_t, uint32_t)>
Answer count_start_codes(SearchState* s) {
    const unsigned char* d = s->input->data();
    uint32_t last = static_cast<uint32_t>(s->input->size()) - 3;
    uint32_t found = 0;
    for (uint32_t p = 0;;) {
        uint32_t q = Search(d, p, last);
        if (q == kNoStartCode) break;
        ++found;
        p = q + 1;
    }
    return {0, found, 0};
}

template <uint32_t (*Search)(const unsigned char*, uint32_t, uint32_t)>
Case search_case(const std::string& group, const char* subject, std::shared_ptr<const Bytes> input) {
    auto s = std::make_shared<SearchState>();
    s->input = std::move(input);
    uint64_t n = s->input->size();
    Case c = make_case(group, subject, s, &count_start_codes<Search>, n);
    c.check_size = false;
    return c;
}

void append(std::vector<Case>& all, std::vector<Case> more) {
    for (Case& c : more) all.push_back(std::move(c));
}

// Under 64 bytes: the length of a configuration, where the search is
// mostly its first bytes.
constexpr uint32_t kShortSizes[] = {8, 16, 32, 63};

}  // namespace

std::vector<Case> short_search_cases(const std::string& filter) {
    std::vector<Case> all;
    for (const Kind& k : kKinds) {
        for (uint32_t n : kShortSizes) {
            std::string group = std::string("short/") + k.name + "/" + std::to_string(n) + "B";
            if (!wanted(group, filter)) continue;
            Bytes b = k.make(n);
            b.shrink_to_fit();
            auto input = std::make_shared<const Bytes>(std::move(b));
            all.push_back(search_case<find_start_code>(group, "find_start_code", input));
            all.push_back(search_case<memchr_search>(group, "memchr search", input));
            all.push_back(search_case<byte_loop>(group, "byte loop", input));
            all.push_back(search_case<no_search>(group, "no search", input));
        }
    }
    return all;
}

std::vector<Case> scan_cases(const std::string& filter) {
    std::vector<Case> all;
    for (const Tail& t : kTails) {
        Bytes tail = read_file(t.path);
        for (const Kind& k : kKinds) {
            for (uint32_t n : kSizes) {
                std::string group = std::string("scan/") + k.name + "/" + size_name(n) + "/" + t.name;
                if (!wanted(group, filter)) continue;
                if (tail.empty()) {
                    all.push_back(unavailable_case(group, "svcp checker", std::string("fixture missing: ") + t.path));
                    continue;
                }
                Bytes b = k.make(n);
                b.insert(b.end(), tail.begin(), tail.end());
                b.shrink_to_fit();
                auto input = std::make_shared<const Bytes>(std::move(b));
                all.push_back(checker_case_for(t.codec, group, "svcp checker", input));
                if (t.codec == Codec::H264) {
                    all.push_back(search_case<find_start_code>(group, "find_start_code", input));
                    all.push_back(search_case<memchr_search>(group, "memchr search", input));
                    all.push_back(search_case<byte_loop>(group, "byte loop", input));
                }
                append(all, gst_cases(t.codec, group, input));
                append(all, ffmpeg_cases(t.codec, group, input));
            }
        }
    }
    return all;
}

}  // namespace svcp_bench
