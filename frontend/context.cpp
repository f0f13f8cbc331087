// SPDX-License-Identifier: Apache-2.0
// Per-call check contexts: one allocation sized to the media type's record.
#include <cstdlib>

#include "frontend/codec_table.h"
#include "frontend/dispatch.h"
#include "svcp.h"

extern "C" void* chk_alloc_ctx(int media_type) {
    const VideoCodec* codec = find_video_codec(media_type);
    return codec != nullptr ? alloc_context(*codec) : nullptr;
}

extern "C" int chk_free_ctx(void* ctx) {
    std::free(ctx);
    return 0;
}
