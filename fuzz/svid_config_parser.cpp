// SPDX-License-Identifier: Apache-2.0
// The video entry point: FourCC from the first byte (fourcc_select.h), the
// rest as the configuration in a block of exactly its size.
#include "fourcc_select.h"
#include "fuzz_input.h"
#include "svcp.h"

// Drives one parser call per input and checks the result code, the output record and the caller's
// flag bit, whatever the outcome.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    uint32_t fourcc = svcp_fuzz::select_fourcc(data[0]);
    svcp_fuzz::ExactCopy config(data + 1, size - 1);

    // A one-byte input selects a FourCC only, so the parser gets a null pointer with size 0.
    SConfigParserIn in{size > 1 ? config.data() : nullptr, config.size(), fourcc};
    android::SVidConfigParserOut out;
    // The non-zero fill makes any output field the parser leaves unwritten fail the zero checks
    // below.
    std::memset(&out, 0xA5, sizeof out);
    int result = svid_config_parser(&in, &out);
    svcp_fuzz::expect_result("svid_config_parser", result, svcp_test::kVideoEntryResults);
    svcp_fuzz::expect(out.ctx == nullptr, "out->ctx null on return");
    // Compares with the local copy, since the parser clears bit 31 in in.fourcc.
    svcp_fuzz::expect(out.fourcc_flag == (fourcc & SVCP_FOURCC_FLAG), "fourcc_flag is bit 31");
    svcp_fuzz::expect((in.fourcc & SVCP_FOURCC_FLAG) == 0, "bit 31 cleared in the caller's record");
    for (uint32_t r : out.reserved) svcp_fuzz::expect(r == 0, "reserved words 0");
    // A refusal is exempt like success, so its fields may be non-zero.
    if (result != SVCP_OK && result != SVCP_REFUSED)
        svcp_fuzz::expect(out.width == 0 && out.height == 0 && out.profile == 0 && out.level == 0 && out.sar == 0 &&
                              out.data_partitioned == 0 && out.interlaced == 0,
                          "fields 0-3 and 5-7 stay 0 when the check fails");
    return 0;
}
