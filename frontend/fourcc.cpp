// SPDX-License-Identifier: Apache-2.0
#include "scmn.h"
#include "svcp.h"

// Every caller goes through here, so the map never sees the caller's flag bit.
extern "C" int chk_fcc2mt(unsigned int fourcc) { return scmn_fcc2mt(fourcc & ~SVCP_FOURCC_FLAG); }
