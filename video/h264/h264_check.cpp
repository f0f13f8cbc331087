// Placeholder until this checker lands: nothing is accepted.
#include "svcp.h"

int svd_h264_check(unsigned char*, unsigned int, _SVD_H264_CTX*) { return SVCP_H264_ERROR; }
