// SPDX-License-Identifier: Apache-2.0
#include "media/dash_manifest.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include <pugixml.hpp>

namespace probe {
namespace {

// An element's name without its namespace prefix.
const char* local_name(const pugi::xml_node& n) {
    const char* name = n.name();
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

// The first direct child element of that local name. Without one the result is a null node, which
// tests false and whose attributes read as empty, so callers can chain on it unchecked.
pugi::xml_node child(const pugi::xml_node& n, const char* name) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && std::strcmp(local_name(c), name) == 0) return c;
    return {};
}

// Calls f on the direct children of that local name in document order, until f returns false.
template <typename F>
void each_child(const pugi::xml_node& n, const char* name, F f) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && std::strcmp(local_name(c), name) == 0)
            if (!f(c)) return;
}

std::string trimmed(const char* s) {
    std::string t = s ? s : "";
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.erase(0, 1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
    return t;
}

// Digits only: an empty string, a sign or an inner space gives the fallback, so "-1" is not read
// as a number here. The limit of 18 digits keeps v below 10^18, which an int64_t holds without
// overflow.
int64_t decimal(const std::string& s, int64_t otherwise = -1) {
    if (s.empty() || s.size() > 18) return otherwise;
    int64_t v = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return otherwise;
        v = v * 10 + (c - '0');
    }
    return v;
}

// "first-last" of @range / @mediaRange.
bool byte_range(const std::string& text, SegmentRef& ref) {
    size_t dash = text.find('-');
    if (dash == std::string::npos) return false;
    // Both ends are inclusive: "0-499" is offset 0, length 500. An open range such as "500-" fails
    // because its empty half reads as -1, and ref is then left as it was.
    int64_t first = decimal(text.substr(0, dash)), last = decimal(text.substr(dash + 1));
    if (first < 0 || last < first) return false;
    ref.offset = first;
    ref.length = last - first + 1;
    return true;
}

// The segment information of a level: SegmentTemplate, SegmentList or
// SegmentBase, whose attributes a lower level takes over where it gives none.
struct Segmenting {
    std::string initialization, media;  // SegmentTemplate's
    // The defaults stand where no level gives the attribute; a duration of -1 means none was
    // given. Times and durations are counted in units of 1/timescale second.
    int64_t start_number = 1;
    int64_t first_time = 0;
    int64_t timescale = 1, duration = -1;
    // The nodes are handles into the parsed document and own nothing, so a Segmenting must not
    // outlive that document.
    pugi::xml_node timeline;
    bool has_template = false;
    pugi::xml_node list;  // SegmentList
    pugi::xml_node base;  // SegmentBase
};

// Lays one level's information over what s inherited. It has to be called from the Period
// downwards, on a copy for each branch, or one branch's values would reach its siblings. Template
// attributes are taken over one by one, whereas a SegmentList or SegmentBase replaces the
// inherited node whole.
void take_level(const pugi::xml_node& level, Segmenting& s) {
    if (pugi::xml_node t = child(level, "SegmentTemplate")) {
        s.has_template = true;
        if (t.attribute("initialization")) s.initialization = trimmed(t.attribute("initialization").value());
        if (t.attribute("media")) s.media = trimmed(t.attribute("media").value());
        // A number that is present but unreadable falls back to the default, not to the inherited
        // value.
        if (t.attribute("startNumber")) s.start_number = decimal(trimmed(t.attribute("startNumber").value()), 1);
        if (t.attribute("timescale")) s.timescale = decimal(trimmed(t.attribute("timescale").value()), 1);
        if (t.attribute("duration")) s.duration = decimal(trimmed(t.attribute("duration").value()), -1);
        if (pugi::xml_node timeline = child(t, "SegmentTimeline")) {
            s.timeline = timeline;
            // The new timeline's first S resets the start time, to 0 where it has no @t, so that
            // an inherited time does not survive beside another timeline.
            if (pugi::xml_node first = child(timeline, "S"))
                s.first_time = decimal(trimmed(first.attribute("t").value()), 0);
        }
    }
    if (pugi::xml_node l = child(level, "SegmentList")) s.list = l;
    if (pugi::xml_node b = child(level, "SegmentBase")) s.base = b;
}

