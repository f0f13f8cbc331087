// SPDX-License-Identifier: Apache-2.0
// Displayed picture size from the SPS: the coded size less the conformance
// window, scaled by SubWidthC and SubHeightC (H.265 7.4.3.2.1, Table 6-1).
#include "video/common/video_tables.h"
#include "video/hevc/hevc_parse.h"

namespace hevc {

PictureSize derive_picture_size(const _SVD_HEVC_CTX& ctx) {
    PictureSize size = {ctx.pic_width_in_luma_samples, ctx.pic_height_in_luma_samples};
    if (ctx.conformance_window_flag == 0) return size;

    // A damaged window is ignored rather than reported as a wrapped size:
    // chroma_format_idc above 3 has no crop units, and a window as wide or
    // as high as the coded picture leaves nothing to display.
    if (ctx.chroma_format_idc >= kChromaFormatCount) return size;
    const uint32_t sub_width_c = kSubWidthC[ctx.chroma_format_idc];
    const uint32_t sub_height_c = kSubHeightC[ctx.chroma_format_idc];
    uint32_t crop_width = (uint32_t{ctx.conf_win_left_offset} + ctx.conf_win_right_offset) * sub_width_c;
    uint32_t crop_height = (uint32_t{ctx.conf_win_top_offset} + ctx.conf_win_bottom_offset) * sub_height_c;
    if (crop_width >= size.width || crop_height >= size.height) return size;
    size.width -= crop_width;
    size.height -= crop_height;
    return size;
}

}  // namespace hevc
