// Internal interface of the H.264 header check: the parameter-set parses that
// the Annex B scan calls, the scaling_list() read they share, and the
// derivation of the reported picture size and sample aspect ratio.
#ifndef SVCP_VIDEO_H264_H264_PARSE_H
#define SVCP_VIDEO_H264_H264_PARSE_H

#include <stdint.h>

#include "bitstream/cached_read.h"
#include "scmn.h"
#include "svcp.h"

// Outcome of one parameter-set parse.  A rejected set leaves what it had
// written up to the failing element.
enum : int {
    H264_ACCEPTED = 0,
    H264_REJECTED = -1,
};

// u(1) cut to its 8-bit field: a read past the payload stores 255.
inline uint8_t read_flag(_SCMN_BSR* bsr) {
    return static_cast<uint8_t>(read_u1(bsr));
}

// seq_parameter_set_data() with vui_parameters() and hrd_parameters(), from
// the first payload bit.
int parse_seq_parameter_set(_SCMN_BSR* bsr, _SVD_H264_SPS* sps);

// pic_parameter_set_rbsp(), from the first payload bit.  Reads nothing of the
// SPS.
int parse_pic_parameter_set(_SCMN_BSR* bsr, _SVD_H264_PPS* pps);

// One scaling_list() of 16 or 64 entries, stored in raster order.
void parse_scaling_list(_SCMN_BSR* bsr, uint8_t* scaling_list, int size, uint8_t* use_default_scaling_matrix_flag);

// Frame width and height after the frame cropping rectangle, in luma samples.
struct H264PictureSize {
    uint32_t width;
    uint32_t height;
};
H264PictureSize derive_picture_size(const _SVD_H264_SPS& sps);

// Packed sample aspect ratio (horizontal << 16 | vertical), 0 when not given.
uint32_t derive_sample_aspect_ratio(const _SVD_H264_SPS& sps);

#endif
