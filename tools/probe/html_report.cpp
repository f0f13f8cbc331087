// SPDX-License-Identifier: Apache-2.0
#include "html_report.h"

#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <iterator>
#include <map>

#include "html_page_assets.h"
#include "report.h"
#include "text_safety.h"

namespace probe {
namespace {

// Builds the audit's HTML page as one string, with its style, script and data inside.
// add_to_report turns each FileReport into PageRows, in the order of the calls; html_page then
// joins the sections, taking totals from the Summary and single streams from the rows, so both
// must come from the same files. A ClassName ties a verdict's key, which serves as the row's
// verdict and in CSS classes and ids, to the words a reader sees. The sections are nested calls of
// element, which escapes nothing: text from files passes through html_text, markup_text or
// script_data first.
struct ClassName {
    const char* key;    // the row's class, the data's "verdict"
    const char* label;  // what a person reads
};

// Streams and files share these; kUnreadable is for files alone. The keys go into attributes
// unescaped, so they must stay plain letters and hyphens.
constexpr ClassName kPlayable{"playable", "playable"}, kNotPlayable{"not-playable", "not playable"},
    kNotChecked{"not-checked", "not checked"}, kError{"error", "error"}, kUnreadable{"unreadable", "unreadable"};

// The overloads return references to the constants above, so callers may keep the key pointer.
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
    // Not playable ranks 0 and playable 4; a key not in the list gets 5 and so comes last.
    static const ClassName* const kOrder[] = {&kNotPlayable, &kError, &kUnreadable, &kNotChecked, &kPlayable};
    size_t i = 0;
    while (i < std::size(kOrder) && key != kOrder[i]->key) ++i;
    return i;
}

// The size the table shows: the library's, or libavformat's where the
// header check left the record empty.
void picture_of(const StreamReport& s, PageRow& row) {
    const ContainerFacts& c = s.track.container;
    // The library's size counts when it was called for a stream that is not audio and the outcome
    // was neither an error nor a refusal by the header check. Otherwise the container's size
    // serves, except for an attached picture such as cover art. With neither, row.video is left as
    // it was.
    if (s.called && !s.audio && s.verdict != Verdict::Error && s.refused_by != Refuser::HeaderCheck) {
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
    // A short read counts as a failure too, as the rest of the bytes would stay zero.
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // No kernel randomness: the clock and the process still make a
        // nonce no name chosen beforehand can hold.
        timespec t{};
        clock_gettime(CLOCK_REALTIME, &t);
        // Shifts bind tighter than ^. Nanoseconds stay below 2^30, so the seconds, moved up by 30
        // bits, do not overlap them.
        uint64_t x = static_cast<uint64_t>(t.tv_nsec) ^ static_cast<uint64_t>(t.tv_sec) << 30 ^
                     static_cast<uint64_t>(getpid()) << 12;
        for (unsigned char& b : bytes) {
            // A linear congruential step, wrapping modulo 2^64. The top byte is taken because the
            // low bits of such a generator repeat after short periods.
            x = x * 6364136223846793005ull + 1442695040888963407ull;
            b = static_cast<unsigned char>(x >> 56);
        }
    }
    std::string o;
    // Two digits and the terminator; the 16 bytes become 32 digits, which need no escaping inside
    // an attribute or the policy.
    char hex[3];
    for (unsigned char b : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", b);
        o += hex;
    }
    return o;
}

// Attributes and content go in as they are: escaping is the caller's part, which is what lets
// calls nest. The space after the tag name is added just when there are attributes.
std::string element(const char* tag, const std::string& attributes, const std::string& content) {
    return std::string("<") + tag + (attributes.empty() ? "" : " " + attributes) + ">" + content + "</" + tag + ">";
}

// A count of 0 adds a class, so kError with 0 has the classes "tile v-error zero".
std::string count_tile(const char* id, const ClassName& c, size_t n) {
    return element("div", "class=\"tile v-" + std::string(c.key) + (n ? "" : " zero") + "\"",
                   element("span", "class=\"n\" id=\"" + std::string(id) + "\"", std::to_string(n)) +
                       element("span", "class=\"label\"", c.label));
}

// Builds the sentence at the top from stream counts. With 7 playable, 2 not playable and 1 error,
// 10 count as checked: "2 of 10 checked streams will not play", followed by "1 stream the probe
// could not check (error)." Streams not checked stay out of the 10 and are named in the second
// line.
std::string headline(const Summary& s) {
    size_t bad = s.of(Verdict::NotPlayable), checked = s.of(Verdict::Playable) + bad + s.of(Verdict::Error);
    size_t playable = s.of(Verdict::Playable);
    std::string of_checked = element("strong", "id=\"headline-checked\"", std::to_string(checked)) + " checked stream" +
                             (checked == 1 ? "" : "s");
    std::string words;
    // The order matters: refusals are tested before the shortfall, so "will play" with a smaller
    // number is reached when errors alone make the difference.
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
    // Adds a count with its singular or plural words, set off by a comma from the second part on;
    // a count of 0 adds nothing.
    auto part = [&after](size_t n, const char* one, const char* many) {
        if (n) after += (after.empty() ? "" : ", ") + std::to_string(n) + " " + (n == 1 ? one : many);
    };
    part(s.of(Verdict::Error), "stream the probe could not check (error)", "streams the probe could not check (error)");
    part(s.of(FileClass::Unreadable), "file unreadable", "files unreadable");
    part(s.of(Verdict::NotChecked), "stream not checked", "streams not checked");
    // One refused stream makes it bad, whatever else there is; errors and unreadable files make it
    // a warning. Streams not checked do not change the tone.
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
    // A fixed list, not the summary's map, so that each class is shown even at 0 and its id is on
    // the page.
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

// Each reason, largest group first, with the streams it holds and the
// command that mends each.
std::string not_playable_section(const HtmlReport& report, const Summary& s) {
    if (s.not_playable.empty()) return "";
    // The pointers lead into report.rows, which stays unchanged while this function runs.
    std::map<std::string, std::vector<const PageRow*>> by_reason;
    for (const PageRow& r : report.rows)
        if (r.verdict == kNotPlayable.key) by_reason[r.why].push_back(&r);
    std::string groups;
    // The order and the number shown come from the summary, the streams listed from the rows.
    for (const auto& [reason, n] : by_count(s.not_playable)) {
        const std::vector<const PageRow*>& rows = by_reason[reason];
        // A long group shows its first streams; the rest open on a click.
        constexpr size_t kShown = 10;
        std::string items, more;
        // With 13 streams, 10 go to the open list and 3 to the folded one, which is titled "3
        // more" and numbered from 11.
        for (size_t i = 0; i < rows.size(); ++i) {
            const PageRow* r = rows[i];
            const char* none = r->raw ? "a raw configuration: no media to re-encode" : "no re-encode mends this";
            std::string remedy = r->remedy.empty()
                                     ? element("p", "class=\"no-remedy\"", none)
                                     : element("pre", "class=\"remedy\"", element("code", "", html_text(r->remedy)));
            (i < kShown ? items : more) += element("li", "", stream_name(*r) + remedy);
        }
        if (!more.empty())
            more = element("details", "",
                           element("summary", "", std::to_string(rows.size() - kShown) + " more") +
                               element("ol", "start=\"" + std::to_string(kShown + 1) + "\"", more));
        // The first row speaks for the group. The test for an empty group comes first, because
        // looking up a reason no row has makes an empty entry.
        std::string by = rows.empty() || rows[0]->refused_by.empty() ? "" : "refused by the " + rows[0]->refused_by;
        groups += element("article", "class=\"reason\"",
                          element("h3", "",
                                  element("span", "class=\"count\"", std::to_string(n)) + " " +
                                      element("span", "class=\"why\"", html_text(reason))) +
                              (by.empty() ? "" : element("p", "class=\"by\"", html_text(by))) +
                              element("ol", "", items) + more);
    }
    return element("section", "id=\"not-playable\"", element("h2", "", "Why streams will not play") + groups);
}

// A plain list of groups (errors by cause, not checked by codec) or names.
std::string listing(const char* id, const std::string& title,
                    const std::vector<std::pair<std::string, size_t>>& groups) {
    // An empty group leaves no section and no heading behind.
    if (groups.empty()) return "";
    std::string items;
    // A count of 0 marks a bare name, as uncounted makes them, and is not printed.
    for (const auto& [what, n] : groups)
        items +=
            element("li", "", (n ? element("span", "class=\"count\"", std::to_string(n)) + " " : "") + html_text(what));
    return element("section", "id=\"" + std::string(id) + "\"", element("h2", "", title) + element("ul", "", items));
}

// Gives names the shape listing takes, each with `head` before it and a 0 that keeps a number from
// being shown.
std::vector<std::pair<std::string, size_t>> uncounted(const std::vector<std::string>& names, const std::string& head) {
    std::vector<std::pair<std::string, size_t>> o;
    for (const std::string& n : names) o.emplace_back(head + n, 0);
    return o;
}

std::string other_sections(const Summary& s, const WalkNotes& w) {
    // Followed links come first, then loops, then repeats, each in the order the walk noted them.
    std::vector<std::pair<std::string, size_t>> links = uncounted(w.followed, "followed: ");
    for (const auto& more :
         {uncounted(w.loops, "a loop, not followed: "), uncounted(w.repeats, "to a folder walked already: ")})
        links.insert(links.end(), more.begin(), more.end());
    return listing("errors", "Errors of the probe, by cause", by_count(s.errors)) +
           listing("unreadable", "Unreadable files and folders", uncounted(s.unreadable, "")) +
           listing("not-checked", "Not checked, by codec", by_count(s.not_checked)) +
           listing("links", "Symbolic links to folders", links);
}

std::string table(const HtmlReport& report) {
    std::string head;
    const TableRow header = table_header();
    // The button carries the column's index, the same one that counts the cells of a body row.
    for (size_t i = 0; i < header.cells.size(); ++i)
        head += element(
            "th", "scope=\"col\" aria-sort=\"none\"",
            element("button", "type=\"button\" data-column=\"" + std::to_string(i) + "\"", html_text(header.cells[i])));
    // Positions in the cells that table_rows fills. If a column is added or moved there, these two
    // must follow, as must the indexes in chart_data.
    constexpr size_t kSizeColumn = 3, kVerdictColumn = 8;
    std::string body;
    for (const PageRow& r : report.rows) {
        std::string cells;
        for (size_t i = 0; i < r.cells.size(); ++i) {
            std::string sort, content = html_text(r.cells[i]);
            // Sorts by area: 1920 by 1080 gives 2073600. The product is taken in long long, as two
            // large ints could overflow an int.
            if (i == kSizeColumn && r.video) sort = std::to_string(static_cast<long long>(r.width) * r.height);
            if (i == kVerdictColumn) {
                // The rank goes in front of the text, so rows sort by verdict first and by wording
                // within it. Ranks have one digit, so they also compare rightly as text.
                sort = std::to_string(verdict_rank(r.verdict)) + " " + page_text(r.cells[i]);
                for (const std::string& n : r.notes)  // the remedies stand with their reasons above
                    if (n != "remedy: " + r.remedy) content += element("div", "class=\"note\"", html_text(n));
            }
            // The sort key stands inside a quoted attribute and so is escaped by markup_text,
            // unlike the cell's content, which is already markup.
            cells += element("td", sort.empty() ? "" : "data-sort=\"" + markup_text(sort) + "\"", content);
        }
        body += element("tr", "class=\"v-" + r.verdict + "\"", cells);
    }
    return element("section", "id=\"streams-table\"",
                   element("h2", "", "Every stream") +
                       element("p", "class=\"hint\"", "Click a column's title to sort by it; again to reverse.") +
                       element("div", "class=\"scroll\"",
                               element("table", "id=\"stream-table\"",
                                       element("thead", "", element("tr", "", head)) + element("tbody", "", body))));
}

// What the charts draw, as JSON for the page's script.
std::string chart_data(const HtmlReport& report) {
    // One object for each row, in the order of the table. Anything past the opening bracket means
    // an object is there already, so a comma is due.
    std::string o = "[";
    for (const PageRow& r : report.rows) {
        if (o.size() > 1) o += ",";
        // The cell texts pass page_text first and json_string second, so the quoting covers
        // whatever page_text returns. Making the result fit inside a script element is left to
        // script_data in html_page.
        o += "{\"stream\":" + json_string(page_text(r.cells[0])) + ",\"codec\":" + json_string(page_text(r.cells[1])) +
             ",\"fourcc\":" + json_string(page_text(r.cells[2])) +
             ",\"profile\":" + json_string(page_text(r.cells[4])) + ",\"verdict\":" + json_string(r.verdict) +
             ",\"video\":" + (r.video ? "true" : "false") + ",\"width\":" + std::to_string(r.width) +
             ",\"height\":" + std::to_string(r.height) + ",\"max_width\":" + std::to_string(r.max_width) +
             ",\"max_height\":" + std::to_string(r.max_height) + "}";
    }
    return o + "]";
}

}  // namespace

// Call it once for each file before html_page. A readable file gives a row for each stream, and
// none when it has no streams; an unreadable one gives a single row that holds the problem.
void add_to_report(HtmlReport& report, const FileReport& file) {
    std::vector<TableRow> rows = table_rows(file);
    if (!file.readable) {
        PageRow r;
        // Relies on table_rows returning at least one row for an unreadable file.
        r.cells = rows[0].cells;
        r.verdict = kUnreadable.key;
        r.why = file.problem;
        report.rows.push_back(std::move(r));
        return;
    }
    // Streams and table rows are paired by position; testing both lengths keeps the index inside
    // the shorter list.
    for (size_t i = 0; i < file.streams.size() && i < rows.size(); ++i) {
        const StreamReport& s = file.streams[i];
        PageRow r;
        r.cells = std::move(rows[i].cells);
        r.notes = std::move(rows[i].notes);
        // The key, not the label: not_playable_section, verdict_rank and the table's row classes
        // compare or use this text.
        r.verdict = class_of(s.verdict).key;
        r.why = s.why;
        r.refused_by = refuser_text(s.refused_by);
        r.remedy = s.remedy;
        r.raw = s.track.raw;
        r.max_width = s.max_width;
        r.max_height = s.max_height;
        // Comes after the plain copies and sets the picture fields alone; the max sizes above are
        // the stream's own.
        picture_of(s, r);
        report.rows.push_back(std::move(r));
    }
}

std::string html_page(const HtmlReport& report, const Summary& summary) {
    // The same value must stand in the policy, the style element and the page's script element, or
    // the browser ignores that element. The JSON block needs none, as it is data and does not run.
    // Each call makes a new nonce, so two pages from the same report differ.
    std::string n = nonce();
    std::string folders;
    for (const std::string& f : report.folders)
        folders += (folders.empty() ? "" : ", ") + element("code", "", html_text(f));
    size_t bad = summary.of(Verdict::NotPlayable);
    // Counts every stream, checked or not, unlike the headline: "3 not playable of 120 streams",
    // or just "120 streams" when none was refused. It holds fixed words and numbers, so it needs
    // no escaping.
    std::string title = "svcp-probe audit: " + (bad ? std::to_string(bad) + " not playable of " : "") +
                        std::to_string(summary.streams) + " streams";
    // The policy stands ahead of the style and script because it governs what comes after it. The
    // script is last: an inline script runs as soon as the parser reaches it, and by then the
    // table, the empty chart boxes and the data block exist.
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'nonce-" +
           n + "'; style-src 'nonce-" + n +
           "'; base-uri 'none'; form-action 'none'\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n" +
           element("title", "", title) + "\n" + element("style", "nonce=\"" + n + "\"", kPageStyle) +
           "\n</head>\n<body>\n" +
           element("header", "",
                   element("h1", "", "svcp-probe audit") + element("p", "class=\"folders\"", "Walked: " + folders)) +
           "\n<main>\n" + headline(summary) + "\n" + counts(summary) + "\n" + not_playable_section(report, summary) +
           "\n" + other_sections(summary, report.walk) + "\n" +
           element("section", "id=\"charts\"",
                   element("h2", "", "Codecs, profiles and picture sizes") +
                       element("div", "class=\"legend\" id=\"legend\"", "") +
                       element("div", "class=\"chart\" id=\"chart-codecs\"", "") +
                       element("div", "class=\"chart\" id=\"chart-profiles\"", "") +
                       element("div", "class=\"chart\" id=\"chart-sizes\"", "")) +
           "\n" + table(report) + "\n</main>\n" +
           element("script", "type=\"application/json\" id=\"page-data\"", script_data(chart_data(report))) + "\n" +
           element("script", "nonce=\"" + n + "\"", kPageScript) + "\n</body>\n</html>\n";
}

}  // namespace probe
