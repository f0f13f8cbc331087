// SPDX-License-Identifier: Apache-2.0
#include "media/hls_playlist.h"

#include <cctype>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>

namespace probe {
namespace {

// Turns playlist text into an HlsPlaylist in one pass over its lines. Some tags set or append to
// the result at once; others fill next_variant or next_segment, which the following URI line
// completes and appends, so the order of lines carries meaning. The small helpers parse attribute
// lists, numbers, resolutions and byte ranges, and report malformed input as -1, false or an
// untouched output. Text that does not start with #EXTM3U is returned at once with valid still
// false.
bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// An attribute-list (RFC 8216 4.2): NAME=value pairs, a value a quoted
// string or a token up to the next comma.
std::map<std::string, std::string> attributes(std::string_view list) {
    std::map<std::string, std::string> out;
    size_t i = 0;
    while (i < list.size()) {
        size_t eq = list.find('=', i);
        // Text with no further = ends the list; the pairs found so far are kept.
        if (eq == std::string_view::npos) break;
        std::string name(list.substr(i, eq - i));
        while (!name.empty() && std::isspace(static_cast<unsigned char>(name.front()))) name.erase(0, 1);
        i = eq + 1;
        std::string value;
        if (i < list.size() && list[i] == '"') {
            size_t close = list.find('"', i + 1);
            if (close == std::string_view::npos) close = list.size();
            value = std::string(list.substr(i + 1, close - i - 1));
            i = close + 1;
            // The search for the separator starts after the closing quote, so commas inside the
            // value do not split it: CODECS="avc1.64001f,mp4a.40.2" stays one value.
            size_t comma = list.find(',', i);
            i = comma == std::string_view::npos ? list.size() : comma + 1;
        } else {
            size_t comma = list.find(',', i);
            value = std::string(list.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i));
            i = comma == std::string_view::npos ? list.size() : comma + 1;
        }
        out[name] = value;
    }
    return out;
}

// An absent attribute and an empty one both give "", so callers cannot tell them apart.
std::string attribute(const std::map<std::string, std::string>& a, const char* name) {
    auto it = a.find(name);
    return it == a.end() ? "" : it->second;
}

// A decimal-integer of at most 18 digits; -1 otherwise.
int64_t decimal(std::string_view s) {
    // Eighteen digits stay below the int64_t maximum of about 9.2e18, so the loop cannot overflow.
    if (s.empty() || s.size() > 18) return -1;
    int64_t v = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// A decimal-floating-point of EXTINF ("6.006", "10"), read without the
// locale; -1 when malformed or beyond a day.
double seconds(std::string_view s) {
    size_t dot = s.find('.');
    // Without a dot, substr(0, npos) is the whole text. ".5" has an empty whole part and gives -1,
    // while "6." gives 6.
    int64_t whole = decimal(s.substr(0, dot));
    if (whole < 0 || whole > 86400) return -1;
    double v = static_cast<double>(whole), unit = 1;
    if (dot != std::string_view::npos)
        for (char c : s.substr(dot + 1)) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
            unit /= 10;
            v += (c - '0') * unit;
        }
    return v;
}

// RESOLUTION=<width>x<height>; 0x0 when malformed.
void resolution(const std::string& text, int& width, int& height) {
    size_t x = text.find_first_of("xX");
    int64_t w = x == std::string::npos ? -1 : decimal(std::string_view(text).substr(0, x));
    int64_t h = x == std::string::npos ? -1 : decimal(std::string_view(text).substr(x + 1));
    // On bad input width and height are left as the caller set them, so the 0x0 comes from
    // HlsVariant's defaults.
    if (w <= 0 || h <= 0 || w > 65535 || h > 65535) return;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
}

// <n>[@<o>] of EXT-X-BYTERANGE and EXT-X-MAP's BYTERANGE; without @o a
// segment's range follows the previous one's in the same file.
bool byte_range(std::string_view text, int64_t next_offset, SegmentRef& ref) {
    size_t at = text.find('@');
    int64_t n = decimal(text.substr(0, at));
    int64_t o = at == std::string_view::npos ? next_offset : decimal(text.substr(at + 1));
    // ref is written only when both numbers are good, so a failed parse leaves its earlier range.
    if (n < 0 || o < 0) return false;
    ref.length = n;
    ref.offset = o;
    return true;
}

}  // namespace

