// SPDX-License-Identifier: Apache-2.0
// Capability queries: fixed answers per media type about what this chipset's
// decoder offers, written into a buffer of the caller's of a fixed size.
#include <android/log.h>

#include <cstring>

#include "common/listed.h"
#include "svcp.h"

namespace {

// Media types the queries refuse; every other code, named or not, is served.
constexpr int kRefusedMediaTypes[] = {0, 100, 101, 108, 109, 111, 112, 299};

// The one media type that answers "not supported" when asked directly.
constexpr int kUnsupportedCodecs[] = {108};

// H.264, VP8, HEVC and VP9 decode up to 4096 x 2160; everything else up to
// 1920 x 1088 (the coded height of 1080p in whole macroblocks).
constexpr int kUltraHdMediaTypes[] = {SVCP_MT_H264, SVCP_MT_VP8, SVCP_MT_HEVC, SVCP_MT_VP9};
constexpr uint32_t kUltraHdMax[] = {4096, 2160, 2160, 4096};
constexpr uint32_t kFullHdMax[] = {1920, 1088, 1088, 1920};
static_assert(sizeof kUltraHdMax == SVCP_MAX_RESOLUTION_ANSWER_SIZE && sizeof kFullHdMax == sizeof kUltraHdMax);

constexpr int kDetailedCodecs[] = {SVCP_MT_HEVC};

// The answer buffer carries no alignment promise.
template <size_t N>
int answer(void* buffer, const int* answer_size, const uint32_t (&words)[N]) {
    if (*answer_size != static_cast<int>(sizeof words)) return SVCP_SIZE_MISMATCH;
    std::memcpy(buffer, words, sizeof words);
    return SVCP_OK;
}

using AnswerFn = int (*)(int, void*, int*);

struct Query {
    int code;
    AnswerFn fn;
};

constexpr Query kQueries[] = {
    {SVCP_QUERY_SUPPORT_CODEC, android::spec_vid_get_support_codec},
    {SVCP_QUERY_MAX_RESOLUTION, android::spec_vid_get_max_resolution},
    {SVCP_QUERY_CODEC_DETAILS, android::spec_vid_get_codec_details},
};

}  // namespace

extern "C" int svid_get_mm_spec(int query, unsigned int fourcc, void* answer_buffer, int* answer_size) {
    const int media_type = chk_fcc2mt(fourcc);  // drops the flag bit
    const int r = android::spec_vid_check_mediatype_b(media_type);
    if (r != SVCP_OK) return r;
    for (const Query& q : kQueries)
        if (q.code == query) return q.fn(media_type, answer_buffer, answer_size);
    return SVCP_SPEC_REFUSED;
}

namespace android {

int spec_vid_check_mediatype_b(int media_type) {
    if (!listed(kRefusedMediaTypes, media_type)) return SVCP_OK;
    __android_log_print(ANDROID_LOG_WARN, SVCP_SPEC_LOG_TAG, "not supported media type b(%d)", media_type);
    return SVCP_MEDIA_TYPE_UNSUPPORTED;
}

int spec_vid_get_support_codec(int media_type, void* answer_buffer, int* answer_size) {
    const uint32_t words[] = {listed(kUnsupportedCodecs, media_type) ? SVCP_CODEC_UNSUPPORTED : SVCP_CODEC_SUPPORTED};
    static_assert(sizeof words == SVCP_SUPPORT_CODEC_ANSWER_SIZE);
    return answer(answer_buffer, answer_size, words);
}

int spec_vid_get_max_resolution(int media_type, void* answer_buffer, int* answer_size) {
    return answer(answer_buffer, answer_size, listed(kUltraHdMediaTypes, media_type) ? kUltraHdMax : kFullHdMax);
}

int spec_vid_get_codec_details(int media_type, void* answer_buffer, int* answer_size) {
    const uint32_t words[] = {listed(kDetailedCodecs, media_type) ? 1u : 0u};
    static_assert(sizeof words == SVCP_CODEC_DETAILS_ANSWER_SIZE);
    return answer(answer_buffer, answer_size, words);
}

}  // namespace android
