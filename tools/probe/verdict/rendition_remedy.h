// SPDX-License-Identifier: Apache-2.0
// The remedy of an HLS rendition or DASH Representation the chipset
// refuses: one for the whole rendition, never one a segment.  Its segments, joined in playlist order,
// are re-encoded as one stream (the file remedy's plan: the same targets and
// rate control) and cut again where the source's segments start: a key
// frame forced every segment duration, the HLS or DASH muxer cutting there,
// the source's timestamps kept, an HLS rendition's first segment numbered as
// the source's EXT-X-MEDIA-SEQUENCE, and a media playlist (a manifest of
// one Representation) written for it.
#ifndef SVCP_TOOLS_PROBE_VERDICT_RENDITION_REMEDY_H
#define SVCP_TOOLS_PROBE_VERDICT_RENDITION_REMEDY_H

#include <string>
#include <vector>

#include "probe.h"
#include "verdict/remedy.h"
#include "verdict/remedy_target.h"

namespace probe {

struct RenditionRemedy {
    std::string muxer;            // "hls" (a media playlist), "dash" (a manifest of one Representation)
    RemedyPlan streams;           // what is re-encoded and what copied, as for a file
    std::string demuxer;          // of the joined segments: "mpegts", "mov"
    bool fmp4 = false;            // fMP4 segments behind an initialisation segment, else MPEG-TS
    double segment_duration = 0;  // every segment's but the last, from EXTINF or the SegmentTemplate
    int64_t first_number = 0;     // EXT-X-MEDIA-SEQUENCE (DASH's are numbered from 1 by the muxer)
    bool vod = false;
    int key_frames_at = -1;  // the output stream a key frame is forced on at each segment's start; -1: none re-encoded
};

// False with `why` when no re-encode mends the rendition, or none rebuilds
// it with the source's segments (RenditionMedia::problem, segments of a
// container other than MPEG-TS and fMP4, or DASH's other than fMP4).
bool plan_rendition_remedy(const FileReport& rendition, CodecChange change, RenditionRemedy& plan, std::string& why);

// The names in the new rendition's folder: its media playlist or manifest
// (the source's name, made safe), its segments ("<stem>_%05d.ts",
// "<stem>_$Number%05d$.m4s", as the muxer numbers them) and its
// initialisation section.
struct RenditionNames {
    std::string playlist, segments, init;
};
RenditionNames rendition_names(const RenditionRemedy& plan, const std::string& safe_playlist_name);

// ffmpeg's words: "ffmpeg", "-n", the input (`input`, of the segments
// joined), the plan, and the outputs in `folder` ("" or a path ending in
// '/', as ffmpeg is to open it).
std::vector<std::string> rendition_ffmpeg_words(const RenditionRemedy& plan, const std::string& input,
                                                const std::string& folder, const RenditionNames& names);

}  // namespace probe

#endif