HlsPlaylist parse_hls_playlist(std::string_view text) {
    HlsPlaylist p;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte order mark some tools write
    std::vector<std::string_view> lines;
    // The lines are views into text, not copies. A final newline adds no empty line, because start
    // then equals text.size().
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end == std::string_view::npos ? text.size() : end + 1;
    }
    if (lines.empty() || !starts_with(lines[0], "#EXTM3U")) {
        p.problem = "not an HLS playlist (no #EXTM3U)";
        return p;
    }
    p.valid = true;
    bool stream_inf = false, pending_range = false;
    HlsVariant next_variant;
    SegmentRef next_segment;
    int64_t range_end = 0;  // where a byte range without an offset starts
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
        if (line.empty()) continue;
        if (line[0] == '#') {
            size_t colon = line.find(':');
            std::string_view tag = line.substr(0, colon);
            std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
            if (tag == "#EXT-X-STREAM-INF" || tag == "#EXT-X-I-FRAME-STREAM-INF") {
                auto a = attributes(value);
                HlsVariant v;
                v.codecs = attribute(a, "CODECS");
                resolution(attribute(a, "RESOLUTION"), v.width, v.height);
                v.bandwidth = decimal(attribute(a, "BANDWIDTH"));
                v.audio_group = attribute(a, "AUDIO");
                p.master = true;
                // An ordinary variant waits for the URI on a later line; a second EXT-X-STREAM-INF
                // before that line replaces the first.
                if (tag == "#EXT-X-STREAM-INF") {
                    next_variant = v;
                    stream_inf = true;
                } else if (p.variants.size() < kMaxHlsVariants) {  // its URI is an attribute
                    v.iframe_only = true;
                    v.uri = attribute(a, "URI");
                    if (!v.uri.empty()) p.variants.push_back(v);
                }
            } else if (tag == "#EXT-X-MEDIA") {
                auto a = attributes(value);
                p.master = true;
                if (p.media.size() < kMaxHlsVariants)
                    p.media.push_back({attribute(a, "TYPE"), attribute(a, "GROUP-ID"), attribute(a, "NAME"),
                                       attribute(a, "LANGUAGE"), attribute(a, "URI")});
            } else if (tag == "#EXT-X-MAP") {
                auto a = attributes(value);
                SegmentRef m;
                m.uri = attribute(a, "URI");
                std::string range = attribute(a, "BYTERANGE");
                // A map's range without an offset starts at byte 0, not after an earlier range.
                // byte_range leaves m alone on failure, so the -1 is set here and the map is still
                // kept.
                if (!range.empty() && !byte_range(range, 0, m)) m.length = -1;
                if (!m.uri.empty() && p.maps.size() < kMaxHlsVariants) p.maps.push_back(m);
            } else if (tag == "#EXT-X-BYTERANGE") {
                // Without @o the range starts at range_end, the end of the last segment that had
                // one. A malformed range leaves pending_range false, and the segment is still
                // added.
                pending_range = byte_range(value, range_end, next_segment);
            } else if (tag == "#EXT-X-ENDLIST") {
                p.endlist = true;
            } else if (tag == "#EXT-X-PLAYLIST-TYPE") {
                p.playlist_type = std::string(value);
            } else if (tag == "#EXTINF") {
                next_segment.duration = seconds(value.substr(0, value.find(',')));
            } else if (tag == "#EXT-X-TARGETDURATION") {
                int64_t d = decimal(std::string(value));
                p.target_duration = d >= 0 && d <= INT32_MAX ? static_cast<int>(d) : -1;
            } else if (tag == "#EXT-X-MEDIA-SEQUENCE") {
                p.media_sequence = std::max<int64_t>(0, decimal(std::string(value)));
            } else if (tag == "#EXT-X-VERSION") {
                int64_t v = decimal(std::string(value));
                p.version = v > 0 && v < 100 ? static_cast<int>(v) : 0;
            } else if (tag == "#EXT-X-DISCONTINUITY") {
                p.discontinuity = true;
            } else if (tag == "#EXT-X-KEY") {
                std::string method = attribute(attributes(value), "METHOD");
                if (p.key_method.empty() && !method.empty() && method != "NONE") p.key_method = method;
            }
            continue;
        }
        // A URI line: the variant its EXT-X-STREAM-INF announced, else a segment.
        if (stream_inf) {
            // Cleared before the limit test, whose continue would otherwise leave it set and make
            // the next URI line pass for a variant too.
            stream_inf = false;
            if (p.variants.size() >= kMaxHlsVariants) {
                p.problem = "more than " + std::to_string(kMaxHlsVariants) + " variant streams; the rest not read";
                continue;
            }
            next_variant.uri = std::string(line);
            p.variants.push_back(next_variant);
            continue;
        }
        if (p.segments.size() >= kMaxHlsSegments) {
            p.problem = "more than " + std::to_string(kMaxHlsSegments) + " segments; the rest not read";
            // Reading stops here, so tags further down have no effect, whereas the variant limit
            // above drops one URI and reads on.
            break;
        }
        next_segment.uri = std::string(line);
        if (pending_range) {
            // "1000@500" gives 500 + 1000 = 1500, so a following "800" covers bytes 1500 to 2299.
            // A segment without a range leaves range_end as it was.
            range_end = next_segment.offset + next_segment.length;
        }
        // Counts the maps kept before the first segment: none gives -1, two give index 1, the
        // later one. Maps found afterwards do not change it.
        if (p.segments.empty()) p.first_segment_map = static_cast<int>(p.maps.size()) - 1;
        p.segments.push_back(next_segment);
        // A fresh SegmentRef keeps this duration and range from carrying over to a next segment
        // that lacks its own tags.
        next_segment = SegmentRef();
        pending_range = false;
    }
    return p;
}

}  // namespace probe
