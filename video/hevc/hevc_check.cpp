// Placeholder until this checker lands: nothing is accepted.
#include "svcp.h"

int svd_hevc_check(unsigned char*, unsigned int, _SVD_HEVC_CTX*) { return SVCP_HEVC_ERROR; }
