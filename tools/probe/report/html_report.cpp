// SPDX-License-Identifier: Apache-2.0
#include "report/html_report.h"

#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <iterator>
#include <map>

#include "report/html_page_assets.h"
#include "report/json_writer.h"
#include "report/report.h"
#include "report/text_safety.h"

namespace probe {
namespace {

struct ClassName {
    const char* key;    // the row's class, the data's "verdict"
    const char* label;  // what a person reads
};

constexpr ClassName kPlayable{"playable", "playable"}, kNotPlayable{"not-playable", "not playable"},
    kNotChecked{"not-checked", "not checked"}, kError{"error", "error"}, kUnreadable{"unreadable", "unreadable"};

const ClassName& class_of(Verdict v) {
    switch (v) {
    case Verdict::Playable: return kPlayable;
    case Verdict::NotPlayable: return kNotPlayable;
    case Verdict::NotChecked: return kNotChecked;
    default: return kError;
    }
}

const ClassName& class_of(FileClass c) {
    switch (c) {
    case FileClass::Playable: return kPlayable;
    case FileClass::NotPlayable: return kNotPlayable;
    case FileClass::NotChecked: return kNotChecked;
    case FileClass::Error: return kError;
    default: return kUnreadable;
    }
}

// The table sorts a verdict column problems first.
size_t verdict_rank(const std::string& key) {
    static const ClassName* const kOrder[] = {&kNotPlayable, &kError, &kUnreadable, &kNotChecked, &kPlayable};
    size_t i = 0;
    while (i < std::size(kOrder) && key != kOrder[i]->key) ++i;
    return i;
}

// Columns the page shows beside the terminal's: what decides playback
// beside the profile.
const std::vector<std::string> kExtraColumns = {"BIT DEPTH", "HDR", "ROTATION", "CONTAINER TAG"};

std::vector<std::string> extra_cells(const StreamReport& s) {
    const ContainerFacts& c = s.track.container;
    bool video = c.present && c.kind == "video";
    std::string hdr = video ? hdr_kind(c) : "";
    return {video && c.bit_depth ? std::to_string(c.bit_depth) : "-", hdr.empty() ? "-" : hdr,
            video ? std::to_string(c.rotation) : "-",
            (c.container_tag.empty() ? "-" : c.container_tag) + (c.encryption.empty() ? "" : " (" + c.encryption + ")")};
}

// "h264 High 640x360; aac" from the table's cells of each stream.
std::string streams_text(const FileReport& file) {
    std::string o;
    for (const TableRow& row : table_rows(file)) {
        const std::vector<std::string>& c = row.cells;
        o += (o.empty() ? "" : "; ") + c[1] + " " + c[4] + (c[3] == "-" ? "" : " " + c[3]);
    }
    return o;
}

// The size the table shows: the library's, or libavformat's where the
// header check left the record empty.
void picture_of(const StreamReport& s, PageRow& row) {
    const ContainerFacts& c = s.track.container;
    if (record_filled(s) && !s.audio) {
        row.video = true;
        row.width = static_cast<int>(s.video.width);
        row.height = static_cast<int>(s.video.height);
    } else if (c.present && c.kind == "video" && !c.attached_picture) {
        row.video = true;
        row.width = c.width;
        row.height = c.height;
    }
}

// A fresh nonce per page, so that only the page's own style and script
// run, whatever a name might smuggle in.
std::string nonce() {
    unsigned char bytes[16] = {};
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // No kernel randomness: the clock and the process still make a
        // nonce no name chosen beforehand can hold.
        timespec t{};
        clock_gettime(CLOCK_REALTIME, &t);
        uint64_t x = static_cast<uint64_t>(t.tv_nsec) ^ static_cast<uint64_t>(t.tv_sec) << 30 ^
                     static_cast<uint64_t>(getpid()) << 12;
        for (unsigned char& b : bytes) {
            x = x * 6364136223846793005ull + 1442695040888963407ull;
            b = static_cast<unsigned char>(x >> 56);
        }
    }
    std::string o;
    char hex[3];
    for (unsigned char b : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", b);
        o += hex;
    }
    return o;
}

std::string element(const char* tag, const std::string& attributes, const std::string& content) {
    return std::string("<") + tag + (attributes.empty() ? "" : " " + attributes) + ">" + content + "</" + tag + ">";
}

std::string count_tile(const char* id, const ClassName& c, size_t n) {
    return element("div", "class=\"tile v-" + std::string(c.key) + (n ? "" : " zero") + "\"",
                   element("span", "class=\"n\" id=\"" + std::string(id) + "\"", std::to_string(n)) +
                       element("span", "class=\"label\"", c.label));
}

std::string headline(const Summary& s) {
    size_t bad = s.of(Verdict::NotPlayable), checked = s.of(Verdict::Playable) + bad + s.of(Verdict::Error);
    size_t playable = s.of(Verdict::Playable);
    std::string of_checked = element("strong", "id=\"headline-checked\"", std::to_string(checked)) + " checked stream" +
                             (checked == 1 ? "" : "s");
    std::string words;
    if (checked == 0)
        words = "No stream of a codec the library checks";
    else if (bad)
        words = element("strong", "id=\"headline-not-playable\"", std::to_string(bad)) + " of " + of_checked +
                " will not play";
    else if (playable < checked)
        words = element("strong", "", std::to_string(playable)) + " of " + of_checked + " will play";
    else
        words = "All " + of_checked + " will play";
    std::string after;
    auto part = [&after](size_t n, const char* one, const char* many) {
        if (n) after += (after.empty() ? "" : ", ") + std::to_string(n) + " " + (n == 1 ? one : many);
    };
    part(s.of(Verdict::Error), "stream the probe could not check (error)", "streams the probe could not check (error)");
    part(s.of(FileClass::Unreadable), "file unreadable", "files unreadable");
    part(s.of(Verdict::NotChecked), "stream not checked", "streams not checked");
    const char* tone = bad ? "bad" : s.of(Verdict::Error) || s.of(FileClass::Unreadable) ? "warn" : "good";
    return element("section", "class=\"headline " + std::string(tone) + "\"",
                   element("p", "", words) + (after.empty() ? "" : element("p", "class=\"after\"", after + ".")));
}

std::string counts(const Summary& s) {
    std::string streams = count_tile("streams-playable", kPlayable, s.of(Verdict::Playable)) +
                          count_tile("streams-not-playable", kNotPlayable, s.of(Verdict::NotPlayable)) +
                          count_tile("streams-not-checked", kNotChecked, s.of(Verdict::NotChecked)) +
                          count_tile("streams-error", kError, s.of(Verdict::Error));
    std::string files = "Files: " + element("span", "id=\"files\"", std::to_string(s.files));
    const FileClass kClasses[] = {FileClass::Playable, FileClass::NotPlayable, FileClass::NotChecked, FileClass::Error,
                                  FileClass::Unreadable};
    std::string parts;
    for (FileClass c : kClasses) {
        const ClassName& n = class_of(c);
        parts += (parts.empty() ? "" : ", ") + std::string(n.label) + " " +
                 element("span", "id=\"files-" + std::string(n.key) + "\"", std::to_string(s.of(c)));
    }
    return element("section", "id=\"counts\"",
                   element("h2", "", "Streams: " + element("span", "id=\"streams\"", std::to_string(s.streams))) +
                       element("div", "class=\"tiles\"", streams) +
                       element("p", "class=\"files\"", files + " (" + parts + ")"));
}

std::string stream_name(const PageRow& r) { return element("code", "class=\"path\"", html_text(r.cells[0])); }

std::string remedy_anchor(int id) { return "remedy-" + std::to_string(id); }

// A long list shows its first few items; the rest open on a click, behind
// their count.
std::string folded_list(const std::vector<std::string>& items, size_t shown = 3) {
    std::string first, rest;
    for (size_t i = 0; i < items.size(); ++i) (i < shown ? first : rest) += items[i];
    std::string o = element("ol", "", first);
    if (!rest.empty())
        o += element("details", "",
                     element("summary", "", std::to_string(items.size() - shown) + " more") +
                         element("ol", "start=\"" + std::to_string(shown + 1) + "\"", rest));
    return o;
}

std::string group(const std::string& css, size_t n, const std::string& why, const std::string& by,
                  const std::vector<std::string>& items) {
    return element("article", "class=\"" + css + "\"",
                   element("h3", "",
                           element("span", "class=\"count\"", std::to_string(n)) + " " +
                               element("span", "class=\"why\"", html_text(why))) +
                       (by.empty() ? "" : element("p", "class=\"by\"", html_text(by))) + folded_list(items));
}

// "7680x4320 is larger than the chipset's 4096x2160" is the cause "larger
// than the chipset's 4096x2160" for a picture of 7680x4320.
std::string cause_of(const std::string& why, std::string& size) {
    static const std::string kLarger = " is larger than ";
    size_t at = why.find(kLarger);
    size_t x = why.find('x');
    if (at == std::string::npos || x == std::string::npos || x > at) return why;
    for (size_t i = 0; i < at; ++i)
        if (i != x && !std::isdigit(static_cast<unsigned char>(why[i]))) return why;
    size = why.substr(0, at);
    return why.substr(at + 4);
}

std::string class_label(const std::string& key) {
    for (const ClassName* c : {&kPlayable, &kNotPlayable, &kNotChecked, &kError, &kUnreadable})
        if (key == c->key) return c->label;
    return key;
}

// Each cause, largest group first, with the streams it holds, each linked
// to its file's one remedy; a picture too large is one cause whatever its
// size, the sizes listed under it.
std::string not_playable_section(const HtmlReport& report, const Summary& s) {
    if (s.not_playable.empty()) return "";
    std::map<std::string, std::vector<const PageRow*>> by_reason;
    std::map<std::string, size_t> causes;
    std::map<std::string, std::map<std::string, size_t>> sizes;  // per cause
    for (const PageRow& r : report.rows)
        if (r.verdict == kNotPlayable.key) {
            std::string size, cause = cause_of(r.why, size);
            by_reason[cause].push_back(&r);
            ++causes[cause];
            if (!size.empty()) ++sizes[cause][size];
        }
    std::string groups;
    for (const auto& [reason, n] : by_count(causes)) {
        const std::vector<const PageRow*>& rows = by_reason[reason];
        std::vector<std::string> items;
        for (const PageRow* r : rows) {
            const char* none = r->raw         ? "a raw configuration: no media to re-encode"
                               : r->rendition ? "a ladder's rendition: re-encode it where the ladder is packaged"
                                              : "no re-encode mends this";
            std::string remedy = r->remedy_id < 0
                                     ? element("span", "class=\"no-remedy\"", none)
                                     : element("a", "class=\"to-remedy\" href=\"#" + remedy_anchor(r->remedy_id) + "\"",
                                               "its file's remedy");
            items.push_back(element("li", "", stream_name(*r) + " " + remedy));
        }
        std::string by = rows.empty() || rows[0]->refused_by.empty() ? "" : "refused by the " + rows[0]->refused_by;
        if (sizes.count(reason)) {
            std::string listed;
            for (const auto& [size, k] : by_count(sizes[reason]))
                listed += (listed.empty() ? "" : ", ") + size + (k > 1 ? " (" + std::to_string(k) + ")" : "");
            by += (by.empty() ? "" : "; ") + std::string("sizes: ") + listed;
        }
        groups += group("reason", n, reason, by, items);
    }
    return element("section", "id=\"not-playable\"", element("h2", "", "Why streams will not play") + groups);
}

// The files that fail, each with its reasons: what to act on first.
std::string failing_section(const HtmlReport& report) {
    if (report.failing.empty()) return "";
    std::vector<std::string> items;
    for (const FailingFile& f : report.failing) {
        std::string reasons;
        for (const std::string& r : f.reasons) reasons += (reasons.empty() ? "" : "; ") + html_text(r);
        items.push_back(element("li", "class=\"v-" + f.verdict + "\"",
                                element("code", "class=\"path\"", html_text(f.path)) + " " +
                                    element("span", "class=\"label\"", class_label(f.verdict)) + " " +
                                    element("span", "class=\"why\"", reasons)));
    }
    return element("section", "id=\"failing\"",
                   element("h2", "", std::to_string(report.failing.size()) + " file" +
                                         (report.failing.size() == 1 ? "" : "s") + " that fail") +
                       folded_list(items, 8));
}

// Video and audio of a codec the chipset has no checker for: nothing says
// they play, and most such codecs (MPEG-2, AV1, ProRes) have no decoder here.
std::string unchecked_media_section(const HtmlReport& report) {
    std::map<std::string, std::vector<std::string>> by_codec;
    for (const PageRow& r : report.rows)
        if (r.unchecked_media) by_codec[r.codec].push_back(element("li", "", stream_name(r)));
    if (by_codec.empty()) return "";
    std::map<std::string, size_t> counts;
    for (const auto& [codec, items] : by_codec) counts[codec] = items.size();
    std::string groups;
    for (const auto& [codec, n] : by_count(counts)) groups += group("unchecked", n, codec, "", by_codec[codec]);
    return element("section", "id=\"not-checked-media\"",
                   element("h2", "", "Warning: video and audio not checked") +
                       element("p", "class=\"warning\"",
                               "The chipset has no checker for these codecs, so nothing says they play on the "
                               "device; a codec it has no decoder for does not play at all.") +
                       groups);
}

// Each ladder's renditions side by side: what the ladder declares, what
// the streams are, the verdict.
std::string ladders_section(const HtmlReport& report) {
    if (report.ladders.empty()) return "";
    std::map<std::string, std::vector<const LadderRow*>> by_ladder;
    std::vector<std::string> order;
    for (const LadderRow& l : report.ladders) {
        if (!by_ladder.count(l.playlist)) order.push_back(l.playlist);
        by_ladder[l.playlist].push_back(&l);
    }
    std::string tables;
    for (const std::string& playlist : order) {
        const std::vector<const LadderRow*>& rows = by_ladder[playlist];
        std::string head;
        for (const char* t : {"RENDITION", "DECLARED CODECS", "DECLARED SIZE", "BANDWIDTH", "STREAMS", "VERDICT"})
            head += element("th", "scope=\"col\"", t);
        std::string body;
        for (const LadderRow* l : rows) {
            std::string notes;
            for (const std::string& w : l->warnings) notes += element("div", "class=\"note\"", html_text("warning: " + w));
            body += element("tr", "class=\"v-" + l->verdict + "\"",
                            element("td", "", html_text(l->name)) + element("td", "", html_text(l->codecs)) +
                                element("td", "", l->resolution) + element("td", "", l->bandwidth) +
                                element("td", "", html_text(l->streams)) +
                                element("td", "class=\"verdict\"", class_label(l->verdict) + notes));
        }
        tables += element("article", "class=\"ladder\"",
                          element("h3", "", element("code", "class=\"path\"", html_text(playlist)) + " " +
                                                element("span", "class=\"by\"", rows[0]->ladder + ", " +
                                                                                     std::to_string(rows.size()) +
                                                                                     " renditions")) +
                              element("div", "class=\"scroll\"",
                                      element("table", "class=\"ladder-table\"",
                                              element("thead", "", element("tr", "", head)) +
                                                  element("tbody", "", body))));
    }
    return element("section", "id=\"ladders\"", element("h2", "", "Ladders, rendition by rendition") + tables);
}

// One command per file: it re-encodes every stream of the file a re-encode
// mends and copies the rest.
std::string remedies_section(const HtmlReport& report) {
    if (report.remedies.empty()) return "";
    std::vector<std::string> items;
    for (size_t i = 0; i < report.remedies.size(); ++i) {
        const FileRemedy& f = report.remedies[i];
        std::string mends;
        for (const std::string& m : f.mends) mends += element("li", "", html_text(m));
        items.push_back(element("li", "id=\"" + remedy_anchor(static_cast<int>(i)) + "\"",
                                element("code", "class=\"path\"", html_text(f.path)) +
                                    element("ul", "class=\"mends\"", mends) +
                                    element("pre", "class=\"remedy\"", element("code", "", markup_text(f.command)))));
    }
    return element("section", "id=\"remedies\"",
                   element("h2", "", "Remedies, one per file") +
                       element("p", "class=\"hint\"",
                               "Each command re-encodes every stream of its file that a re-encode mends, copies "
                               "the rest, and writes a new file into the remedies' folder (never over one).") +
                       folded_list(items, 10));
}

// The unreadable files and folders, grouped by their problem.
std::string unreadable_section(const HtmlReport& report) {
    std::map<std::string, std::vector<std::string>> by_problem;
    for (const PageRow& r : report.rows)
        if (r.verdict == kUnreadable.key) by_problem[r.why].push_back(element("li", "", stream_name(r)));
    if (by_problem.empty()) return "";
    std::map<std::string, size_t> counts;
    for (const auto& [why, items] : by_problem) counts[why] = items.size();
    std::string groups;
    for (const auto& [why, n] : by_count(counts)) groups += group("problem", n, why, "", by_problem[why]);
    return element("section", "id=\"unreadable\"", element("h2", "", "Unreadable files and folders") + groups);
}

// A plain list of groups (errors by cause, not checked by codec) or names.
std::string listing(const char* id, const std::string& title,
                    const std::vector<std::pair<std::string, size_t>>& groups) {
    if (groups.empty()) return "";
    std::string items;
    for (const auto& [what, n] : groups)
        items +=
            element("li", "", (n ? element("span", "class=\"count\"", std::to_string(n)) + " " : "") + html_text(what));
    return element("section", "id=\"" + std::string(id) + "\"", element("h2", "", title) + element("ul", "", items));
}

std::vector<std::pair<std::string, size_t>> uncounted(const std::vector<std::string>& names, const std::string& head) {
    std::vector<std::pair<std::string, size_t>> o;
    for (const std::string& n : names) o.emplace_back(head + n, 0);
    return o;
}

std::string other_sections(const Summary& s, const WalkNotes& w) {
    std::vector<std::pair<std::string, size_t>> links = uncounted(w.followed, "followed: ");
    for (const auto& more :
         {uncounted(w.loops, "a loop, not followed: "), uncounted(w.repeats, "to a folder walked already: ")})
        links.insert(links.end(), more.begin(), more.end());
    return listing("errors", "Errors of the probe, by cause", by_count(s.errors)) +
           listing("not-checked", "Not checked, by codec", by_count(s.not_checked)) +
           listing("links", "Symbolic links to folders", links);
}

// The verdicts and codecs of the rows, for the table's filters.
std::string filter(const char* id, const char* label, const std::vector<std::pair<std::string, std::string>>& values) {
    std::string options = element("option", "value=\"\"", "all");
    for (const auto& [value, text] : values)
        options += element("option", "value=\"" + markup_text(value) + "\"", html_text(text));
    return element("label", "",
                   std::string(label) + " " + element("select", "id=\"" + std::string(id) + "\"", options));
}

std::string filters(const HtmlReport& report) {
    std::map<size_t, std::pair<std::string, std::string>> verdicts;
    std::map<std::string, std::pair<std::string, std::string>> codecs;
    const ClassName* const kClasses[] = {&kPlayable, &kNotPlayable, &kNotChecked, &kError, &kUnreadable};
    for (const PageRow& r : report.rows) {
        for (const ClassName* c : kClasses)
            if (r.verdict == c->key) verdicts[verdict_rank(c->key)] = {c->key, c->label};
        if (r.verdict != kUnreadable.key) codecs[page_text(r.cells[1])] = {page_text(r.cells[1]), r.cells[1]};
    }
    std::vector<std::pair<std::string, std::string>> v, c;
    for (const auto& [rank, value] : verdicts) v.push_back(value);
    for (const auto& [name, value] : codecs) c.push_back(value);
    return element("div", "class=\"filters\"",
                   filter("filter-verdict", "Verdict", v) + filter("filter-codec", "Codec", c) +
                       element("span", "id=\"filter-count\" class=\"hint\"", ""));
}

std::string table(const HtmlReport& report) {
    std::string head;
    std::vector<std::string> titles = table_header().cells;
    titles.insert(titles.end(), kExtraColumns.begin(), kExtraColumns.end());
    titles.push_back("REMEDY");
    for (size_t i = 0; i < titles.size(); ++i)
        head += element(
            "th", "scope=\"col\" aria-sort=\"none\"",
            element("button", "type=\"button\" data-column=\"" + std::to_string(i) + "\"", html_text(titles[i])));
    constexpr size_t kCodecColumn = 1, kSizeColumn = 3, kVerdictColumn = 8;
    std::string body;
    for (const PageRow& r : report.rows) {
        std::string cells;
        for (size_t i = 0; i < r.cells.size(); ++i) {
            std::string sort, content = html_text(r.cells[i]);
            if (i == kSizeColumn && r.video) sort = std::to_string(static_cast<long long>(r.width) * r.height);
            if (i == kVerdictColumn) {
                sort = std::to_string(verdict_rank(r.verdict)) + " " + page_text(r.cells[i]);
                for (const std::string& n : r.notes)  // the remedy has a column of its own
                    if (n.rfind("remedy: ", 0) != 0) content += element("div", "class=\"note\"", html_text(n));
            }
            std::string attributes = i == kVerdictColumn ? "class=\"verdict\"" : "";
            if (!sort.empty())
                attributes += (attributes.empty() ? "" : " ") + ("data-sort=\"" + markup_text(sort) + "\"");
            cells += element("td", attributes, content);
        }
        // The file's one command, folded: it is long, and the same on each stream it mends.
        cells += element("td", "class=\"remedy-cell\"",
                         r.remedy.empty()
                             ? "-"
                             : element("details", "",
                                       element("summary", "", "re-encode") + element("code", "", markup_text(r.remedy))));
        std::string codec = r.verdict == kUnreadable.key ? "" : page_text(r.cells[kCodecColumn]);
        body += element("tr", "class=\"v-" + r.verdict + "\" data-codec=\"" + markup_text(codec) + "\"", cells);
    }
    return element("section", "id=\"streams-table\"",
                   element("h2", "", "Every stream") +
                       element("p", "class=\"hint\"",
                               "Click a column's title to sort by it; again to reverse. Pick a verdict or a codec "
                               "to show only its streams.") +
                       filters(report) +
                       element("div", "class=\"scroll\"",
                               element("table", "id=\"stream-table\"",
                                       element("thead", "", element("tr", "", head)) + element("tbody", "", body))));
}

// What the charts draw, as JSON for the page's script.
std::string chart_data(const HtmlReport& report) {
    Json rows = Json::array();
    for (const PageRow& r : report.rows) {
        Json o;
        o["stream"] = page_text(r.cells[0]);
        o["codec"] = page_text(r.cells[1]);
        o["fourcc"] = page_text(r.cells[2]);
        o["profile"] = page_text(r.cells[4]);
        o["verdict"] = r.verdict;
        o["refused_by"] = r.refused_by;
        o["why"] = page_text(r.why);
        o["video"] = r.video;
        o["width"] = r.width;
        o["height"] = r.height;
        o["max_width"] = r.max_width;
        o["max_height"] = r.max_height;
        rows.push_back(std::move(o));
    }
    return json_text(rows);
}

LadderRow ladder_row(const FileReport& file) {
    const RenditionFacts& r = file.rendition;
    LadderRow row;
    row.playlist = r.playlist;
    row.name = r.name;
    row.ladder = r.ladder == "dash" ? "DASH" : "HLS";
    row.codecs = r.codecs.empty() ? "-" : r.codecs;
    row.resolution = r.width > 0 ? std::to_string(r.width) + "x" + std::to_string(r.height) : "-";
    row.bandwidth = r.bandwidth >= 0 ? std::to_string(r.bandwidth) : "-";
    row.verdict = class_of(file_class(file)).key;
    row.streams = file.readable ? streams_text(file) : file.problem;
    row.warnings = file.warnings;
    if (r.live) row.ladder += ", live";
    return row;
}

}  // namespace