// What a template's segments last: @duration, or a SegmentTimeline whose
// every S@d is the first's but the last segment's (S@r repeats an S; -1, to
// the end of the Period, leaves the count unknown).
void template_timing(const Segmenting& s, DashRepresentation& r) {
    r.start_number = s.start_number;
    // A timescale of 0 would be a division by zero; the durations stay unset, but the start number
    // is already stored.
    if (s.timescale <= 0) return;
    const double scale = static_cast<double>(s.timescale);
    if (!s.timeline) {
        // A duration of 96000 at timescale 48000 makes 2 seconds.
        if (s.duration > 0) r.segment_duration = static_cast<double>(s.duration) / scale;
        return;
    }
    std::vector<std::pair<int64_t, int64_t>> runs;  // S@d, and how many segments of it
    bool open = false;
    each_child(s.timeline, "S", [&](const pugi::xml_node& e) {
        std::string repeat = trimmed(e.attribute("r").value());
        int64_t d = decimal(trimmed(e.attribute("d").value()), -1);
        // S@r counts the repeats after the first segment, so r="4" stands for 5 segments and a
        // missing r for 1.
        int64_t n = repeat.empty() ? 1 : decimal(repeat, -1) + 1;
        // decimal() rejects the sign, so a negative repeat is recognised by its first character.
        // It counts as one segment, and open then withholds the total.
        if (!repeat.empty() && repeat[0] == '-') open = true, n = 1;
        // Capped before the sum so that count cannot overflow; the extra one keeps an oversized
        // run above the limit, and listed_segments unset.
        n = std::min<int64_t>(n, static_cast<int64_t>(kMaxDashSegments) + 1);
        // A run without a positive duration, or with an unreadable repeat, discards the whole
        // timeline: the emptied list makes the function return with no duration and no count.
        if (d <= 0 || n <= 0) return (runs.clear(), false);
        runs.push_back({d, n});
        return runs.size() < kMaxDashSegments;
    });
    if (runs.empty()) return;
    int64_t count = 0;
    bool even = true;
    // Durations 4, 4, 3 with single-segment runs count as even with duration 4; 4, 4, 5 do not,
    // nor does a shorter last run that repeats.
    for (size_t i = 0; i < runs.size(); ++i) {
        count += runs[i].second;
        bool last = i + 1 == runs.size();
        // A last run of one segment may be shorter than the rest.
        if (runs[i].first != runs[0].first && !(last && runs[i].second == 1 && runs[i].first < runs[0].first))
            even = false;
    }
    if (even) r.segment_duration = static_cast<double>(runs[0].first) / scale;
    if (!open && count <= static_cast<int64_t>(kMaxDashSegments)) r.listed_segments = count;
}

// The base for the levels below: the first BaseURL resolved against the one above, or the one
// above unchanged.
std::string base_of(const pugi::xml_node& level, const std::string& above) {
    pugi::xml_node b = child(level, "BaseURL");
    return b ? join_reference(above, trimmed(b.child_value())) : above;
}

// The element's own attribute wins even when its value is empty; the parent is asked only where
// the attribute is absent.
std::string attribute_or(const pugi::xml_node& n, const pugi::xml_node& parent, const char* name) {
    if (n.attribute(name)) return trimmed(n.attribute(name).value());
    return trimmed(parent.attribute(name).value());
}

// The content type a Representation has: contentType, else the type part of
// mimeType.
std::string content_type_of(const pugi::xml_node& rep, const pugi::xml_node& set) {
    std::string type = trimmed(set.attribute("contentType").value());
    if (!type.empty()) return type;
    std::string mime = attribute_or(rep, set, "mimeType");
    // "video/mp4" gives "video"; without a slash the whole string is returned.
    return mime.substr(0, mime.find('/'));
}

