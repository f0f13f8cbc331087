// SPDX-License-Identifier: Apache-2.0
// The FourCC map as the library's parts reach it: the video and audio entry
// points and the capability queries, so it lies below all three.
#include "scmn.h"
#include "svcp.h"

// Every caller goes through here, so the map never sees the caller's flag bit.
extern "C" int chk_fcc2mt(unsigned int fourcc) { return scmn_fcc2mt(fourcc & ~SVCP_FOURCC_FLAG); }