void add_to_report(HtmlReport& report, const FileReport& file) {
    std::vector<TableRow> rows = table_rows(file);
    if (file.rendition.present) report.ladders.push_back(ladder_row(file));
    FileClass c = file_class(file);
    if (c == FileClass::NotPlayable || c == FileClass::Error || c == FileClass::Unreadable) {
        FailingFile f{file.path, class_of(c).key, {}};
        if (!file.readable) f.reasons.push_back(file.problem);
        for (const StreamReport& s : file.streams)
            if (s.verdict == Verdict::NotPlayable || s.verdict == Verdict::Error)
                f.reasons.push_back("#" + std::to_string(s.track.index) + ": " + s.why);
        report.failing.push_back(std::move(f));
    }
    if (!file.readable) {
        PageRow r;
        r.cells = rows[0].cells;
        r.cells.insert(r.cells.end(), kExtraColumns.size(), "-");
        r.verdict = kUnreadable.key;
        r.why = file.problem;
        report.rows.push_back(std::move(r));
        return;
    }
    if (file.whole) {  // a playlist, a container not demuxed: the file's own row
        PageRow r;
        r.cells = rows[0].cells;
        r.verdict = class_of(file.whole_verdict).key;
        r.why = file.whole_why;
        r.raw = true;
        report.rows.push_back(std::move(r));
        return;
    }
    std::vector<std::string> mends;
    for (size_t i = 0; i < file.streams.size() && i < rows.size(); ++i) {
        const StreamReport& s = file.streams[i];
        PageRow r;
        r.cells = std::move(rows[i].cells);
        for (std::string& cell : extra_cells(s)) r.cells.push_back(std::move(cell));
        r.notes = std::move(rows[i].notes);
        r.verdict = class_of(s.verdict).key;
        r.codec = s.track.codec;
        const ContainerFacts& fc = s.track.container;
        r.unchecked_media = s.verdict == Verdict::NotChecked && fc.present && !fc.attached_picture &&
                            (fc.kind == "video" || fc.kind == "audio");
        r.why = s.why;
        r.refused_by = refuser_text(s.refused_by);
        r.remedy = s.remedy;
        if (!s.remedy.empty()) r.remedy_id = static_cast<int>(report.remedies.size());
        r.raw = s.track.raw;
        r.rendition = file.rendition.present;
        r.max_width = s.max_width;
        r.max_height = s.max_height;
        picture_of(s, r);
        if (r.remedy_id >= 0) mends.push_back("#" + std::to_string(s.track.index) + ": " + s.why);
        report.rows.push_back(std::move(r));
    }
    for (const std::string& n : file.remedy_notes) mends.push_back("note: " + n);  // what the output lacks
    if (!mends.empty()) report.remedies.push_back({file.path, file.remedy, mends});
}

