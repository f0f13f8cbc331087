// SPDX-License-Identifier: Apache-2.0
#include "media/demuxer_allowlist.h"

#include <cstring>

namespace probe {
namespace {

enum class Use {
    Demux,     // reads the one file it is given
    Playlist,  // opens what the file names: segments, URLs, other files, commands
};

struct Demuxer {
    const char* name;  // AVInputFormat.name
    Use use;
};

// Media the probe is for, and the single-file readers whose guess the probe
// needs to tell media from a text or a lone picture ("not media").
constexpr Demuxer kDemuxers[] = {
    {"mov,mp4,m4a,3gp,3g2,mj2", Use::Demux},
    {"matroska,webm", Use::Demux},
    {"avi", Use::Demux},
    {"asf", Use::Demux},
    {"mpegts", Use::Demux},
    {"flv", Use::Demux},
    {"ogg", Use::Demux},
    {"ivf", Use::Demux},
    {"rm", Use::Demux},
    {"wav", Use::Demux},
    {"w64", Use::Demux},
    {"mpeg", Use::Demux},  // MPEG-PS
    {"h264", Use::Demux},
    {"hevc", Use::Demux},
    {"m4v", Use::Demux},  // MPEG-4 Part 2 elementary stream
    {"h263", Use::Demux},
    {"vc1", Use::Demux},
    {"vc1test", Use::Demux},  // RCV
    {"mpegvideo", Use::Demux},
    {"aac", Use::Demux},  // ADTS
    {"loas", Use::Demux},  // LATM
    {"mp3", Use::Demux},
    {"flac", Use::Demux},
    {"ac3", Use::Demux},
    {"eac3", Use::Demux},
    {"dts", Use::Demux},
    {"truehd", Use::Demux},
    {"aiff", Use::Demux},
    {"amr", Use::Demux},
    {"caf", Use::Demux},
    {"wv", Use::Demux},
    {"ape", Use::Demux},
    {"gif", Use::Demux},
    {"apng", Use::Demux},
    {"tty", Use::Demux},
    {"bin", Use::Demux},
    {"xbin", Use::Demux},
    {"idf", Use::Demux},
    {"adf", Use::Demux},
    {"alias_pix", Use::Demux},
    {"brender_pix", Use::Demux},
    // Playlists, manifests and scripts: their entries are other files or
    // URLs.  Their segments, where they lie in the folder, are files of the
    // audit of their own.
    {"hls", Use::Playlist},
    {"dash", Use::Playlist},
    {"concat", Use::Playlist},
    {"sdp", Use::Playlist},
    {"rtp", Use::Playlist},
    {"rtsp", Use::Playlist},
    {"image2", Use::Playlist},  // image sequences by pattern
    {"imf", Use::Playlist},
    {"webm_dash_manifest", Use::Playlist},
    {"avisynth", Use::Playlist},
    {"vapoursynth", Use::Playlist},
    {"sbg", Use::Playlist},
    {"ffmetadata", Use::Playlist},
    {"tee", Use::Playlist},
};

// Single-picture readers: png_pipe, jpeg_pipe, webp_pipe, ... read the
// file's own bytes only.
constexpr const char kPipeSuffix[] = "_pipe";

}  // namespace

std::string not_demuxed_reason(const char* demuxer_name) {
    for (const Demuxer& d : kDemuxers)
        if (std::strcmp(d.name, demuxer_name) == 0) return d.use == Use::Demux ? "" : std::string("playlist: ") + d.name;
    size_t n = std::strlen(demuxer_name), k = std::strlen(kPipeSuffix);
    if (n > k && std::strcmp(demuxer_name + n - k, kPipeSuffix) == 0) return "";
    std::string short_name(demuxer_name, std::strcspn(demuxer_name, ","));
    return "container: " + short_name;
}

}  // namespace probe
