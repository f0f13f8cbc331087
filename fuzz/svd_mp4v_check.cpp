// svd_mp4v_check on any byte string, in a context allocated as the video entry point
// allocates it (uninitialised, exactly the record's size).
#include "fuzz_input.h"
#include "svcp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    svcp_fuzz::ExactCopy input(data, size);
    auto* ctx = static_cast<_SVD_SMP4VD_CTX*>(chk_alloc_ctx(SVCP_MT_MPEG4));
    if (ctx == nullptr) return 0;
    int result = svd_mp4v_check(input.data(), static_cast<int>(input.size()), ctx);
    svcp_fuzz::expect_result("svd_mp4v_check", result, {SVCP_OK, SVCP_NO_HEADER, SVCP_MP4V_UNSUPPORTED, SVCP_MP4V_MALFORMED});
    if (result == SVCP_OK) svcp_fuzz::expect(ctx->width != -1 && ctx->height != -1, "MPEG-4 size found on 0");
    chk_free_ctx(ctx);
    return 0;
}