// The first problem found is kept, so the order of the calls decides which reference is reported.
void check_reference(DashRepresentation& r, const std::string& ref) {
    if (r.problem.empty() && is_absolute_reference(ref)) r.problem = "names a URL outside its folder: " + ref;
}

// Resolves one Representation into the URIs of its initialisation and first segment, plus the
// names or patterns its files go by. s is taken by value because take_level changes it, and the
// next Representation must start from the set's values again.
DashRepresentation read_representation(const pugi::xml_node& rep, const pugi::xml_node& set, Segmenting s,
                                       const std::string& set_base) {
    DashRepresentation r;
    r.id = trimmed(rep.attribute("id").value());
    r.content_type = content_type_of(rep, set);
    r.codecs = attribute_or(rep, set, "codecs");
    r.width = static_cast<int>(decimal(attribute_or(rep, set, "width"), 0));
    r.height = static_cast<int>(decimal(attribute_or(rep, set, "height"), 0));
    // A missing bandwidth stays -1 here; expand_template writes it as 0.
    r.bandwidth = decimal(trimmed(rep.attribute("bandwidth").value()));
    if (r.width > 65535 || r.height > 65535) r.width = r.height = 0;
    take_level(rep, s);
    std::string base = base_of(rep, set_base);
    check_reference(r, base);
    // A template with a media pattern goes before a list, and a list before a plain base URL; only
    // one of the three is read.
    if (s.has_template && !s.media.empty()) {
        // The number and time are 0 because an initialisation belongs to no particular segment.
        if (!s.initialization.empty())
            r.init.uri = join_reference(base, expand_template(s.initialization, r.id, r.bandwidth, 0, 0));
        r.first.uri = join_reference(base, expand_template(s.media, r.id, r.bandwidth, s.start_number, s.first_time));
        template_timing(s, r);
        SegmentPattern p = template_pattern(s.media, r.id, r.bandwidth);
        // Only the prefix is joined to the base, since the suffix follows the digits in the same
        // name: base "video/" and media "seg-$Number$.m4s" give "video/seg-" and ".m4s".
        std::string joined = join_reference(base, p.prefix);
        p.prefix = joined;
        r.patterns.push_back(p);
    } else if (s.list) {
        if (pugi::xml_node init = child(s.list, "Initialization")) {
            r.init.uri = join_reference(base, trimmed(init.attribute("sourceURL").value()));
            if (init.attribute("range")) byte_range(trimmed(init.attribute("range").value()), r.init);
            // Without a sourceURL the initialisation lies in the base file itself. Joining an
            // empty reference would cut "a/b.mp4" to "a/", hence the overwrite.
            if (trimmed(init.attribute("sourceURL").value()).empty()) r.init.uri = base;
        }
        each_child(s.list, "SegmentURL", [&](const pugi::xml_node& u) {
            if (r.named.size() >= kMaxDashSegments) return false;
            SegmentRef seg;
            std::string media = trimmed(u.attribute("media").value());
            // As above, an empty media attribute means a range of the base file, not its folder.
            seg.uri = media.empty() ? base : join_reference(base, media);
            if (u.attribute("mediaRange")) byte_range(trimmed(u.attribute("mediaRange").value()), seg);
            check_reference(r, seg.uri);
            // The first SegmentURL is kept whole, with its byte range; the later ones leave only
            // their URI in named.
            if (r.first.uri.empty()) r.first = seg;
            r.named.push_back(seg.uri);
            return true;
        });
    } else if (!base.empty()) {
        // SegmentBase, or a BaseURL alone: one file holds the initialisation
        // and every media segment (indexed by its sidx or Cues).
        r.first.uri = base;
        r.named.push_back(base);
    }
    if (!r.init.uri.empty()) {
        check_reference(r, r.init.uri);
        r.named.push_back(r.init.uri);
    }
    // The template branch has not checked its first segment yet. For the other branches this
    // repeats a check, which changes nothing because the first problem stays.
    if (!r.first.uri.empty()) check_reference(r, r.first.uri);
    if (r.first.uri.empty() && r.init.uri.empty() && r.problem.empty()) r.problem = "names no segment";
    return r;
}

}  // namespace

