// Placeholder until this checker lands: nothing is accepted.
#include "svcp.h"

int svd_mp4v_check(unsigned char*, int, _SVD_SMP4VD_CTX*) { return SVCP_MP4V_MALFORMED; }
