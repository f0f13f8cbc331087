// SPDX-License-Identifier: Apache-2.0
// The capability check of each video codec, as the codec table holds it: what
// it copies from the filled context into the caller's record, and what this
// chipset's decoder refuses.  A refusal writes one line and yields
// SVCP_SPEC_REFUSED.
#ifndef SVCP_CAPABILITY_RULES_H
#define SVCP_CAPABILITY_RULES_H

#include "svcp.h"

void copy_mp4v_facts(const void* ctx, android::SVidConfigParserOut* out);
void copy_h264_facts(const void* ctx, android::SVidConfigParserOut* out);
void copy_wmv_facts(const void* ctx, android::SVidConfigParserOut* out);
void copy_vp8_facts(const void* ctx, android::SVidConfigParserOut* out);
void copy_hevc_facts(const void* ctx, android::SVidConfigParserOut* out);
void copy_vp9_facts(const void* ctx, android::SVidConfigParserOut* out);

int refuse_mp4v(const void* ctx);
int refuse_h264(const void* ctx);
int refuse_wmv(const void* ctx);
int refuse_hevc(const void* ctx);
// VP8 and VP9: every stream the checker accepts plays.
int refuse_nothing(const void* ctx);

// A codec's capability check as one call: its facts copied, then its rules.
// Instantiated, with the rules inline, beside them for each row of the codec
// table.
template <void (*CopyFacts)(const void*, android::SVidConfigParserOut*), int (*Refuse)(const void*)>
int capability(const void* ctx, android::SVidConfigParserOut* out);

#endif
