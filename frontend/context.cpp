// Per-call check contexts: one allocation sized to the media type's record,
// uninitialised (each checker clears what it uses).
#include <cstdlib>

#include "svcp.h"

namespace {

struct ContextSize {
    int media_type;
    size_t size;
};

constexpr ContextSize kContextSizes[] = {
    {SVCP_MT_MPEG4, sizeof(_SVD_SMP4VD_CTX)}, {SVCP_MT_H264, sizeof(_SVD_H264_CTX)},
    {SVCP_MT_VC1, sizeof(_SVD_WMV_CTX)},      {SVCP_MT_WMV3, sizeof(_SVD_WMV_CTX)},
    {SVCP_MT_VP8, sizeof(_SVD_VP8_CTX)},      {SVCP_MT_HEVC, sizeof(_SVD_HEVC_CTX)},
    {SVCP_MT_VP9, sizeof(_SVD_VP9_CTX)},
};

}  // namespace

extern "C" void* chk_alloc_ctx(int media_type) {
    for (const ContextSize& c : kContextSizes)
        if (c.media_type == media_type) return std::malloc(c.size);
    return nullptr;
}

extern "C" int chk_free_ctx(void* ctx) {
    std::free(ctx);
    return 0;
}
