// svd_vp8_check on any byte string, in a context allocated as the video entry point
// allocates it (uninitialised, exactly the record's size).
#include "fuzz_input.h"
#include "svcp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    svcp_fuzz::ExactCopy input(data, size);
    auto* ctx = static_cast<_SVD_VP8_CTX*>(chk_alloc_ctx(SVCP_MT_VP8));
    if (ctx == nullptr) return 0;
    int result = svd_vp8_check(input.data(), input.size(), ctx);
    svcp_fuzz::expect_result("svd_vp8_check", result, {SVCP_OK, SVCP_VP8_NO_INPUT, SVCP_NO_HEADER});
    if (result == SVCP_OK) svcp_fuzz::expect(ctx->width != 0 || ctx->height != 0, "VP8 size on 0");
    chk_free_ctx(ctx);
    return 0;
}
