// svd_mp4v_check on any byte string, twice: in a context left all 0x00 and in
// one left all 0xFF, as the entry point's uninitialised allocation may leave it.
#include "fuzz_input.h"
#include "svcp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    svcp_fuzz::ExactCopy input(data, size);
    svcp_fuzz::TwoContexts<_SVD_SMP4VD_CTX> ctx;
    int result = svd_mp4v_check(input.data(), static_cast<int>(input.size()), ctx.zeros());
    svcp_fuzz::expect_result("svd_mp4v_check", result, svcp_test::kMp4vCheckResults);
    svcp_fuzz::expect(svd_mp4v_check(input.data(), static_cast<int>(input.size()), ctx.ones()) == result,
                      "result independent of what the context held");
    ctx.expect_same_bytes(0, sizeof(_SVD_SMP4VD_CTX), "context holds only what the parse wrote");
    if (result == SVCP_OK)
        svcp_fuzz::expect(ctx.zeros()->width != -1 && ctx.zeros()->height != -1, "MPEG-4 size found on 0");
    return 0;
}
