// svd_wmv9_check on any byte string, in a context allocated as the video entry point
// allocates it (uninitialised, exactly the record's size).
#include "fuzz_input.h"
#include "svcp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    svcp_fuzz::ExactCopy input(data, size);
    auto* ctx = static_cast<_SVD_WMV_CTX*>(chk_alloc_ctx(SVCP_MT_VC1));
    if (ctx == nullptr) return 0;
    int result = svd_wmv9_check(input.data(), input.size(), ctx);
    svcp_fuzz::expect_result("svd_wmv9_check", result, {SVCP_OK, SVCP_NO_HEADER, SVCP_WMV_ERROR});
    chk_free_ctx(ctx);
    return 0;
}
