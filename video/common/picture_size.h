// SPDX-License-Identifier: Apache-2.0
// The picture size a derivation reports, in luma samples.
#ifndef SVCP_VIDEO_COMMON_PICTURE_SIZE_H
#define SVCP_VIDEO_COMMON_PICTURE_SIZE_H

#include <stdint.h>

struct PictureSize {
    uint32_t width;
    uint32_t height;
};

#endif
