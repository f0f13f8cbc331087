// Search for the start code prefix 00 00 01 shared by the Annex B scans and
// the MPEG-4 Part 2 segmentation.
#ifndef SVCP_BITSTREAM_START_CODE_H
#define SVCP_BITSTREAM_START_CODE_H

#include <stdint.h>

constexpr uint32_t kNoStartCode = 0xFFFFFFFFu;

// First q with from <= q <= last where data[q..q+2] is 00 00 01, else
// kNoStartCode.  Reads data[from .. last + 2] only.
uint32_t find_start_code(const unsigned char* data, uint32_t from, uint32_t last);

#endif
