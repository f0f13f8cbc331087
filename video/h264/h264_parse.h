// SPDX-License-Identifier: Apache-2.0
// Internal interface of the H.264 header check: the parameter-set parses that
// the Annex B scan calls, the scaling matrix read they share, and the
// derivation of the reported picture size and sample aspect ratio.
#ifndef SVCP_VIDEO_H264_H264_PARSE_H
#define SVCP_VIDEO_H264_H264_PARSE_H

#include <stdint.h>

#include "bitstream/syntax_read.h"
#include "scmn.h"
#include "svcp.h"
#include "video/common/picture_size.h"

namespace h264 {

using syntax::flag;
using syntax::se;
using syntax::u;
using syntax::ue;

// Each parse returns SVCP_OK when it accepts the parameter set and
// SVCP_H264_ERROR when it rejects it.  A rejected set leaves what it had
// written up to the failing element.

// seq_parameter_set_data() with vui_parameters() and hrd_parameters(), from
// the first payload bit.
int parse_seq_parameter_set(BitReader& r, _SVD_H264_SPS* sps);

// pic_parameter_set_rbsp(), from the first payload bit.  Reads nothing of the
// SPS.
int parse_pic_parameter_set(BitReader& r, _SVD_H264_PPS* pps);

// The scaling matrix of an SPS (eight lists) or a PPS (six or eight): the
// `lists` scaling_list_present_flag values, each 1 followed by its
// scaling_list(); lists 0..5 are the 4x4 lists, 6 and 7 the 8x8 ones.  Out of
// line, the reader going in and coming back by value, so that the parse's
// own copy stays in its registers.
BitReader parse_scaling_matrix(BitReader r, _SVD_H264_SPS* sps, int lists);
BitReader parse_scaling_matrix(BitReader r, _SVD_H264_PPS* pps, int lists);

// Frame width and height after the frame cropping rectangle, in luma samples.
PictureSize derive_picture_size(const _SVD_H264_SPS& sps);

// Packed sample aspect ratio (horizontal << 16 | vertical), 0 when not given.
uint32_t derive_sample_aspect_ratio(const _SVD_H264_SPS& sps);

}  // namespace h264

#endif
