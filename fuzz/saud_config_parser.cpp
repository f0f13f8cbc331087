// SPDX-License-Identifier: Apache-2.0
// The audio entry point: FourCC from the first byte (fourcc_select.h), the
// rest as the configuration in a block of exactly its size.
#include "fourcc_select.h"
#include "fuzz_input.h"
#include "svcp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    uint32_t fourcc = svcp_fuzz::select_fourcc(data[0]);
    svcp_fuzz::ExactCopy config(data + 1, size - 1);

    SConfigParserIn in{size > 1 ? config.data() : nullptr, config.size(), fourcc};
    android::SAudConfigParserOut out;
    std::memset(&out, 0xA5, sizeof out);
    int result = saud_config_parser(&in, &out);
    svcp_fuzz::expect_result("saud_config_parser", result, svcp_test::kAudioResults);
    svcp_fuzz::expect(in.fourcc == fourcc && in.size == config.size(), "input record untouched");
    for (uint32_t r : out.reserved) svcp_fuzz::expect(r == 0, "reserved words 0");
    return 0;
}
