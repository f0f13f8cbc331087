// SPDX-License-Identifier: Apache-2.0
// A DASH manifest (MPD) read by the probe's own parser over pugixml, which
// expands no entity but the predefined ones and loads nothing: each
// Representation of the first Period with the codecs and size it declares,
// its initialisation segment and its first media segment, and the names of
// every segment it lists or its template gives.  No URL is opened here.
#ifndef SVCP_TOOLS_PROBE_MEDIA_DASH_MANIFEST_H
#define SVCP_TOOLS_PROBE_MEDIA_DASH_MANIFEST_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "media/segment_ref.h"

namespace probe {

struct DashRepresentation {
    std::string id;
    std::string content_type;  // "video", "audio", "text", or "" when neither says
    std::string codecs;        // @codecs of the Representation or its AdaptationSet
    int width = 0, height = 0;
    int64_t bandwidth = -1;
    SegmentRef init;                       // uri "" when there is none (the first segment is a whole file)
    SegmentRef first;                      // the first media segment; uri "" when none is named
    std::vector<std::string> named;        // every segment named outright (SegmentList, BaseURL)
    std::vector<SegmentPattern> patterns;  // the names SegmentTemplate@media gives
    std::string problem;                   // a URL outside the manifest's folder, no segment named, ...
    // A SegmentTemplate's timing: its first number, what each segment lasts
    // (every one but the last, which may be shorter; -1 when they differ or
    // it says not) and how many its SegmentTimeline lists (-1 without one,
    // or with a repeat to the end).
    int64_t start_number = 1;
    double segment_duration = -1;
    int64_t listed_segments = -1;
};

struct DashManifest {
    bool valid = false;
    std::string problem;   // why it is not read, or what was left out
    bool dynamic = false;  // MPD@type="dynamic": live, judged on what it lists
    std::vector<DashRepresentation> representations;
};

constexpr size_t kMaxDashRepresentations = 256;
constexpr size_t kMaxDashSegments = 100000;

DashManifest parse_dash_manifest(std::string_view xml);

// Whether the text looks like a manifest: an MPD element first.
bool looks_like_dash_manifest(std::string_view head);

// A SegmentTemplate@media or @initialization with the identifiers of
// ISO/IEC 23009-1 5.3.9.4.4 replaced ($RepresentationID$, $Bandwidth$,
// $Number$ and $Time$ with an optional %0<width>d, $$).
std::string expand_template(std::string_view t, const std::string& id, int64_t bandwidth, int64_t number, int64_t time);
SegmentPattern template_pattern(std::string_view t, const std::string& id, int64_t bandwidth);

// RFC 3986 reference resolution kept to paths: `ref` against `base`; an
// absolute reference (a scheme, or a leading '/') is returned as is.
std::string join_reference(const std::string& base, const std::string& ref);
bool is_absolute_reference(const std::string& ref);

}  // namespace probe

#endif
