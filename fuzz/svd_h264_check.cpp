// SPDX-License-Identifier: Apache-2.0
// svd_h264_check on any byte string, twice: in a context left all 0x00 and in
// one left all 0xFF, as the entry point's uninitialised allocation may leave it.
#include "fuzz_input.h"
#include "svcp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    svcp_fuzz::ExactCopy input(data, size);
    svcp_fuzz::TwoContexts<_SVD_H264_CTX> ctx;
    svcp_fuzz::check_in_both("svd_h264_check", svd_h264_check, input, ctx, svcp_test::kH264CheckResults);
    // The whole context is cleared at entry.
    ctx.expect_same_bytes(0, sizeof(_SVD_H264_CTX), "context holds only what the parse wrote");
    // The slice-group id array lives only while a PPS is parsed.
    svcp_fuzz::expect(ctx.zeros()->pps.slice_group_id == nullptr, "pps.slice_group_id released");
    return 0;
}
