// SPDX-License-Identifier: Apache-2.0
// The calls that take no input bytes, made once: the capability queries
// over every query code, FourCC and answer size, the FourCC map, the
// media-type tests, the capability check on blank contexts, the context
// allocator, the dispatch without a context, the null-data paths, svcp_log
// and the exported matrices.
#ifndef SVCP_DIFFERENTIAL_FIXED_CALLS_H
#define SVCP_DIFFERENTIAL_FIXED_CALLS_H

#include "transcript.h"

namespace differential {

void run_fixed_calls(Transcript& transcript);

}  // namespace differential

#endif
