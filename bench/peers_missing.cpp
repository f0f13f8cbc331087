// SPDX-License-Identifier: Apache-2.0
// Stand-ins for the peers that were not built: each says which package is
// missing, and no figure is made up for it.
#include "cases.h"

namespace svcp_bench {

#ifndef SVCP_BENCH_HAVE_GST
void peers_init() {}
std::vector<Case> gst_cases(Codec, const std::string& group, std::shared_ptr<const Bytes>) {
    return {unavailable_case(group, "GStreamer", "not built: libgstreamer-plugins-bad1.0-dev missing")};
}
#endif

#ifndef SVCP_BENCH_HAVE_FFMPEG
std::vector<Case> ffmpeg_cases(Codec, const std::string& group, std::shared_ptr<const Bytes>) {
    return {unavailable_case(group, "FFmpeg", "not built: libavcodec-dev missing")};
}
#endif

#ifndef SVCP_BENCH_HAVE_VPX
std::vector<Case> vpx_cases(Codec codec, const std::string& group, std::shared_ptr<const Bytes>) {
    if (codec != Codec::Vp8 && codec != Codec::Vp9) return {};
    return {unavailable_case(group, "libvpx peek", "not built: libvpx-dev missing")};
}
#endif

}  // namespace svcp_bench
