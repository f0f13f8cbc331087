// SPDX-License-Identifier: Apache-2.0
// Reported picture size and sample aspect ratio of an accepted SPS.
#include "video/common/video_tables.h"
#include "video/h264/h264_parse.h"

namespace h264 {

namespace {

constexpr uint8_t kExtendedSar = 255;

}  // namespace

PictureSize derive_picture_size(const _SVD_H264_SPS& sps) {
    // FrameHeightInMbs = (2 - frame_mbs_only_flag) * PicHeightInMapUnits
    // (7-18); any coded value but 0 counts as frames only, as the capability
    // check reads the flag.
    const uint32_t field_factor = sps.frame_mbs_only_flag == 0 ? 2 : 1;
    PictureSize size;
    size.width = (uint32_t{sps.pic_width_in_mbs_minus1} + 1) * 16;
    size.height = (uint32_t{sps.pic_height_in_map_units_minus1} + 1) * 16 * field_factor;
    if (sps.frame_cropping_flag != 1) return size;

    // CropUnitX = SubWidthC, CropUnitY = SubHeightC * (2 - frame_mbs_only_flag)
    // (7-19 to 7-22); monochrome and 4:4:4 crop in single samples.
    const int idc = sps.chroma_format_idc < kChromaFormatCount ? sps.chroma_format_idc : 1;
    const uint32_t crop_x = (uint32_t{sps.frame_crop_left_offset} + sps.frame_crop_right_offset) * kSubWidthC[idc];
    const uint32_t crop_y =
        (uint32_t{sps.frame_crop_top_offset} + sps.frame_crop_bottom_offset) * kSubHeightC[idc] * field_factor;
    // A cropping rectangle that leaves nothing is ignored: the coded size is
    // reported rather than a wrapped one.
    if (crop_x >= size.width || crop_y >= size.height) return size;
    size.width -= crop_x;
    size.height -= crop_y;
    return size;
}

uint32_t derive_sample_aspect_ratio(const _SVD_H264_SPS& sps) {
    if (sps.vui_parameters_present_flag != 1 || sps.aspect_ratio_info_present_flag != 1) return 0;
    if (sps.aspect_ratio_idc == kExtendedSar) return pack_sar(sps.sar_width, sps.sar_height);
    // Table E-1, 1..16; 17..254 were rejected by the parse.
    return sps.aspect_ratio_idc < kSampleAspectRatioCount ? kSampleAspectRatio[sps.aspect_ratio_idc] : 0;
}

}  // namespace h264
