// SPDX-License-Identifier: Apache-2.0
// Runs a header checker, or the whole video entry point, the way the device's
// framework does: on an exact-size heap copy of the input, with the context
// or the output record starting dirty.
#ifndef SVCP_TESTS_CHECKER_HARNESS_H
#define SVCP_TESTS_CHECKER_HARNESS_H

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "heap_buffer.h"
#include "log_capture.h"
#include "svcp.h"

namespace svcp_test {

// svcp_fourcc of the first four characters of s, for FourCCs held in tables.
constexpr uint32_t fourcc(const char* s) {
    const char text[5] = {s[0], s[1], s[2], s[3], '\0'};
    return svcp_fourcc(text);
}

// A checker's result and the context it filled, which lives in a heap block
// of exactly the context's size, so AddressSanitizer sees a write past it.
template <typename Ctx>
struct Checked {
    int result = 0;
    std::unique_ptr<Ctx> owner{new Ctx};
    Ctx& ctx = *owner;
    const Ctx* operator->() const { return owner.get(); }

    Checked() = default;
    Checked(Checked&&) = default;
    Checked& operator=(Checked&& o) {
        result = o.result;
        ctx = o.ctx;
        return *this;
    }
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

inline bool all_zero(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i] != 0) return false;
    return true;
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
