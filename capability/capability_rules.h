// The capability check of each video codec, as the codec table holds it: what
// it copies from the filled context into the caller's record, and what this
// chipset's decoder refuses.  A refusal writes one line and yields
// SVCP_SPEC_REFUSED.
#ifndef SVCP_CAPABILITY_RULES_H
#define SVCP_CAPABILITY_RULES_H

#include "svcp.h"

int capability_mp4v(const void* ctx, android::SVidConfigParserOut* out);
int capability_h264(const void* ctx, android::SVidConfigParserOut* out);
int capability_wmv(const void* ctx, android::SVidConfigParserOut* out);
// VP8 and VP9: copies only, as every stream the checker accepts plays.
int capability_vp8(const void* ctx, android::SVidConfigParserOut* out);
int capability_hevc(const void* ctx, android::SVidConfigParserOut* out);
int capability_vp9(const void* ctx, android::SVidConfigParserOut* out);

#endif
