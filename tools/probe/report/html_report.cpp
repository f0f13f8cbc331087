// SPDX-License-Identifier: Apache-2.0
#include "report/html_report.h"

#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <iterator>
#include <map>

#include "report/html_page_assets.h"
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

// Each reason, largest group first, with the streams it holds, each linked
// to its file's one remedy.
std::string not_playable_section(const HtmlReport& report, const Summary& s) {
    if (s.not_playable.empty()) return "";
    std::map<std::string, std::vector<const PageRow*>> by_reason;
    for (const PageRow& r : report.rows)
        if (r.verdict == kNotPlayable.key) by_reason[r.why].push_back(&r);
    std::string groups;
    for (const auto& [reason, n] : by_count(s.not_playable)) {
        const std::vector<const PageRow*>& rows = by_reason[reason];
        std::vector<std::string> items;
        for (const PageRow* r : rows) {
            const char* none = r->raw ? "a raw configuration: no media to re-encode" : "no re-encode mends this";
            std::string remedy = r->remedy_id < 0
                                     ? element("span", "class=\"no-remedy\"", none)
                                     : element("a", "class=\"to-remedy\" href=\"#" + remedy_anchor(r->remedy_id) + "\"",
                                               "its file's remedy");
            items.push_back(element("li", "", stream_name(*r) + " " + remedy));
        }
        std::string by = rows.empty() || rows[0]->refused_by.empty() ? "" : "refused by the " + rows[0]->refused_by;
        groups += group("reason", n, reason, by, items);
    }
    return element("section", "id=\"not-playable\"", element("h2", "", "Why streams will not play") + groups);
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
    std::string o = "[";
    for (const PageRow& r : report.rows) {
        if (o.size() > 1) o += ",";
        o += "{\"stream\":" + json_string(page_text(r.cells[0])) + ",\"codec\":" + json_string(page_text(r.cells[1])) +
             ",\"fourcc\":" + json_string(page_text(r.cells[2])) +
             ",\"profile\":" + json_string(page_text(r.cells[4])) + ",\"verdict\":" + json_string(r.verdict) +
             ",\"refused_by\":" + json_string(r.refused_by) + ",\"why\":" + json_string(page_text(r.why)) +
             ",\"video\":" + (r.video ? "true" : "false") + ",\"width\":" + std::to_string(r.width) +
             ",\"height\":" + std::to_string(r.height) + ",\"max_width\":" + std::to_string(r.max_width) +
             ",\"max_height\":" + std::to_string(r.max_height) + "}";
    }
    return o + "]";
}

}  // namespace

void add_to_report(HtmlReport& report, const FileReport& file) {
    std::vector<TableRow> rows = table_rows(file);
    if (!file.readable) {
        PageRow r;
        r.cells = rows[0].cells;
        r.verdict = kUnreadable.key;
        r.why = file.problem;
        report.rows.push_back(std::move(r));
        return;
    }
    std::vector<std::string> mends;
    for (size_t i = 0; i < file.streams.size() && i < rows.size(); ++i) {
        const StreamReport& s = file.streams[i];
        PageRow r;
        r.cells = std::move(rows[i].cells);
        r.notes = std::move(rows[i].notes);
        r.verdict = class_of(s.verdict).key;
        r.why = s.why;
        r.refused_by = refuser_text(s.refused_by);
        r.remedy = s.remedy;
        if (!s.remedy.empty()) r.remedy_id = static_cast<int>(report.remedies.size());
        r.raw = s.track.raw;
        r.max_width = s.max_width;
        r.max_height = s.max_height;
        picture_of(s, r);
        if (r.remedy_id >= 0) mends.push_back("#" + std::to_string(s.track.index) + ": " + s.why);
        report.rows.push_back(std::move(r));
    }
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
    std::string reasons = not_playable_section(report, summary), remedies = remedies_section(report),
                unreadable = unreadable_section(report), others = other_sections(summary, report.walk),
                streams = table(report);
    // The bar links only the sections this page has.
    std::vector<std::pair<std::string, std::string>> sections = {{"summary", "Summary"}, {"charts", "Charts"}};
    if (!reasons.empty()) sections.emplace_back("not-playable", "Why not playable");
    if (!remedies.empty()) sections.emplace_back("remedies", "Remedies");
    if (!unreadable.empty()) sections.emplace_back("unreadable", "Unreadable");
    if (!summary.errors.empty()) sections.emplace_back("errors", "Errors");
    if (!summary.not_checked.empty()) sections.emplace_back("not-checked", "Not checked");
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
           element("div", "id=\"summary\"", headline(summary) + "\n" + counts(summary)) + "\n" + charts + "\n" +
           reasons + "\n" + remedies + "\n" + unreadable + "\n" + others + "\n" + streams + "\n</main>\n" +
           element("script", "type=\"application/json\" id=\"page-data\"", script_data(chart_data(report))) + "\n" +
           element("script", "nonce=\"" + n + "\"", kPageScript) + "\n</body>\n</html>\n";
}

}  // namespace probe
