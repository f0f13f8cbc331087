// SPDX-License-Identifier: Apache-2.0
// svd_wmv9_check on any byte string, twice: in a context left all 0x00 and in
// one left all 0xFF, as the entry point's uninitialised allocation may leave it.
#include "fuzz_input.h"
#include "svcp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    svcp_fuzz::ExactCopy input(data, size);
    svcp_fuzz::TwoContexts<_SVD_WMV_CTX> ctx;
    const int result =
        svcp_fuzz::check_in_both("svd_wmv9_check", svd_wmv9_check, input, ctx, svcp_test::kWmv9CheckResults);
    // Bytes 12 to 31 are cleared at entry; 0 to 11 are written on success.
    ctx.expect_same_bytes(result == SVCP_OK ? 0 : 12, sizeof(_SVD_WMV_CTX), "context holds only what the check wrote");
    return 0;
}
