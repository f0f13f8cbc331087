// SPDX-License-Identifier: Apache-2.0
// The capability queries.  Input: query code, FourCC and answer size, each a
// little-endian 32-bit word (fuzz/corpus/svid_get_mm_spec/README.md).  The
// answer buffer is a block of exactly the stated size (0 to 64 bytes), so a
// write past what the caller offered is caught.
#include "bitstream/little_endian.h"
#include "fuzz_input.h"
#include "svcp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 12) return 0;
    int query = static_cast<int>(le32_at(data));
    unsigned int fourcc = le32_at(data + 4);
    int answer_size = static_cast<int>(le32_at(data + 8));
    size_t block = answer_size < 0 ? 0 : answer_size > 64 ? 64 : static_cast<size_t>(answer_size);

    uint8_t pattern[64];
    std::memset(pattern, 0x5A, sizeof pattern);
    svcp_fuzz::ExactCopy answer(pattern, block);
    int size_word = answer_size;
    int result = svid_get_mm_spec(query, fourcc, answer.data(), &size_word);
    svcp_fuzz::expect_result("svid_get_mm_spec", result, svcp_test::kQueryResults);
    svcp_fuzz::expect(size_word == answer_size, "answer size word never written");
    if (result != SVCP_OK)
        svcp_fuzz::expect(block == 0 || std::memcmp(answer.data(), pattern, block) == 0,
                          "answer buffer untouched on failure");
    return 0;
}
