// SPDX-License-Identifier: Apache-2.0
#include "remedy.h"

#include "verdict.h"

namespace probe {
namespace {

// The reasons a re-encode mends: every video one (profile, chroma format, bit
// depth, interlacing, size, GMC, H.263+) by one re-encode with the filters
// the stream needs, AAC's object type by AAC LC.
enum class Mend { None, Video, AacObjectType };

Mend mend_for(const StreamReport& s) {
    switch (s.refused_by) {
    case Refuser::LargestPicture:
    case Refuser::CapabilityCheck: return Mend::Video;  // its refusals are profile, interlacing, GMC
    case Refuser::HeaderCheck:
        if (rejected_profile(s).empty()) return Mend::None;  // damaged, not a profile to change
        if (!s.audio) return Mend::Video;
        // Only AAC has an object type to change; another audio codec needs a
        // container of its own choosing.
        return s.media_type == SVCP_MT_AAC || s.media_type == SVCP_MT_AAC2 ? Mend::AacObjectType : Mend::None;
    default: return Mend::None;
    }
}

// An encoder of the same family that writes what the decoder plays: 8-bit
// 4:2:0 progressive in a profile the capability check accepts.  VC-1 and
// WMV9 have no encoder at hand: H.264 (the first row) stands in, in Matroska.
struct Encoder {
    int media_type;
    const char* options;  // after "-c:N ", '@' standing for N
};
constexpr Encoder kEncoders[] = {
    {SVCP_MT_H264, "libx264 -profile:@ high -pix_fmt:@ yuv420p"},
    {SVCP_MT_HEVC, "libx265 -pix_fmt:@ yuv420p"},
    {SVCP_MT_VP9, "libvpx-vp9 -pix_fmt:@ yuv420p"},
    {SVCP_MT_VP8, "libvpx -pix_fmt:@ yuv420p"},
    {SVCP_MT_MPEG4, "mpeg4 -q:@ 3 -pix_fmt:@ yuv420p"},
};
constexpr char kAacLowComplexity[] = "aac -profile:@ aac_low";

const Encoder* encoder_for(int media_type) {
    for (const Encoder& e : kEncoders)
        if (e.media_type == media_type) return &e;
    return nullptr;
}

std::string with_stream(const std::string& options, int index) {
    std::string out, n = std::to_string(index);
    for (char c : options) out += c == '@' ? n : std::string(1, c);
    return out;
}

// The picture as the record or, where it holds none, libavformat gives it.
void picture_size(const StreamReport& s, uint32_t& width, uint32_t& height) {
    width = s.video.width;
    height = s.video.height;
    if (width == 0 || height == 0) {
        width = static_cast<uint32_t>(s.track.container.width);
        height = static_cast<uint32_t>(s.track.container.height);
    }
}

// scale within the largest picture in the stream's own orientation, keeping
// its aspect ratio and even dimensions; "" when the picture fits already.
std::string scale_filter(const StreamReport& s) {
    LargestPicture limit;
    uint32_t width, height;
    picture_size(s, width, height);
    if (!largest_picture(s.track.fourcc, limit) || fits(limit, width, height)) return "";
    bool portrait = height > width;
    uint32_t w = portrait ? limit.exchanged_width : limit.width;
    uint32_t h = portrait ? limit.exchanged_height : limit.height;
    return "scale=w=" + std::to_string(w) + ":h=" + std::to_string(h) +
           ":force_original_aspect_ratio=decrease:force_divisible_by=2";
}

// Every filter the stream needs, whatever decided first: a re-encode that
// mends the profile must not leave it interlaced or too large.
std::string video_filters(const StreamReport& s) {
    std::string filters;
    if (s.video.interlaced || s.track.container.interlaced) filters = "yadif";
    std::string scale = scale_filter(s);
    if (!scale.empty()) filters += (filters.empty() ? "" : ",") + scale;
    return filters;
}

// "dir/name.mp4" -> "dir/name.playable.mp4", or .mkv for another container.
std::string output_path(const std::string& path, bool to_matroska) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    std::string stem = has_ext ? path.substr(0, dot) : path;
    std::string ext = has_ext ? path.substr(dot) : ".mkv";
    return stem + ".playable" + (to_matroska ? ".mkv" : ext);
}

}  // namespace

std::string shell_quote(const std::string& word) {
    std::string q = "'";
    for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string remedy_command(const std::string& path, const StreamReport& s) {
    if (s.track.raw || s.verdict != Verdict::NotPlayable) return "";
    Mend mend = mend_for(s);
    if (mend == Mend::None) return "";
    const int i = s.track.index;
    const std::string n = std::to_string(i);
    std::string codec, filters;
    bool to_matroska = false;
    if (mend == Mend::AacObjectType) {
        codec = with_stream(kAacLowComplexity, i);
    } else {
        const Encoder* e = encoder_for(s.media_type);
        to_matroska = e == nullptr;
        codec = with_stream((e ? e : &kEncoders[0])->options, i);
        filters = video_filters(s);
    }
    // file: keeps names that start with '-' or hold ':' from reading as an
    // option or a protocol; the quotes keep the shell from reading them at all.
    std::string cmd = "ffmpeg -i file:" + shell_quote(path) + " -map 0 -c copy -c:" + n + " " + codec;
    if (!filters.empty()) cmd += " -filter:" + n + " " + shell_quote(filters);
    return cmd + " file:" + shell_quote(output_path(path, to_matroska));
}

}  // namespace probe
