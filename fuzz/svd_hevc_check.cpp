// svd_hevc_check on any byte string, in a context allocated as the video entry point
// allocates it (uninitialised, exactly the record's size).
#include "fuzz_input.h"
#include "svcp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    svcp_fuzz::ExactCopy input(data, size);
    auto* ctx = static_cast<_SVD_HEVC_CTX*>(chk_alloc_ctx(SVCP_MT_HEVC));
    if (ctx == nullptr) return 0;
    int result = svd_hevc_check(input.data(), input.size(), ctx);
    svcp_fuzz::expect_result("svd_hevc_check", result, {SVCP_OK, SVCP_NO_HEADER, SVCP_HEVC_ERROR});
    svcp_fuzz::expect(ctx->sar == 0, "HEVC sar is 0");
    chk_free_ctx(ctx);
    return 0;
}