// True for a leading slash or backslash and for anything with a scheme, which includes a drive
// letter as in "C:\x". In "a/b:c" the scan stops at the slash, so the later colon does not count.
bool is_absolute_reference(const std::string& ref) {
    if (!ref.empty() && (ref[0] == '/' || ref[0] == '\\')) return true;
    // scheme ":" (RFC 3986 3.1): a letter, then letters, digits, "+", "-", "."
    size_t i = 0;
    if (ref.empty() || !std::isalpha(static_cast<unsigned char>(ref[0]))) return false;
    while (i < ref.size() &&
           (std::isalnum(static_cast<unsigned char>(ref[i])) || ref[i] == '+' || ref[i] == '-' || ref[i] == '.'))
        ++i;
    return i < ref.size() && ref[i] == ':';
}

// An absolute reference replaces the base; otherwise the base is cut after its last slash:
// "a/b.mpd" with "c.mp4" gives "a/c.mp4".
std::string join_reference(const std::string& base, const std::string& ref) {
    if (is_absolute_reference(ref) || base.empty()) return ref;
    // With an empty reference an absolute base is returned with its file name, while a relative
    // one falls through and is cut to its folder.
    if (is_absolute_reference(base) && ref.empty()) return base;
    size_t slash = base.find_last_of('/');
    return (slash == std::string::npos ? "" : base.substr(0, slash + 1)) + ref;
}

// Copies t and replaces each $...$ identifier by its value: "seg-$Number%05d$.m4s" with number 7
// becomes "seg-00007.m4s".
std::string expand_template(std::string_view t, const std::string& id, int64_t bandwidth, int64_t number,
                            int64_t time) {
    std::string out;
    for (size_t i = 0; i < t.size();) {
        if (t[i] != '$') {
            out += t[i++];
            continue;
        }
        size_t close = t.find('$', i + 1);
        if (close == std::string_view::npos) {  // an unclosed identifier stands as written
            out += t.substr(i);
            break;
        }
        std::string_view name = t.substr(i + 1, close - i - 1);
        std::string_view format;
        size_t percent = name.find('%');
        // "Number%05d" splits into the name "Number" and the format "%05d"; without a percent sign
        // the format stays empty.
        if (percent != std::string_view::npos) {
            format = name.substr(percent);
            name = name.substr(0, percent);
        }
        auto number_text = [&format](int64_t v) {
            // Width 1 means no padding, and it also serves for a format that is not understood.
            int width = 1;
            // %0<width>d, the only format the identifiers take
            if (format.size() >= 3 && format[1] == '0' && format.back() == 'd') {
                width = 0;
                // Reads the digits between "%0" and "d". Once width reaches 20 further digits are
                // ignored, so it cannot pass 199 and a long digit string cannot overflow it.
                for (char c : format.substr(2, format.size() - 3))
                    width = std::isdigit(static_cast<unsigned char>(c)) && width < 20 ? width * 10 + (c - '0') : width;
            }
            width = std::clamp(width, 1, 20);  // an int64_t has at most 19 digits and a sign
            char text[48];
            std::snprintf(text, sizeof text, "%0*lld", width, static_cast<long long>(v));
            return std::string(text);
        };
        // "$$" leaves an empty name and stands for one dollar sign. An identifier not listed here
        // is copied back with its dollar signs.
        if (name.empty())
            out += '$';
        else if (name == "RepresentationID")
            out += id;
        else if (name == "Bandwidth")
            out += number_text(bandwidth < 0 ? 0 : bandwidth);
        else if (name == "Number")
            out += number_text(number);
        else if (name == "Time")
            out += number_text(time);
        else
            out += t.substr(i, close - i + 1);
        i = close + 1;
    }
    return out;
}

