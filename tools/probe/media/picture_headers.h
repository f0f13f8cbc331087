// SPDX-License-Identifier: Apache-2.0
// The few header bits the probe reads itself, for what the library's record
// does not say: the source format of an H.263 picture header (ITU-T H.263
// 5.1.3), the extended PTYPE of H.263+ (version 2), which the decoder's
// header check does not read, the profile of a VP9 frame, and constraint_set3_flag of an H.264 sequence
// parameter set (level 1b).
#ifndef SVCP_TOOLS_PROBE_MEDIA_PICTURE_HEADERS_H
#define SVCP_TOOLS_PROBE_MEDIA_PICTURE_HEADERS_H

#include <cstdint>
#include <string>
#include <vector>

namespace probe {

constexpr int kH263ExtendedPtype = 7;  // source format "111": PLUSPTYPE follows

// PTYPE bits 6-8 of a picture that starts with the picture start code, or -1.
int h263_source_format(const std::vector<uint8_t>& picture);
// "sub-QCIF", "QCIF", "CIF", "4CIF", "16CIF", "extended (H.263+)"; "" when forbidden or reserved.
std::string h263_source_format_name(int source_format);

// profile of a VP9 uncompressed header (frame_marker, profile_low_bit,
// profile_high_bit), or -1 when the frame_marker is not there.
int vp9_profile(const std::vector<uint8_t>& frame);

// profile_idc of the first sequence parameter set in Annex B bytes, or -1.
int h264_profile_idc(const std::vector<uint8_t>& annexb);
// constraint_set3_flag of the first sequence parameter set in Annex B bytes.
bool h264_constraint_set3(const std::vector<uint8_t>& annexb);

}  // namespace probe

#endif
