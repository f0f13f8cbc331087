// SPDX-License-Identifier: Apache-2.0
// Every call the driver makes on one cut of an input.
#ifndef SVCP_DIFFERENTIAL_CUT_CALLS_H
#define SVCP_DIFFERENTIAL_CUT_CALLS_H

#include <cstddef>
#include <cstdint>

#include "transcript.h"

namespace differential {

// The first `size` bytes of `input`, in a heap block of exactly that size,
// through the six checkers (in a context of all 0x00 and one of all 0xFF),
// the video entry point under each video FourCC and the audio entry point
// under each audio FourCC (each with and without the caller's flag), and the
// three audio readers.  `whole` also reads the input as a capability query.
void run_cut(Transcript& transcript, const uint8_t* input, size_t size, bool whole);

}  // namespace differential

#endif
