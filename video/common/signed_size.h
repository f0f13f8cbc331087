// SPDX-License-Identifier: Apache-2.0
// The size test of the VP8 and VP9 checks.
#ifndef SVCP_VIDEO_COMMON_SIGNED_SIZE_H
#define SVCP_VIDEO_COMMON_SIGNED_SIZE_H

#include <stdint.h>

// The caller's size is compared as a signed 32-bit count, as callers of
// these exported checks have always seen it: 2 GiB or more counts as
// negative, so as too short.
inline bool signed_size_below(unsigned int size, int32_t minimum) { return static_cast<int32_t>(size) < minimum; }

#endif