SegmentPattern template_pattern(std::string_view t, const std::string& id, int64_t bandwidth) {
    // The template cut at its first $Number or $Time identifier: the digits
    // it stands for lie between the two halves.
    size_t at = std::string_view::npos;
    // npos is the largest size_t, so the comparison both skips a name that was not found and picks
    // the earlier of the two.
    for (const char* name : {"$Number", "$Time"}) {
        size_t found = t.find(name);
        if (found < at) at = found;
    }
    SegmentPattern p;
    // With neither identifier the template names a single file: the prefix is the full name and
    // the suffix stays empty.
    if (at == std::string_view::npos) {
        p.prefix = expand_template(t, id, bandwidth, 0, 0);
        return p;
    }
    // Searching past the opening dollar finds the closing one, so a format goes with the
    // identifier: "seg-$Number%05d$.m4s" leaves "seg-" and ".m4s".
    size_t close = t.find('$', at + 1);
    p.prefix = expand_template(t.substr(0, at), id, bandwidth, 0, 0);
    p.suffix = close == std::string_view::npos ? "" : expand_template(t.substr(close + 1), id, bandwidth, 0, 0);
    return p;
}

// A cheap test on the head of a file, for the element name with or without a namespace prefix,
// starting within the first 4096 bytes; parse_dash_manifest decides by the root element.
bool looks_like_dash_manifest(std::string_view head) {
    size_t lt = head.find("<MPD");
    if (lt == std::string_view::npos) lt = head.find(":MPD");
    return lt != std::string_view::npos && lt < 4096;
}

// Walks the first Period down to its Representations, handing each level's base URL and segment
// information to the one below. A problem may be set while valid is true: it then says what was
// left out, and the Representations read so far still stand.
DashManifest parse_dash_manifest(std::string_view xml) {
    DashManifest m;
    pugi::xml_document doc;
    // parse_default reads no DOCTYPE and expands only the predefined and
    // numeric entities; pugixml never fetches an external one.
    pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default);
    if (!parsed) {
        m.problem = std::string("not a DASH manifest (XML: ") + parsed.description() + ")";
        return m;
    }
    pugi::xml_node mpd = doc.document_element();
    if (!mpd || std::strcmp(local_name(mpd), "MPD") != 0) {
        m.problem = "not a DASH manifest (no MPD element)";
        return m;
    }
    m.valid = true;
    m.dynamic = trimmed(mpd.attribute("type").value()) == "dynamic";
    // The empty start makes URIs relative to the manifest's own place unless a BaseURL says
    // otherwise.
    std::string mpd_base = base_of(mpd, "");
    size_t periods = 0;
    each_child(mpd, "Period", [&](const pugi::xml_node& period) {
        // Further Periods are not read, but the walk goes on so that the message below can give
        // their number.
        if (++periods > 1) return true;  // counted only
        std::string period_base = base_of(period, mpd_base);
        Segmenting at_period;
        take_level(period, at_period);
        each_child(period, "AdaptationSet", [&](const pugi::xml_node& set) {
            // A fresh copy for each set, so that one set's template does not carry over to the
            // next.
            Segmenting at_set = at_period;
            take_level(set, at_set);
            std::string set_base = base_of(set, period_base);
            each_child(set, "Representation", [&](const pugi::xml_node& rep) {
                if (m.representations.size() >= kMaxDashRepresentations) {
                    m.problem =
                        "more than " + std::to_string(kMaxDashRepresentations) + " Representations; the rest not read";
                    return false;
                }
                m.representations.push_back(read_representation(rep, set, at_set, set_base));
                return true;
            });
            // Returning false inside the inner walk ends that set only; this ends the walk over
            // the sets once the list is full.
            return m.representations.size() < kMaxDashRepresentations;
        });
        return true;
    });
    // The message about too many Representations goes first; this one is set only where none is
    // there yet.
    if (periods > 1 && m.problem.empty())
        m.problem = std::to_string(periods) + " Periods; the Representations of the first one judged";
    if (periods == 0 && m.problem.empty()) m.problem = "no Period";
    return m;
}

}  // namespace probe
