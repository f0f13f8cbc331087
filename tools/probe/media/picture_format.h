// SPDX-License-Identifier: Apache-2.0
// Bit depth, chroma format and colour description of a video configuration,
// read from the bytes the library is handed: the first sequence parameter set
// of H.264 (7.3.2.1.1) and HEVC (7.3.2.2) with its VUI, the color_config of a
// VP9 key frame (6.2.2).  Where the container says nothing of its pixels
// (MPEG-TS, Annex B), these decide what a remedy keeps.
#ifndef SVCP_TOOLS_PROBE_MEDIA_PICTURE_FORMAT_H
#define SVCP_TOOLS_PROBE_MEDIA_PICTURE_FORMAT_H

#include <cstdint>
#include <string>
#include <vector>

namespace probe {

struct PictureFormat {
    int bit_depth = 0;          // of luma; 0 when the bytes do not say
    int bit_depth_chroma = 0;   // 0 when the bytes do not say
    std::string chroma_format;  // "4:2:0", ...; "" when the bytes do not say
    // The VUI's colour description (H.273 code points); -1 when not given.
    int colour_primaries = -1, transfer_characteristics = -1, matrix_coeffs = -1;
};

// codec: FFmpeg's name; the facts reader of its row of the codec table
// (H.264, HEVC, VP9), and nothing for a codec without one.
PictureFormat picture_format(const std::string& codec, const std::vector<uint8_t>& config);

// The facts readers: the first SPS of Annex B bytes, a VP9 key frame.
PictureFormat h264_picture_format(const std::vector<uint8_t>& config);
PictureFormat hevc_picture_format(const std::vector<uint8_t>& config);
PictureFormat vp9_picture_format(const std::vector<uint8_t>& frame);

// "4:0:0", "4:2:0", "4:2:2", "4:4:4" for chroma_format_idc 0 to 3.
std::string chroma_format_name(unsigned chroma_format_idc);

}  // namespace probe

#endif
