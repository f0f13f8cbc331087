// SPDX-License-Identifier: Apache-2.0
// What a ladder (an HLS playlist, a DASH manifest) names of the files beside
// it: a whole file or a byte range of it, and the names a segment template
// gives.
#ifndef SVCP_TOOLS_PROBE_MEDIA_SEGMENT_REF_H
#define SVCP_TOOLS_PROBE_MEDIA_SEGMENT_REF_H

#include <cstdint>
#include <string>
#include <string_view>

namespace probe {

struct SegmentRef {
    std::string uri;  // as written (HLS) or joined with its BaseURLs (DASH), not resolved to a file
    int64_t offset = 0;
    int64_t length = -1;  // -1: to the end of the file
    double duration = -1;  // EXTINF's, in seconds; -1 when not given
};

// The names of a template's segments: the prefix, a run of decimal digits
// ($Number$, $Time$), the suffix.
struct SegmentPattern {
    std::string prefix, suffix;
};

inline bool matches(const SegmentPattern& p, std::string_view name) {
    if (name.size() <= p.prefix.size() + p.suffix.size()) return false;
    if (name.substr(0, p.prefix.size()) != p.prefix) return false;
    if (name.substr(name.size() - p.suffix.size()) != p.suffix) return false;
    for (char c : name.substr(p.prefix.size(), name.size() - p.prefix.size() - p.suffix.size()))
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace probe

#endif
