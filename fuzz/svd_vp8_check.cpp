// SPDX-License-Identifier: Apache-2.0
// svd_vp8_check on any byte string, twice: in a context left all 0x00 and in
// one left all 0xFF, as the entry point's uninitialised allocation may leave it.
#include "fuzz_input.h"
#include "svcp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    svcp_fuzz::ExactCopy input(data, size);
    svcp_fuzz::TwoContexts<_SVD_VP8_CTX> ctx;
    const int result =
        svcp_fuzz::check_in_both("svd_vp8_check", svd_vp8_check, input, ctx, svcp_test::kVp8CheckResults);
    if (result != SVCP_VP8_NO_INPUT)
        ctx.expect_same_bytes(0, sizeof(_SVD_VP8_CTX), "context holds only what the check wrote");
    if (result == SVCP_OK) svcp_fuzz::expect(ctx.zeros()->width != 0 || ctx.zeros()->height != 0, "VP8 size on 0");
    return 0;
}
