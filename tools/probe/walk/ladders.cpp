// SPDX-License-Identifier: Apache-2.0
#include "walk/ladders.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <unordered_map>

#include "media/dash_manifest.h"
#include "media/hls_playlist.h"
#include "verdict/declared_streams.h"

namespace probe {
namespace {

// The segments a warning lists by name before it gives their count.
constexpr size_t kNamedInWarning = 3;

// EXTINF durations this close are one: its decimal places, not a frame.
constexpr double kSameDuration = 0.001;

// The cast to unsigned char matters: tolower is undefined for the negative values that bytes above
// 127 have where char is signed.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool ends_with(const std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

enum class Kind { None, Hls, Dash };

// The names fMP4 (CMAF) media segments go by; `name` in lower case.
bool is_fragment_name(const std::string& name) {
    return ends_with(name, ".m4s") || ends_with(name, ".cmfv") || ends_with(name, ".cmfa") || ends_with(name, ".m4f");
}

// An entry the walk already found a problem with counts as no ladder, so it is not opened here.
// Only the name's ending decides, not the content.
Kind kind_of(const WalkEntry& e) {
    if (e.folder || !e.problem.empty()) return Kind::None;
    std::string name = lower(e.below());
    if (ends_with(name, ".m3u8") || ends_with(name, ".m3u")) return Kind::Hls;
    if (ends_with(name, ".mpd")) return Kind::Dash;
    return Kind::None;
}

// The walked folder's part of an entry's path ("aud/"), to which its
// `below` is relative.
std::string root_of(const WalkEntry& e) { return e.path.substr(0, e.path.size() - e.below_size); }

// Keeps the final slash: "a/b/x.mpd" gives "a/b/" and "x.mpd" gives "". So a name can be appended
// directly, and cutting folder_of(p).size() characters off p leaves the file name.
std::string folder_of(const std::string& below) {
    size_t slash = below.find_last_of('/');
    return slash == std::string::npos ? "" : below.substr(0, slash + 1);
}

// "a/./b/../c" -> "a/c"; false when ".." climbs above the start.
bool normalised(const std::string& path, std::string& out) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "..") {
            // Nothing left to pop means the path leaves the walked folder, which is refused and
            // not clamped to the top.
            if (parts.empty()) return false;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    out.clear();
    for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
    // A path that comes down to nothing, such as "a/..", names the folder itself and no file.
    return !out.empty();
}

// A URI's path with its query and fragment taken off and %XX decoded.
std::string uri_path(const std::string& uri) {
    // The query is cut off before decoding, so an encoded "%3F" stays a question mark of the
    // file's name.
    std::string p = uri.substr(0, uri.find_first_of("?#"));
    std::string out;
    for (size_t i = 0; i < p.size(); ++i) {
        // A '%' without two hex digits behind it is kept as it stands, which also keeps stoi from
        // being given text it would throw on.
        if (p[i] == '%' && i + 2 < p.size() && std::isxdigit(static_cast<unsigned char>(p[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(p[i + 2]))) {
            out += static_cast<char>(std::stoi(p.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += p[i];
        }
    }
    return out;
}

// The descriptor is closed whether or not the read succeeds; problem holds the reason from the
// opening or from the reading.
bool read_text(const WalkEntry& e, FolderCache& cache, std::string& text, std::string& problem) {
    OpenedFile f = open_walk_entry(e, cache);
    if (f.fd < 0) {
        problem = f.problem;
        return false;
    }
    bool ok = read_playlist(f.fd, text, problem);
    close(f.fd);
    return ok;
}

uint64_t path_hash(const std::string& path) { return std::hash<std::string>{}(path); }

// The walk's files by their path, and each folder's files, for what a
// ladder names.
struct Index {
    // By a hash of the path, each found checked against it: the paths
    // themselves would cost more than the walk's entries.
    std::unordered_multimap<uint64_t, size_t> by_path;
    std::map<std::string, std::vector<size_t>> by_folder;  // the folder's path, with its '/'
    // Holds positions in entries, so entries must not change while the index is in use. They are
    // added in rising order, so each folder's list is sorted by the walk's order.
    explicit Index(const WalkEntries& entries) {
        for (size_t i = 0; i < entries.size(); ++i) {
            const WalkEntry& e = entries[i];
            if (e.folder) continue;
            by_path.emplace(path_hash(e.path), i);
            by_folder[root_of(e) + folder_of(e.below())].push_back(i);
        }
    }
};

struct Planner {
    const WalkEntries& entries;
    FolderCache& cache;
    Index index;
    LadderPlan plan;
    std::map<size_t, std::string> unread;  // ladders that could not be read, and why

    // The walk entry `uri` names from the ladder at entries[ladder]; false
    // with `problem` when it lies outside or is not among the walked files.
    bool find(size_t ladder, const std::string& uri, size_t& at, std::string& problem) {
        std::string path = resolve_in_walk(entries[ladder], uri, problem);
        if (path.empty()) return false;
        at = SIZE_MAX;  // the first of that path
        // Paths with the same hash come in no useful order, and a path given twice is in there
        // twice, so the range is searched for the lowest position whose path really matches.
        auto [first, last] = index.by_path.equal_range(path_hash(path));
        for (auto it = first; it != last; ++it)
            if (it->second < at && entries[it->second].path == path) at = it->second;
        if (at == SIZE_MAX) {
            problem = uri + " is not among the audited files (missing, or a named file's folder was not walked)";
            return false;
        }
        if (!entries[at].problem.empty()) {
            problem = uri + ": " + entries[at].problem;
            return false;
        }
        return true;
    }

    // A marked entry belongs to a ladder: as a media playlist it gets no ladder of its own, and as
    // a fragment it is left out by lone_segments.
    void mark(size_t i) {
        if (i < plan.named.size()) plan.named[i] = 1;
    }

    // The pieces of a rendition: its initialisation section, its first segment.
    void add_piece(RenditionJob& job, size_t ladder, const SegmentRef& ref, const char* what) {
        size_t at = 0;
        std::string problem;
        if (!find(ladder, ref.uri, at, problem)) {
            // The first failure is kept, so a later missing piece does not hide the cause found
            // before it.
            if (job.problem.empty()) job.problem = std::string("its ") + what + " is not read: " + problem;
            return;
        }
        mark(at);
        // The order of the calls is the order of the bytes: joined_descriptor writes the pieces as
        // listed, so the initialisation section has to be added before the segment.
        job.pieces.push_back({at, ref.offset, ref.length});
        job.facts.read.push_back(entries[at].path);
    }

    // Segments the ladder names that are not there, said once on the rendition.
    void note_missing(RenditionJob& job, size_t ladder, const std::vector<std::string>& uris) {
        std::vector<std::string> missing;
        std::set<std::string> seen;
        for (const std::string& u : uris) {
            // A URI named many times, as byte ranges of one file are, counts once here, so this
            // total may be smaller than facts.segments.
            if (!seen.insert(u).second) continue;
            size_t at = 0;
            std::string problem;
            if (find(ladder, u, at, problem))
                mark(at);
            else
                missing.push_back(problem);
        }
        if (missing.empty()) return;
        std::string list;
        // With 5 missing of 8, the text is "5 of the 8 segments it names not read: ", three
        // reasons, then "; and 2 more".
        for (size_t i = 0; i < missing.size() && i < kNamedInWarning; ++i) list += (i ? "; " : "") + missing[i];
        if (missing.size() > kNamedInWarning)
            list += "; and " + std::to_string(missing.size() - kNamedInWarning) + " more";
        job.warnings.push_back(std::to_string(missing.size()) + " of the " + std::to_string(seen.size()) +
                               " segments it names not read: " + list);
    }

    // A media playlist as one rendition.
    RenditionJob media_rendition(size_t at, const HlsPlaylist& p) {
        // An encryption problem is set before the pieces are added because add_piece and the
        // checks below keep a problem that is already there. The name and the playlist's path are
        // left for the callers to fill in.
        RenditionJob job;
        job.facts.ladder = "hls";
        job.facts.live = is_live(p);
        job.facts.segments = static_cast<int>(p.segments.size());
        // AES-128 encrypts whole segments: nothing of them is readable without
        // the key.  SAMPLE-AES leaves the containers and parameter sets clear.
        if (p.key_method == "AES-128")
            job.problem = "its segments are encrypted whole (EXT-X-KEY METHOD=AES-128): not read";
        else if (!p.key_method.empty())
            job.warnings.push_back("its samples are encrypted (EXT-X-KEY METHOD=" + p.key_method +
                                   "): the configuration is checked as it stands");
        if (!p.problem.empty()) job.warnings.push_back(entries[at].below() + ": " + p.problem);
        // A negative index means no initialisation section applies to the first segment, and the
        // segment is then the only piece.
        if (p.first_segment_map >= 0)
            add_piece(job, at, p.maps[static_cast<size_t>(p.first_segment_map)], "initialisation section");
        if (p.segments.empty()) {
            if (job.problem.empty()) job.problem = "its playlist names no segment";
        } else {
            add_piece(job, at, p.segments[0], "first segment");
        }
        // Only two pieces are probed, but every segment and map is looked up, so that the missing
        // ones are reported and the present ones are marked as this ladder's.
        std::vector<std::string> uris;
        for (const SegmentRef& s : p.segments) uris.push_back(s.uri);
        for (const SegmentRef& m : p.maps) uris.push_back(m.uri);
        note_missing(job, at, uris);
        if (job.facts.live)
            job.warnings.push_back("a live playlist (no EXT-X-ENDLIST): judged on the " +
                                   std::to_string(p.segments.size()) + " segments it lists now");
        // Its outcome goes into facts.media.problem, apart from job.problem: a rendition can be
        // probed and still have no remedy.
        remedy_media(job, at, p);
        return job;
    }

    // What a remedy re-encodes of the rendition: every segment in order,
    // behind its one initialisation section, each a whole walked file; or
    // why none rebuilds it with the same segments and timestamps.
    void remedy_media(RenditionJob& job, size_t at, const HlsPlaylist& p) {
        // m refers into job.facts. m.files (paths) and job.media (positions in entries) are filled
        // in step and have to stay parallel.
        RenditionMedia& m = job.facts.media;
        m.playlist_below = entries[at].below();
        m.target_duration = p.target_duration;
        m.media_sequence = p.media_sequence;
        m.vod = p.endlist || p.playlist_type == "VOD";
        m.problem = media_problem(p);
        std::vector<SegmentRef> refs;
        if (m.problem.empty() && !p.maps.empty()) refs.push_back(p.maps[0]);
        // Tells a reader of m.files whether its first item is the initialisation section or
        // already a segment.
        m.init = !refs.empty();
        if (m.problem.empty()) refs.insert(refs.end(), p.segments.begin(), p.segments.end());
        for (const SegmentRef& ref : refs) {
            size_t found = 0;
            std::string problem;
            if (!find(at, ref.uri, found, problem)) {
                m.problem = "not every segment it names is read";
                break;
            }
            m.files.push_back(entries[found].path);
            job.media.push_back(found);
        }
        // One duration per segment and none for the initialisation section: when init is set,
        // durations[k] belongs to files[k + 1].
        for (const SegmentRef& s : p.segments) m.durations.push_back(s.duration);
        // All or nothing: a search that failed halfway must not leave a shortened list that looks
        // like the whole rendition.
        if (!m.problem.empty()) {
            m.files.clear();
            job.media.clear();
        }
    }

    // A remedy keeps each segment's start: it re-encodes the rendition as
    // one stream cut every EXT-X-TARGETDURATION-long segment's duration,
    // which needs segments of one duration (the last may be shorter) over
    // one timeline, each a file of its own.
    static std::string media_problem(const HlsPlaylist& p) {
        // The tests run in order and the first that fails gives the reason. The empty playlist has
        // to come first, since the duration test below reads segment 0.
        if (p.segments.empty()) return "its playlist names no segment";
        if (!p.key_method.empty()) return "its segments are encrypted (EXT-X-KEY METHOD=" + p.key_method + ")";
        if (p.discontinuity) return "its timestamps start again (EXT-X-DISCONTINUITY)";
        if (p.maps.size() > 1) return "it changes its initialisation section (more than one EXT-X-MAP)";
        for (const SegmentRef& s : p.segments)
            if (s.length >= 0 || s.offset > 0) return "its segments are byte ranges (EXT-X-BYTERANGE) of a file";
        if (!p.maps.empty() && (p.maps[0].length >= 0 || p.maps[0].offset > 0))
            return "its initialisation section is a byte range of a file";
        // One map must apply from the first segment (index 0); without maps the index must be -1.
        // A map that starts later would leave the first segments without it.
        if (p.first_segment_map != (p.maps.empty() ? -1 : 0))
            return "its initialisation section does not stand before its first segment";
        // The first segment sets the duration for the rest. 6.000, 6.0005, 2.5 passes, as 0.0005
        // is within the tolerance and the last may be shorter; 6, 4, 6 fails at the second. A last
        // segment over 6.001 fails too, and so does a duration of 0 or less.
        double d = p.segments.empty() ? -1 : p.segments[0].duration;
        for (size_t i = 0; i < p.segments.size(); ++i) {
            double e = p.segments[i].duration;
            bool last = i + 1 == p.segments.size();
            if (e <= 0 || (last ? e > d + kSameDuration : std::abs(e - d) > kSameDuration))
                return "its segments are not of one duration (EXTINF)";
        }
        return "";
    }

    // Builds the jobs of one master: its variants first, then its alternative renditions. `media`
    // must already hold the playlists it names. It is only searched here, so a caller may be
    // iterating over the same map, and `master` may be an element of it.
    void hls(size_t at, const HlsPlaylist& master, std::map<size_t, HlsPlaylist>& media) {
        std::vector<RenditionJob> jobs;
        // Exactly one of v and m is given: v for a variant, m for an alternative rendition.
        auto add = [&](const std::string& uri, const std::string& name, const HlsVariant* v, const HlsMedia* m) {
            RenditionJob job;
            size_t playlist = 0;
            std::string problem;
            auto parsed = media.end();
            if (find(at, uri, playlist, problem)) {
                parsed = media.find(playlist);
                auto why = unread.find(playlist);
                if (why != unread.end())
                    problem = uri + ": " + why->second;
                else if (parsed == media.end() || !parsed->second.valid)
                    problem = uri + " is no media playlist the probe reads";
                else if (parsed->second.master)  // itself, or another: a master is a ladder of its own
                    problem = uri + " is a master playlist, not followed from a master playlist";
                else
                    mark(playlist);
            }
            // problem is empty only when the entry was found and parsed as a media playlist, so
            // parsed points at an element here. Otherwise the job is still kept, to report why the
            // rendition was not read.
            if (problem.empty()) {
                job = media_rendition(playlist, parsed->second);
            } else {
                job.facts.ladder = "hls";
                job.problem = problem;
            }
            job.facts.name = name;
            if (v) {
                job.facts.codecs = v->codecs;
                job.facts.width = v->width;
                job.facts.height = v->height;
                job.facts.bandwidth = v->bandwidth;
                // An AUDIO entry without a URI has its sound in the variant's own segments, so
                // only one with a URI means that the audio lies elsewhere.
                for (const HlsMedia& other : master.media)
                    if (other.type == "AUDIO" && other.group_id == v->audio_group && !other.uri.empty())
                        job.facts.audio_elsewhere = true;
            } else if (m) {  // an alternative rendition: the codecs its variants declare
                // The borrowed string is the variant's whole codec list, its video codec included,
                // so this flag says that the video is not to be expected in these segments.
                job.facts.video_elsewhere = true;
                for (const HlsVariant& w : master.variants)
                    if (!w.iframe_only && (m->type != "AUDIO" || w.audio_group == m->group_id) && !w.codecs.empty()) {
                        job.facts.codecs = w.codecs;
                        break;
                    }
                // Only an AUDIO rendition keeps the borrowed list; any other type ends with no
                // declared codecs.
                if (m->type != "AUDIO") job.facts.codecs.clear();
            }
            jobs.push_back(std::move(job));
        };
        for (const HlsVariant& v : master.variants)
            if (!v.iframe_only) add(v.uri, v.uri, &v, nullptr);
        std::set<std::string> variants;  // a playlist both a variant and an alternative rendition is one rendition
        for (const HlsVariant& v : master.variants) variants.insert(v.uri);
        for (const HlsMedia& m : master.media)
            if (!m.uri.empty() && !variants.count(m.uri)) add(m.uri, m.uri, nullptr, &m);
        for (const HlsVariant& v : master.variants) {  // I-frame playlists name the variants' own segments
            // Marking is all that is done with an I-frame playlist: it gets no job here, and
            // plan_ladders then does not take it for a rendition of its own.
            size_t playlist = 0;
            std::string problem;
            if (v.iframe_only && find(at, v.uri, playlist, problem)) mark(playlist);
        }
        // A master without renditions still gets one job, so that there is something to carry the
        // reason into the report.
        if (jobs.empty()) {
            RenditionJob none;
            none.facts.ladder = "hls";
            none.problem = master.problem.empty() ? "the master playlist names no variant stream" : master.problem;
            jobs.push_back(std::move(none));
        } else if (!master.problem.empty()) {
            // Said on the first rendition only, as it concerns the master as a whole.
            jobs.front().warnings.push_back(master.problem);
        }
        plan.jobs[at] = std::move(jobs);
    }

    // Builds one job for each Representation. A problem the parser found keeps its pieces from
    // being added, while its segments are still looked up and marked.
    void dash(size_t at, const DashManifest& m) {
        std::vector<RenditionJob> jobs;
        for (const DashRepresentation& r : m.representations) {
            RenditionJob job;
            job.facts.ladder = "dash";
            job.facts.live = m.dynamic;
            job.facts.name = "Representation " + r.id;
            job.facts.codecs = r.codecs;
            job.facts.width = r.width;
            job.facts.height = r.height;
            job.facts.bandwidth = r.bandwidth;
            job.problem = r.problem;
            if (job.problem.empty() && !r.init.uri.empty()) add_piece(job, at, r.init, "initialisation segment");
            // A copy, because the URI may be replaced below by that of a segment that is there.
            SegmentRef first = r.first;
            if (job.problem.empty() && !first.uri.empty()) {
                // A live window moves on: the first segment the template gives
                // may be gone; the lowest numbered one there stands for it.
                size_t found = 0;
                // The candidates come in the walk's order and the first without a problem is
                // taken. It is turned back into a URI so that add_piece can look it up like any
                // other.
                std::string problem;
                if (!find(at, first.uri, found, problem))
                    for (size_t i : template_segments(at, r))
                        if (entries[i].problem.empty()) {
                            first.uri = uri_of(at, i);
                            break;
                        }
                add_piece(job, at, first, "first segment");
            }
            // Marks every file the template matches, and not just the one probed, so that
            // lone_segments does not plan the others again.
            std::vector<size_t> listed = template_segments(at, r);
            for (size_t i : listed) mark(i);
            // r.named counts the initialisation segment too, which is taken off: 10 files matched
            // by the template and only the initialisation segment named give 10 + 1 - 1 = 10.
            job.facts.segments = static_cast<int>(listed.size() + r.named.size() - (r.init.uri.empty() ? 0 : 1));
            note_missing(job, at, r.named);
            // Covers only what is named outright; files found through the template exist by
            // definition and are not in this count.
            representation_media(job, at, r, m, listed);
            if (m.dynamic) job.warnings.push_back("a dynamic (live) manifest: judged on the segments it names now");
            jobs.push_back(std::move(job));
        }
        if (jobs.empty()) {
            RenditionJob none;
            none.facts.ladder = "dash";
            none.problem = m.problem.empty() ? "the manifest names no Representation" : m.problem;
            jobs.push_back(std::move(none));
        } else if (!m.problem.empty()) {
            jobs.front().warnings.push_back(m.problem);
        }
        plan.jobs[at] = std::move(jobs);
    }

    // What a remedy re-encodes of a Representation: its initialisation
    // segment and the segments its SegmentTemplate names, in number order;
    // or why none rebuilds it with the same segments and timestamps.  Its
    // new folder mirrors the manifest's path with the Representation's id.
    void representation_media(RenditionJob& job, size_t at, const DashRepresentation& r, const DashManifest& m,
                              std::vector<size_t> listed) {
        RenditionMedia& md = job.facts.media;
        std::string below = entries[at].below();
        size_t dot = below.find_last_of('.');
        std::string id = r.id;
        for (char& c : id)
            if (c == '/') c = '_';  // the id names a file, never a folder
        // "show/a.mpd" with the id "v/1" becomes "show/a-v_1.mpd", so each Representation of a
        // manifest gets a path of its own.
        md.playlist_below = below.substr(0, dot) + "-" + id + below.substr(dot);
        md.vod = !m.dynamic;
        md.media_sequence = r.start_number;
        // The first reason that applies is kept, and any reason ends the method below with files
        // and job.media still empty. A negative listed_segments means that the expected count is
        // not known; then only an empty list is refused.
        if (r.patterns.empty())
            md.problem = "its segments are not named by a SegmentTemplate";
        else if (r.init.uri.empty())
            md.problem = "it has no initialisation segment";
        else if (r.init.length >= 0 || r.init.offset > 0)
            md.problem = "its initialisation segment is a byte range of a file";
        else if (r.segment_duration <= 0)
            md.problem = "its segments are not of one duration (SegmentTemplate@duration, SegmentTimeline)";
        else if (listed.empty() || (r.listed_segments >= 0 && listed.size() != static_cast<size_t>(r.listed_segments)))
            md.problem = "not every segment it names is read";
        size_t init = 0;
        std::string problem;
        if (md.problem.empty() && !find(at, r.init.uri, init, problem)) md.problem = "its initialisation segment is not read";
        if (!md.problem.empty()) return;
        // $Number$ without a width does not sort by name ("10" before "9").
        const SegmentPattern& p = r.patterns[0];
        // The entries are compared by file name, so the prefix loses its folder: "v1/seg-" becomes
        // "seg-".
        std::string local_prefix = p.prefix.substr(folder_of(p.prefix).size());
        auto number = [&](size_t i) {
            std::string name = std::string(entry_name(entries, i));
            // For the prefix "seg-" and the suffix ".m4s", "seg-12.m4s" gives 10 - 4 - 4 = 2
            // characters, "12". The name must already have matched the pattern, or the lengths
            // would not fit.
            std::string digits = name.substr(local_prefix.size(), name.size() - local_prefix.size() - p.suffix.size());
            // 18 digits fit in 64 bits; with more, stoll could throw for a number out of range, so
            // such a name sorts last.
            return digits.size() > 18 ? INT64_MAX : std::stoll(digits);
        };
        // Works on the method's own copy of the list. Names with equal numbers, such as "1" and
        // "01", keep the walk's order.
        std::stable_sort(listed.begin(), listed.end(), [&](size_t a, size_t b) { return number(a) < number(b); });
        md.init = true;
        md.files.push_back(entries[init].path);
        // files and media stay parallel, the initialisation segment first; durations has an item
        // only for each media segment.
        job.media.push_back(init);
        for (size_t i : listed) {
            md.files.push_back(entries[i].path);
            job.media.push_back(i);
            md.durations.push_back(r.segment_duration);
        }
    }

    // The walked files a Representation's template names, in name order
    // (the walk's), which is their number order for a fixed-width number.
    std::vector<size_t> template_segments(size_t at, const DashRepresentation& r) {
        std::vector<size_t> found;
        for (const SegmentPattern& p : r.patterns) {
            // The "x" stands in for a file name, since an empty path is refused when the pattern
            // lies in the manifest's own folder. "v1/" resolves as "aud/v1/x", and cutting the
            // last character leaves "aud/v1/", the form in which by_folder has its keys.
            std::string problem, folder_path = resolve_in_walk(entries[at], folder_of(p.prefix) + "x", problem);
            if (folder_path.empty()) continue;
            std::string folder = folder_path.substr(0, folder_path.size() - 1);
            auto files = index.by_folder.find(folder);
            if (files == index.by_folder.end()) continue;
            SegmentPattern local{p.prefix.substr(folder_of(p.prefix).size()), p.suffix};
            for (size_t i : files->second) {
                const std::string below = entries[i].below();
                if (matches(local, below.substr(folder_of(below).size()))) found.push_back(i);
            }
        }
        // Puts the matches of several patterns into one list in the walk's order.
        std::sort(found.begin(), found.end());
        return found;
    }

    // Fragments no ladder names (a folder of CMAF segments without its
    // manifest): each is read behind the initialisation segment beside it,
    // the one whose name shares the segment's stream tokens.
    void lone_segments() {
        // Relies on plan.named and plan.jobs being complete, so it has to run after every ladder
        // is planned; run earlier, it would claim segments that a manifest names.
        for (const auto& [folder, files] : index.by_folder) {
            std::vector<size_t> inits, segments;
            for (size_t i : files) {
                if (plan.named[i] || plan.jobs.count(i) || !entries[i].problem.empty()) continue;
                std::string name = lower(entries[i].below().substr(folder_of(entries[i].below()).size()));
                bool fragment = is_fragment_name(name);
                // An .mp4 without "init" in its name falls into neither list: it is no fragment
                // name and is left to be audited as a file by itself.
                if (name.find("init") != std::string::npos && (fragment || ends_with(name, ".mp4")))
                    inits.push_back(i);
                else if (fragment)
                    segments.push_back(i);
            }
            // Without an initialisation segment in the same folder, the fragments get no job.
            if (inits.empty()) continue;
            for (size_t seg : segments) {
                size_t init = best_init(inits, seg);
                if (init == SIZE_MAX) continue;
                RenditionJob job;
                // Offset 0 and length -1 stand for the whole file. The initialisation segment goes
                // first, both for the joined bytes and because finish_rendition takes the last
                // path read as the report's.
                job.pieces = {{init, 0, -1}, {seg, 0, -1}};
                job.facts.read = {entries[init].path, entries[seg].path};
                job.warnings.push_back("read behind the initialisation segment beside it, " + entries[init].path +
                                       ": no ladder names it");
                // Only the initialisation segment is marked, and it may serve many segments. Each
                // segment has its job under its own position. facts.ladder stays empty, which is
                // how finish_rendition tells these jobs from renditions.
                plan.named[init] = 1;
                plan.jobs[seg].push_back(std::move(job));
            }
        }
    }

    // The init whose name, "init" taken out, has its every token of letters
    // and digits in the segment's name; the only one when there is one.
    size_t best_init(const std::vector<size_t>& inits, size_t seg) {
        // With a single candidate the names are not compared, so it serves every loose segment of
        // the folder.
        if (inits.size() == 1) return inits[0];
        std::string name = lower(entries[seg].below().substr(folder_of(entries[seg].below()).size()));
        // The score is the number of token characters matched. Starting from 0 with a strict
        // comparison, an init without tokens of its own cannot win, and the first of equal ones
        // stays. SIZE_MAX is returned when none fits.
        size_t best = SIZE_MAX, best_score = 0;
        for (size_t i : inits) {
            std::string n = lower(entries[i].below().substr(folder_of(entries[i].below()).size()));
            // The extension goes first, or "mp4" would be a token that the segment's name has to
            // contain.
            n = n.substr(0, n.find_last_of('.'));
            size_t at = n.find("init");
            // A space in place of "init" splits what stood around it: "v1init720" gives the tokens
            // "v1" and "720".
            n.replace(at, 4, " ");
            size_t score = 0;
            bool all = true;
            std::string token;
            // Runs one step past the end so that the last token is counted too. For the segment
            // "chunk-v1-720p-3.m4s", "init-v1.mp4" scores 2, "init-v1-720p.mp4" scores 2 + 4 = 6
            // and is chosen, and "init-a1.mp4" is out because "a1" is not in the name.
            for (size_t k = 0; k <= n.size(); ++k) {
                if (k < n.size() && std::isalnum(static_cast<unsigned char>(n[k]))) {
                    token += n[k];
                    continue;
                }
                if (!token.empty()) {
                    if (name.find(token) == std::string::npos) all = false;
                    score += token.size();
                }
                token.clear();
            }
            if (all && score > best_score) best = i, best_score = score;
        }
        return best;
    }

    // entries[i]'s path relative to the ladder's folder (i lies below it).
    std::string uri_of(size_t ladder, size_t i) {
        std::string base = root_of(entries[ladder]) + folder_of(entries[ladder].below());
        return entries[i].path.substr(base.size());
    }
};

}  // namespace

// Reads by offset from the start of the file, the length of text being the next offset. So the
// descriptor's own position neither matters nor moves, but the descriptor has to be one that
// supports pread.
bool read_playlist(int fd, std::string& text, std::string& problem) {
    text.clear();
    char chunk[65536];
    for (;;) {
        ssize_t n = pread(fd, chunk, sizeof chunk, static_cast<off_t>(text.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem = std::string("cannot read: ") + std::strerror(errno);
            return false;
        }
        if (n == 0) return true;
        // Checked before the append, so text does not grow past the limit. On this failure text
        // still holds the part read so far, so the result has to be looked at and not just the
        // text.
        if (text.size() + static_cast<size_t>(n) > kMaxLadderBytes) {
            problem = "larger than " + std::to_string(kMaxLadderBytes >> 20) + " MiB: not read as a ladder";
            return false;
        }
        text.append(chunk, static_cast<size_t>(n));
    }
}

// Works on the path's text alone; whether the file exists is for the caller to find out. In the
// walked folder "aud/", the ladder "x/m.m3u8" and the URI "../v/1.m4s?t=2" give "x/../v/1.m4s" and
// then "aud/v/1.m4s". With "../../v/1.m4s" the path climbs out of "aud/" and the result is "" with
// problem set.
std::string resolve_in_walk(const WalkEntry& ladder, const std::string& uri, std::string& problem) {
    if (uri.empty() || is_absolute_reference(uri)) {
        problem = uri + " lies outside the audited folders: not read";
        return "";
    }
    std::string below;
    // The URI is decoded before the path is normalised, so ".." written as "%2e%2e" is resolved
    // and refused in the same way.
    if (!normalised(folder_of(ladder.below()) + uri_path(uri), below)) {
        problem = uri + " lies outside the audited folders: not read";
        return "";
    }
    return root_of(ladder) + below;
}

namespace {

// Leaves the entry in exactly one place: unread with its reason, or the map of its kind. Text that
// parses badly still gets its element, so users of the maps have to test valid.
void read_ladder(Planner& p, size_t i, std::map<size_t, HlsPlaylist>& hls, std::map<size_t, DashManifest>& dash) {
    std::string text, problem;
    if (!read_text(p.entries[i], p.cache, text, problem)) {
        p.unread[i] = problem;
        return;
    }
    if (kind_of(p.entries[i]) == Kind::Hls)
        hls[i] = parse_hls_playlist(text);
    else
        dash[i] = parse_dash_manifest(text);
}

}  // namespace

// Treats the whole path as the part below a walked folder, so that kind_of can judge the name
// without a walk; nothing is opened.
bool is_ladder_name(const std::string& path) {
    WalkEntry e;
    e.path = path;
    e.below_size = static_cast<uint32_t>(path.size());
    return kind_of(e) != Kind::None;
}

// Plans a single ladder given by its position and reads only what that ladder names. Other ladders
// among the entries are not planned, and loose fragments are not looked for.
LadderPlan plan_named_ladder(const WalkEntries& entries, size_t ladder, FolderCache& cache) {
    Planner p{entries, cache, Index(entries), {}, {}};
    p.plan.named.assign(entries.size(), 0);
    std::map<size_t, HlsPlaylist> hls;
    std::map<size_t, DashManifest> dash;
    read_ladder(p, ladder, hls, dash);
    auto master = hls.find(ladder);
    if (master != hls.end() && master->second.valid && master->second.master) {
        // The media playlists it names, and no other of the folder.
        std::vector<std::string> uris;
        for (const HlsVariant& v : master->second.variants) uris.push_back(v.uri);
        for (const HlsMedia& m : master->second.media) uris.push_back(m.uri);
        for (const std::string& uri : uris) {
            size_t at = 0;
            std::string problem;
            // Each playlist is read once, however many variants name it, and the master is not
            // read again when it names itself. Adding to the std::map leaves the iterator `master`
            // valid.
            if (p.find(ladder, uri, at, problem) && kind_of(entries[at]) == Kind::Hls && !hls.count(at) &&
                !p.unread.count(at))
                read_ladder(p, at, hls, dash);
        }
        // Has to come after the loop above: hls looks the playlists up in the map and in unread,
        // and would report one not yet read as no media playlist.
        p.hls(ladder, master->second, hls);
    } else if (master != hls.end() && master->second.valid) {
        RenditionJob job = p.media_rendition(ladder, master->second);
        job.facts.name = entries[ladder].below().substr(folder_of(entries[ladder].below()).size());
        p.plan.jobs[ladder].push_back(std::move(job));
    } else if (dash.count(ladder) && dash[ladder].valid) {
        p.dash(ladder, dash[ladder]);
    }
    // Indexing creates an empty list for a ladder that gave no job, so the plan has an item for it
    // either way.
    for (RenditionJob& j : p.plan.jobs[ladder]) j.facts.playlist = entries[ladder].path;
    // A member of a local object is not moved by a plain return, so without std::move the whole
    // plan would be copied.
    return std::move(p.plan);
}

// Plans every ladder of a walk, each step building on the marks of those before it: read all, then
// masters, then media playlists no master claimed, then manifests, then drop the ladders that
// others named, and last pair up the loose fragments.
LadderPlan plan_ladders(const WalkEntries& entries, FolderCache& cache) {
    // Most audits hold no ladder and no fragment: no index of the walk's
    // names is made for them.
    bool any = false;
    for (size_t i = 0; i < entries.size() && !any; ++i)
        any = kind_of(entries[i]) != Kind::None || (!entries[i].folder && is_fragment_name(lower(entries[i].below())));
    if (!any) {
        LadderPlan none;
        // Even an empty plan has one mark per entry, so that it can be indexed by any entry's
        // position.
        none.named.assign(entries.size(), 0);
        return none;
    }
    Planner p{entries, cache, Index(entries), {}, {}};
    p.plan.named.assign(entries.size(), 0);
    std::map<size_t, HlsPlaylist> hls;
    std::map<size_t, DashManifest> dash;
    // All ladders are parsed before any is planned, because a master may sort before the media
    // playlists it names.
    for (size_t i = 0; i < entries.size(); ++i) {
        Kind kind = kind_of(entries[i]);
        if (kind == Kind::None) continue;
        std::string text, problem;
        if (!read_text(entries[i], cache, text, problem)) {
            p.unread[i] = problem;
            continue;
        }
        if (kind == Kind::Hls)
            hls[i] = parse_hls_playlist(text);
        else
            dash[i] = parse_dash_manifest(text);
    }
    // Masters first: the media playlists they name are theirs.
    for (auto& [i, playlist] : hls)
        if (playlist.valid && playlist.master) p.hls(i, playlist, hls);
    // A playlist that a master marked is skipped here, or its rendition would be reported twice.
    for (auto& [i, playlist] : hls) {
        if (!playlist.valid || playlist.master || p.plan.named[i]) continue;
        RenditionJob job = p.media_rendition(i, playlist);
        job.facts.name = entries[i].below().substr(folder_of(entries[i].below()).size());
        p.plan.jobs[i].push_back(std::move(job));
    }
    for (auto& [i, manifest] : dash)
        if (manifest.valid) p.dash(i, manifest);
    // A master playlist named by another is the other's; so is a ladder
    // whose every rendition another ladder named (a media playlist).
    for (auto it = p.plan.jobs.begin(); it != p.plan.jobs.end();)
        it = p.plan.named[it->first] ? p.plan.jobs.erase(it) : std::next(it);
    // Set once the claimed ladders are gone and before lone_segments adds its jobs, which belong
    // to no playlist and keep the field empty.
    for (auto& [i, jobs] : p.plan.jobs)
        for (RenditionJob& j : jobs) j.facts.playlist = entries[i].path;
    p.lone_segments();
    return std::move(p.plan);
}

// Joins a job's pieces into an anonymous file in memory, so that the probe can read them as one
// file. The caller owns the descriptor returned; on failure the result is -1 with problem set, and
// the descriptors opened here are closed.
int joined_descriptor(const RenditionJob& job, const WalkEntries& entries, FolderCache& cache,
                      std::string& problem, std::vector<FileIdentity>* opened) {
    int out = memfd_create("svcp-rendition", MFD_CLOEXEC);
    if (out < 0) {
        problem = std::string("cannot join its segments: ") + std::strerror(errno);
        return -1;
    }
    for (size_t k = 0; k < job.pieces.size(); ++k) {
        const Piece& piece = job.pieces[k];
        OpenedFile f = open_walk_entry(entries[piece.entry], cache);
        if (f.fd < 0) {
            problem = entries[piece.entry].path + ": " + f.problem;
            close(out);
            return -1;
        }
        // One identity per piece, in the order of the pieces; after a failure the list may cover
        // only the first of them.
        if (opened) opened->push_back({f.dev, f.ino});
        // The last piece is the media segment and gets the segment's limit; any before it gets the
        // limit for initialisation data. A lone piece counts as the segment.
        int64_t cap = k + 1 < job.pieces.size() ? kMaxInitBytes : kMaxSegmentBytes;
        // A negative length reads up to the end of the file. Either way the piece is cut at its
        // limit without a message.
        int64_t left = piece.length < 0 ? cap : std::min(piece.length, cap);
        off_t at = static_cast<off_t>(piece.offset);
        char chunk[65536];
        while (left > 0) {
            ssize_t n = pread(f.fd, chunk, static_cast<size_t>(std::min<int64_t>(left, sizeof chunk)), at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            // write may take fewer bytes than it is given, so w counts what has gone out and the
            // rest is offered again.
            ssize_t w = 0;
            while (w < n) {
                ssize_t m = write(out, chunk + w, static_cast<size_t>(n - w));
                if (m < 0 && errno == EINTR) continue;
                if (m <= 0) {
                    problem = std::string("cannot join its segments: ") + std::strerror(errno);
                    close(f.fd);
                    close(out);
                    return -1;
                }
                w += m;
            }
            at += n;
            left -= n;
        }
        close(f.fd);
    }
    // The writes left the position at the end; a reader that starts from the current position
    // would otherwise find nothing.
    if (lseek(out, 0, SEEK_SET) != 0) {
        problem = std::string("cannot join its segments: ") + std::strerror(errno);
        close(out);
        return -1;
    }
    return out;
}

// Turns the report on the joined bytes into one on what the user knows: the segment itself for a
// lone fragment, or else the rendition under its ladder.
void finish_rendition(FileReport& r, const RenditionJob& job) {
    if (job.facts.ladder.empty()) {  // a lone segment behind its init: a file of its own
        // lone_segments lists the initialisation segment first, so the last path is the segment's.
        r.path = job.facts.read.back();
        r.warnings.insert(r.warnings.begin(), job.warnings.begin(), job.warnings.end());
        return;
    }
    r.rendition = job.facts;
    r.rendition.present = true;
    // For example "aud/master.m3u8[v1.m3u8]": the ladder's path, then the rendition's name.
    r.path = job.facts.playlist + "[" + job.facts.name + "]";
    // Remedies already in the report are dropped, for the file and for each stream, since what was
    // probed is a joined copy in memory and not a file that a command could name.
    r.remedy.clear();
    for (StreamReport& s : r.streams) s.remedy.clear();
    std::vector<std::string> warnings = job.warnings;
    // The declared values are compared only when the probe could read the streams; the order is
    // the ladder's warnings, then these, then the worker's.
    if (r.readable)
        for (const std::string& w : declared_mismatches(job.facts, r.streams)) warnings.push_back(w);
    // The worker's own (a size the SPS disagrees on) after the ladder's.
    warnings.insert(warnings.end(), r.warnings.begin(), r.warnings.end());
    r.warnings = std::move(warnings);
}

}  // namespace probe
