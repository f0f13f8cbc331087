// SPDX-License-Identifier: Apache-2.0
// Shared by the fuzz targets: every input is handed to the library in a heap
// block of exactly its size, so AddressSanitizer reports the first byte read
// past the caller's buffer; a result outside a function's documented set
// aborts, so libFuzzer keeps the input as a finding.
#ifndef SVCP_FUZZ_INPUT_H
#define SVCP_FUZZ_INPUT_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "documented_results.h"

namespace svcp_fuzz {

class ExactCopy {
public:
    ExactCopy(const uint8_t* data, size_t size) : size_(size), bytes_(new uint8_t[size]) {
        if (size) std::memcpy(bytes_.get(), data, size);
    }
    unsigned char* data() { return bytes_.get(); }
    unsigned int size() const { return static_cast<unsigned int>(size_); }

private:
    size_t size_;
    std::unique_ptr<uint8_t[]> bytes_;
};

inline void expect_result(const char* function, int result, const svcp_test::ResultSet& documented) {
    if (svcp_test::in_set(documented, result)) return;
    std::fprintf(stderr, "%s returned %d, which it is not documented to return\n", function, result);
    std::abort();
}

inline void expect(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "broken invariant: %s\n", what);
    std::abort();
}

// The entry point allocates a context without clearing it.  A checker runs
// once in a context of all 0x00 and once in one of all 0xFF: any difference
// in the result, or in bytes the checker defines, means it read a field it
// had not written.
template <typename Ctx>
class TwoContexts {
public:
    TwoContexts()
        : zeros_(static_cast<Ctx*>(std::malloc(sizeof(Ctx)))), ones_(static_cast<Ctx*>(std::malloc(sizeof(Ctx)))) {
        std::memset(zeros_, 0x00, sizeof(Ctx));
        std::memset(ones_, 0xFF, sizeof(Ctx));
    }
    ~TwoContexts() {
        std::free(zeros_);
        std::free(ones_);
    }
    TwoContexts(const TwoContexts&) = delete;
    TwoContexts& operator=(const TwoContexts&) = delete;
    Ctx* zeros() { return zeros_; }
    Ctx* ones() { return ones_; }
    void expect_same_bytes(size_t from, size_t to, const char* what) const {
        expect(std::memcmp(reinterpret_cast<const uint8_t*>(zeros_) + from,
                           reinterpret_cast<const uint8_t*>(ones_) + from, to - from) == 0,
               what);
    }

private:
    Ctx* zeros_;
    Ctx* ones_;
};

// The checker on the input in both contexts: its result, which must be in
// its documented set and the same in both.
template <typename Ctx, typename Size>
int check_in_both(const char* name, int (*checker)(unsigned char*, Size, Ctx*), ExactCopy& input, TwoContexts<Ctx>& ctx,
                  const svcp_test::ResultSet& documented) {
    const int result = checker(input.data(), static_cast<Size>(input.size()), ctx.zeros());
    expect_result(name, result, documented);
    expect(checker(input.data(), static_cast<Size>(input.size()), ctx.ones()) == result,
           "result independent of what the context held");
    return result;
}

}  // namespace svcp_fuzz

#endif
