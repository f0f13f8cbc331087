// svd_vp9_check on any byte string, in a context allocated as the video entry point
// allocates it (uninitialised, exactly the record's size).
#include "fuzz_input.h"
#include "svcp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    svcp_fuzz::ExactCopy input(data, size);
    auto* ctx = static_cast<_SVD_VP9_CTX*>(chk_alloc_ctx(SVCP_MT_VP9));
    if (ctx == nullptr) return 0;
    int result = svd_vp9_check(input.data(), input.size(), ctx);
    svcp_fuzz::expect_result("svd_vp9_check", result, {SVCP_OK, SVCP_VP9_TOO_SHORT, SVCP_SIZE_MISMATCH, SVCP_VP9_UNUSABLE});
    if (result == SVCP_OK) svcp_fuzz::expect(ctx->profile <= 2 && ctx->frame_type == 0, "VP9 key frame of profile 0..2 on 0");
    chk_free_ctx(ctx);
    return 0;
}
