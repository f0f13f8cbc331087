#include "remedy.h"

#include "verdict.h"

namespace probe {
namespace {

enum class Mend { None, Profile, Interlacing, Size, Gmc, H263Plus, AacProfile };

Mend mend_for(const StreamReport& s) {
    switch (s.refused_by) {
    case Refuser::LargestPicture: return Mend::Size;
    case Refuser::CapabilityCheck:
        if (s.video.interlaced) return Mend::Interlacing;
        return s.media_type == SVCP_MT_MPEG4 ? Mend::Gmc : Mend::Profile;
    case Refuser::HeaderCheck:
        if (rejected_profile(s).empty()) return Mend::None;  // damaged, not a profile to change
        switch (s.media_type) {
        case SVCP_MT_H264:
        case SVCP_MT_HEVC:
        case SVCP_MT_VP9: return Mend::Profile;
        case SVCP_MT_MPEG4: return Mend::H263Plus;
        case SVCP_MT_AAC:
        case SVCP_MT_AAC2: return Mend::AacProfile;
        default: return Mend::None;
        }
    default: return Mend::None;
    }
}

// An encoder of the same family that writes what the decoder plays: 8-bit
// 4:2:0 progressive in a profile the capability check accepts.
struct Encoder {
    int media_type;
    const char* options;  // after "-c:N "
};
constexpr Encoder kEncoders[] = {
    {SVCP_MT_H264, "libx264 -profile:@ high -pix_fmt:@ yuv420p"},
    {SVCP_MT_HEVC, "libx265 -pix_fmt:@ yuv420p"},
    {SVCP_MT_VP9, "libvpx-vp9 -pix_fmt:@ yuv420p"},
    {SVCP_MT_VP8, "libvpx -pix_fmt:@ yuv420p"},
    {SVCP_MT_MPEG4, "mpeg4 -q:@ 3 -pix_fmt:@ yuv420p"},
};
// VC-1 and WMV9 have no encoder at hand: H.264 stands in.
constexpr const char* kFallbackEncoder = "libx264 -profile:@ high -pix_fmt:@ yuv420p";

std::string with_stream(const std::string& options, int index) {
    std::string out, n = std::to_string(index);
    for (char c : options) out += c == '@' ? n : std::string(1, c);
    return out;
}

std::string video_encoder(int media_type) {
    for (const Encoder& e : kEncoders)
        if (e.media_type == media_type) return e.options;
    return kFallbackEncoder;
}

// scale within the largest picture in the stream's own orientation, keeping
// its aspect ratio and even dimensions.
std::string scale_filter(const StreamReport& s) {
    LargestPicture limit;
    if (!largest_picture(s.track.fourcc, limit)) return "";
    bool portrait = s.video.height > s.video.width;
    uint32_t w = portrait ? limit.exchanged_width : limit.width;
    uint32_t h = portrait ? limit.exchanged_height : limit.height;
    return "scale=w=" + std::to_string(w) + ":h=" + std::to_string(h) +
           ":force_original_aspect_ratio=decrease:force_divisible_by=2";
}

// "dir/name.mp4" -> "dir/name.playable.mp4"; VC-1 re-encoded to H.264 goes to Matroska.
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
    std::string codec;
    std::string filter;
    bool to_matroska = false;
    switch (mend) {
    case Mend::AacProfile: codec = "aac -profile:" + n + " aac_low"; break;
    case Mend::Interlacing: filter = "yadif"; break;
    case Mend::Size: filter = scale_filter(s); break;
    default: break;
    }
    if (codec.empty()) {
        std::string encoder = video_encoder(s.media_type);
        to_matroska = encoder == kFallbackEncoder && s.media_type != SVCP_MT_H264;
        codec = with_stream(encoder, i);
    }
    // file: keeps names that start with '-' or hold ':' from reading as an
    // option or a protocol; the quotes keep the shell from reading them at all.
    std::string cmd = "ffmpeg -i file:" + shell_quote(path) + " -map 0 -c copy -c:" + n + " " + codec;
    if (!filter.empty()) cmd += " -filter:" + n + " " + shell_quote(filter);
    return cmd + " file:" + shell_quote(output_path(path, to_matroska));
}

}  // namespace probe
