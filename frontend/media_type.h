// The video set of media types: the codes the video parse, the dispatch, the
// context allocator and the capability check act on.
#ifndef SVCP_FRONTEND_MEDIA_TYPE_H
#define SVCP_FRONTEND_MEDIA_TYPE_H

#include "svcp.h"

inline bool is_video_media_type(int media_type) {
    switch (media_type) {
    case SVCP_MT_MPEG4:
    case SVCP_MT_H264:
    case SVCP_MT_VC1:
    case SVCP_MT_WMV3:
    case SVCP_MT_VP8:
    case SVCP_MT_HEVC:
    case SVCP_MT_VP9:
        return true;
    default:
        return false;
    }
}

#endif
