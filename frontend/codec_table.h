// SPDX-License-Identifier: Apache-2.0
// The video codecs the library serves, one row each.  The dispatch (to the
// header checker and to the capability check) and the context allocator read
// this table and nothing else, so a new codec is a row here plus its own
// folder and its rule in capability/.
#ifndef SVCP_FRONTEND_CODEC_TABLE_H
#define SVCP_FRONTEND_CODEC_TABLE_H

#include <stddef.h>

#include "svcp.h"

struct VideoCodec {
    int media_type;
    size_t context_size;
    // The header checker, on a context of context_size bytes.
    int (*check)(unsigned char* data, unsigned int size, void* ctx);
    // Replaces any negative result of check, so a checker's own codes stay inside.
    int family_error;
    // The capability check: copies the stream facts from the filled context
    // into the caller's record, then applies the chipset's refusal rules.
    int (*check_capability)(const void* ctx, android::SVidConfigParserOut* out);
};

// The row of each media type from the lowest video code to the highest, or
// null: every request looks its media type up several times, and a lookup
// is then one subtraction, one compare and one load, inline.
struct VideoCodecIndex {
    int first;
    unsigned count;
    const VideoCodec* row[32];
};
extern const VideoCodecIndex kVideoCodecIndex;

// The row of a media type, or null for one outside the video set.
inline const VideoCodec* find_video_codec(int media_type) {
    // Unsigned, so that a code below the first wraps past the end.
    const unsigned slot = static_cast<unsigned>(media_type) - static_cast<unsigned>(kVideoCodecIndex.first);
    return slot < kVideoCodecIndex.count ? kVideoCodecIndex.row[slot] : nullptr;
}

#endif