namespace {

// The contents bar: a link to each section of the page.
std::string contents(const std::vector<std::pair<std::string, std::string>>& sections) {
    std::string links;
    for (const auto& [id, title] : sections) links += element("a", "href=\"#" + id + "\"", title);
    return element("nav", "id=\"contents\" aria-label=\"Contents\"", links);
}

}  // namespace

std::string html_page(const HtmlReport& report, const Summary& summary) {
    std::string n = nonce();
    std::string charts = element("section", "id=\"charts\"",
                                 element("h2", "", "Codecs, profiles and picture sizes") +
                                     element("div", "class=\"legend\" id=\"legend\"", "") +
                                     element("div", "class=\"chart\" id=\"chart-codecs\"", "") +
                                     element("div", "class=\"chart\" id=\"chart-profiles\"", "") +
                                     element("div", "class=\"chart\" id=\"chart-sizes\"", ""));
    std::string failing = failing_section(report), unchecked = unchecked_media_section(report),
                ladders = ladders_section(report);
    std::string reasons = not_playable_section(report, summary), remedies = remedies_section(report),
                unreadable = unreadable_section(report), others = other_sections(summary, report.walk),
                streams = table(report);
    // The bar links only the sections this page has.
    // What fails and why first, then what nothing says plays, then the charts.
    std::vector<std::pair<std::string, std::string>> sections = {{"summary", "Summary"}};
    if (!failing.empty()) sections.emplace_back("failing", "Failing files");
    if (!reasons.empty()) sections.emplace_back("not-playable", "Why not playable");
    if (!unchecked.empty()) sections.emplace_back("not-checked-media", "Not checked");
    if (!ladders.empty()) sections.emplace_back("ladders", "Ladders");
    sections.emplace_back("charts", "Charts");
    if (!remedies.empty()) sections.emplace_back("remedies", "Remedies");
    if (!unreadable.empty()) sections.emplace_back("unreadable", "Unreadable");
    if (!summary.errors.empty()) sections.emplace_back("errors", "Errors");
    if (!summary.not_checked.empty()) sections.emplace_back("not-checked", "By codec");
    const WalkNotes& w = report.walk;
    if (!w.followed.empty() || !w.loops.empty() || !w.repeats.empty()) sections.emplace_back("links", "Links");
    sections.emplace_back("streams-table", "Every stream");
    std::string folders;
    for (const std::string& f : report.folders)
        folders += (folders.empty() ? "" : ", ") + element("code", "", html_text(f));
    size_t bad = summary.of(Verdict::NotPlayable);
    std::string title = "svcp-probe audit: " + (bad ? std::to_string(bad) + " not playable of " : "") +
                        std::to_string(summary.streams) + " streams";
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'nonce-" +
           n + "'; style-src 'nonce-" + n +
           "'; base-uri 'none'; form-action 'none'\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n" +
           element("title", "", title) + "\n" + element("style", "nonce=\"" + n + "\"", kPageStyle) +
           "\n</head>\n<body>\n" +
           element("header", "",
                   element("h1", "", "svcp-probe audit") + element("p", "class=\"folders\"", "Walked: " + folders)) +
           "\n" + contents(sections) + "\n<main>\n" +
           element("div", "id=\"summary\"", headline(summary) + "\n" + counts(summary)) + "\n" + failing + "\n" +
           reasons + "\n" + unchecked + "\n" + ladders + "\n" + charts + "\n" + remedies + "\n" + unreadable +
           "\n" + others + "\n" + streams + "\n</main>\n" +
           element("script", "type=\"application/json\" id=\"page-data\"", script_data(chart_data(report))) + "\n" +
           element("script", "nonce=\"" + n + "\"", kPageScript) + "\n</body>\n</html>\n";
}

}  // namespace probe
