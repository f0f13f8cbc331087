// SPDX-License-Identifier: Apache-2.0
// svd_mp4v_check on any byte string, twice: in a context left all 0x00 and in
// one left all 0xFF, as the entry point's uninitialised allocation may leave it.
#include "fuzz_input.h"
#include "svcp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    svcp_fuzz::ExactCopy input(data, size);
    svcp_fuzz::TwoContexts<_SVD_SMP4VD_CTX> ctx;
    const int result =
        svcp_fuzz::check_in_both("svd_mp4v_check", svd_mp4v_check, input, ctx, svcp_test::kMp4vCheckResults);
    ctx.expect_same_bytes(0, sizeof(_SVD_SMP4VD_CTX), "context holds only what the parse wrote");
    if (result == SVCP_OK)
        svcp_fuzz::expect(ctx.zeros()->width != -1 && ctx.zeros()->height != -1, "MPEG-4 size found on 0");
    return 0;
}
