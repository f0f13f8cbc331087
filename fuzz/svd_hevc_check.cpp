// SPDX-License-Identifier: Apache-2.0
// svd_hevc_check on any byte string, twice: in a context left all 0x00 and in
// one left all 0xFF, as the entry point's uninitialised allocation may leave it.
#include "fuzz_input.h"
#include "svcp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    svcp_fuzz::ExactCopy input(data, size);
    svcp_fuzz::TwoContexts<_SVD_HEVC_CTX> ctx;
    svcp_fuzz::check_in_both("svd_hevc_check", svd_hevc_check, input, ctx, svcp_test::kHevcCheckResults);
    ctx.expect_same_bytes(0, sizeof(_SVD_HEVC_CTX), "context holds only what the parse wrote");
    svcp_fuzz::expect(ctx.zeros()->sar == 0, "HEVC sar is 0");
    return 0;
}
