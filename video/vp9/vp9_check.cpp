// Placeholder until this checker lands: nothing is accepted.
#include "svcp.h"

int svd_vp9_check(unsigned char*, unsigned int, _SVD_VP9_CTX*) { return SVCP_VP9_UNUSABLE; }
