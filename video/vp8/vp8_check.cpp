// Placeholder until this checker lands: nothing is accepted.
#include "svcp.h"

int svd_vp8_check(unsigned char*, unsigned int, _SVD_VP8_CTX*) { return SVCP_NO_HEADER; }
