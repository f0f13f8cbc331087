// Runs a header checker, or the whole video entry point, the way the device's
// framework does: on an exact-size heap copy of the input, with the context
// or the output record starting dirty.
#ifndef SVCP_TESTS_CHECKER_HARNESS_H
#define SVCP_TESTS_CHECKER_HARNESS_H

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "heap_buffer.h"
#include "log_capture.h"
#include "svcp.h"

namespace svcp_test {

constexpr uint32_t fourcc(const char* s) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

template <typename Ctx>
struct Checked {
    int result;
    Ctx ctx;
};

// The context starts as allocator garbage, as the front end hands it over.
template <typename Ctx, typename Size>
Checked<Ctx> run_checker(int (*checker)(unsigned char*, Size, Ctx*), const std::vector<uint8_t>& bytes,
                         size_t n = SIZE_MAX) {
    HeapBuffer buf(bytes, n);
    Checked<Ctx> c;
    std::memset(&c.ctx, 0xAB, sizeof c.ctx);
    c.result = checker(buf.data(), static_cast<Size>(buf.size()), &c.ctx);
    return c;
}

struct Parsed {
    int result;
    android::SVidConfigParserOut out;
    std::vector<LogLine> log;
};

// svid_config_parser on the first n bytes; every return leaves ctx null.
inline Parsed parse_video(uint32_t fourcc_code, const std::vector<uint8_t>& bytes, size_t n = SIZE_MAX) {
    HeapBuffer buf(bytes, n);
    SConfigParserIn in{buf.data(), buf.size(), fourcc_code};
    Parsed p;
    std::memset(&p.out, 0xCD, sizeof p.out);
    clear_log();
    p.result = svid_config_parser(&in, &p.out);
    p.log = logged_lines();
    EXPECT_EQ(p.out.ctx, nullptr);
    return p;
}

}  // namespace svcp_test

#endif
