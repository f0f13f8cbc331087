// SPDX-License-Identifier: Apache-2.0
// An HLS playlist read by the probe's own parser: a master playlist's
// variant streams and alternative renditions, or a media playlist's
// initialisation section (EXT-X-MAP) and segments.  The text only: no URI is
// resolved or opened here, and a live playlist is what it lists.
#ifndef SVCP_TOOLS_PROBE_MEDIA_HLS_PLAYLIST_H
#define SVCP_TOOLS_PROBE_MEDIA_HLS_PLAYLIST_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "media/segment_ref.h"

namespace probe {

struct HlsVariant {
    std::string uri;
    std::string codecs;         // the CODECS attribute, "" when absent
    int width = 0, height = 0;  // RESOLUTION, 0 when absent
    int64_t bandwidth = -1;
    std::string audio_group;   // AUDIO
    bool iframe_only = false;  // EXT-X-I-FRAME-STREAM-INF
};

struct HlsMedia {      // EXT-X-MEDIA
    std::string type;  // AUDIO, VIDEO, SUBTITLES, CLOSED-CAPTIONS
    std::string group_id, name, language;
    std::string uri;  // "" for a rendition carried in the variant's own segments
};

struct HlsPlaylist {
    bool valid = false;   // begins with #EXTM3U
    std::string problem;  // why it is not read, or what was cut short
    bool master = false;  // holds EXT-X-STREAM-INF
    // A master playlist's
    std::vector<HlsVariant> variants;
    std::vector<HlsMedia> media;
    // A media playlist's
    std::vector<SegmentRef> segments;
    std::vector<SegmentRef> maps;  // every EXT-X-MAP, in order
    int first_segment_map = -1;    // the EXT-X-MAP in force for segments[0], -1 for none
    bool endlist = false;          // EXT-X-ENDLIST: the playlist is complete
    std::string playlist_type;     // EXT-X-PLAYLIST-TYPE: VOD, EVENT or ""
    std::string key_method;        // the first EXT-X-KEY's METHOD other than NONE (AES-128, SAMPLE-AES), or ""
    int version = 0;               // EXT-X-VERSION, 0 when absent
    int target_duration = -1;      // EXT-X-TARGETDURATION in seconds, -1 when absent
    int64_t media_sequence = 0;    // EXT-X-MEDIA-SEQUENCE: the first segment's number
    bool discontinuity = false;    // an EXT-X-DISCONTINUITY: the timestamps start again somewhere
};

// Bounds on what one playlist may hold; past them the rest is not read and
// `problem` says so.
constexpr size_t kMaxHlsVariants = 256;
constexpr size_t kMaxHlsSegments = 100000;

HlsPlaylist parse_hls_playlist(std::string_view text);

// A live playlist: neither EXT-X-ENDLIST nor the VOD type.
inline bool is_live(const HlsPlaylist& p) { return !p.master && !p.endlist && p.playlist_type != "VOD"; }

}  // namespace probe

#endif
