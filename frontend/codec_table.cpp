// SPDX-License-Identifier: Apache-2.0
#include "frontend/codec_table.h"

#include "capability/capability_rules.h"

namespace {

// Each checker takes its own context type; svd_mp4v_check takes a signed size.
template <typename Ctx, typename Size, int (*Check)(unsigned char*, Size, Ctx*)>
int check_as(unsigned char* data, unsigned int size, void* ctx) {
    // Check is a template argument, so each instantiation has the one signature that
    // VideoCodec::check stores. The cast back from void* is unchecked: ctx must point to a Ctx
    // record.
    return Check(data, static_cast<Size>(size), static_cast<Ctx*>(ctx));
}

using Mp4v = _SVD_SMP4VD_CTX;
using H264 = _SVD_H264_CTX;
using Wmv = _SVD_WMV_CTX;
using Vp8 = _SVD_VP8_CTX;
using Hevc = _SVD_HEVC_CTX;
using Vp9 = _SVD_VP9_CTX;

// In each row the sizeof and the check_as type must name the same record, since the context is
// allocated from the one and written through the other. Row order is free, but a media type may
// appear only once: a second row would replace the first in the index.
constexpr VideoCodec kVideoCodecs[] = {
    {SVCP_MT_MPEG4, sizeof(Mp4v), check_as<Mp4v, int, svd_mp4v_check>, SVCP_MP4V_ERROR,
     capability<copy_mp4v_facts, refuse_mp4v>},
    {SVCP_MT_H264, sizeof(H264), check_as<H264, unsigned int, svd_h264_check>, SVCP_H264_ERROR,
     capability<copy_h264_facts, refuse_h264>},
    // 107 and 118: VC-1 advanced profile and WMV9 simple/main, one checker.
    {SVCP_MT_VC1, sizeof(Wmv), check_as<Wmv, unsigned int, svd_wmv9_check>, SVCP_WMV_ERROR,
     capability<copy_wmv_facts, refuse_wmv>},
    {SVCP_MT_WMV3, sizeof(Wmv), check_as<Wmv, unsigned int, svd_wmv9_check>, SVCP_WMV_ERROR,
     capability<copy_wmv_facts, refuse_wmv>},
    {SVCP_MT_VP8, sizeof(Vp8), check_as<Vp8, unsigned int, svd_vp8_check>, SVCP_VP8_ERROR,
     capability<copy_vp8_facts, refuse_nothing>},
    {SVCP_MT_HEVC, sizeof(Hevc), check_as<Hevc, unsigned int, svd_hevc_check>, SVCP_HEVC_ERROR,
     capability<copy_hevc_facts, refuse_hevc>},
    {SVCP_MT_VP9, sizeof(Vp9), check_as<Vp9, unsigned int, svd_vp9_check>, SVCP_VP9_ERROR,
     capability<copy_vp9_facts, refuse_nothing>},
};

// One pass finds the lowest and highest code, a second stores each row at its distance from the
// lowest. With codes 107 and 118 alone, first would be 107, count 12, and the rows would sit in
// slots 0 and 11; the slots between stay null from the initialiser.
constexpr VideoCodecIndex index_by_media_type() {
    VideoCodecIndex index{kVideoCodecs[0].media_type, 0, {}};
    int last = index.first;
    for (const VideoCodec& c : kVideoCodecs) {
        if (c.media_type < index.first) index.first = c.media_type;
        if (c.media_type > last) last = c.media_type;
    }
    index.count = static_cast<unsigned>(last - index.first + 1);
    for (const VideoCodec& c : kVideoCodecs) index.row[c.media_type - index.first] = &c;
    return index;
}

// Taken from the member itself, so the limit follows the array's size in the header.
constexpr unsigned kIndexSlots = sizeof(VideoCodecIndex::row) / sizeof(VideoCodecIndex::row[0]);
static_assert(index_by_media_type().count <= kIndexSlots, "the video codes span more than the index holds");

}  // namespace

// Filled at compile time, as the rows are.
const VideoCodecIndex kVideoCodecIndex = index_by_media_type();
