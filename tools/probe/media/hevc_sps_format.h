// SPDX-License-Identifier: Apache-2.0
// The chroma format and bit depth an HEVC sequence parameter set codes
// (H.265 7.3.2.2): what a Format Range Extensions profile leaves open.
#ifndef SVCP_TOOLS_PROBE_MEDIA_HEVC_SPS_FORMAT_H
#define SVCP_TOOLS_PROBE_MEDIA_HEVC_SPS_FORMAT_H

#include <cstdint>
#include <string>
#include <vector>

namespace probe {

struct SpsFormat {
    uint32_t chroma_format_idc = 0;
    uint32_t bit_depth_luma = 0, bit_depth_chroma = 0;
};

// From the first SPS of Annex B bytes; false when there is none or it is cut
// short before bit_depth_chroma_minus8.
bool read_hevc_sps_format(const std::vector<uint8_t>& annexb, SpsFormat& out);

// "4:2:2 10-bit" (the luma depth; "10/12-bit" where chroma differs).
std::string sps_format_text(const SpsFormat& f);

}  // namespace probe

#endif
