// SPDX-License-Identifier: Apache-2.0
#include "report/html_report.h"

#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <map>

#include "report/html_page_assets.h"
#include "report/json_writer.h"
#include "report/report.h"
#include "report/text_safety.h"

namespace probe {
namespace {

// Builds the audit's HTML page in two phases, so that a long walk need not be held in memory.
// While files are probed, add_to_report turns each into rows, groups, failing entries and
// remedies, and spills them as finished markup; the HtmlReport keeps counts, group ranges and
// filter values. At the end write_html_page reads the spills back section by section and hands the
// page to a sink in blocks. Text is escaped when its record is made, so the writing side puts
// records out as they are. Remedy numbers tie the phases together: a row links to the number its
// file's remedy gets right after the file's rows.
struct ClassName {
    const char* key;    // the row's class, the data's "verdict"
    const char* label;  // what a person reads
};

constexpr ClassName kPlayable{"playable", "playable"}, kNotPlayable{"not-playable", "not playable"},
    kNotChecked{"not-checked", "not checked"}, kError{"error", "error"}, kUnreadable{"unreadable", "unreadable"};

// A verdict beyond the three named ones counts as an error, so a value added to the enum shows up
// as a problem and not as playable.
const ClassName& class_of(Verdict v) {
    switch (v) {
    case Verdict::Playable: return kPlayable;
    case Verdict::NotPlayable: return kNotPlayable;
    case Verdict::NotChecked: return kNotChecked;
    default: return kError;
    }
}

// Here the fallback is unreadable, since a file, unlike a stream, has a class of its own for
// errors.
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
    // The rank is the place in this list: not playable 0, error 1, unreadable 2, not checked 3,
    // playable 4. A key that isn't in it gets 5 and sorts last. The filter's options take their
    // order from the same rank.
    static const ClassName* const kOrder[] = {&kNotPlayable, &kError, &kUnreadable, &kNotChecked, &kPlayable};
    size_t i = 0;
    while (i < std::size(kOrder) && key != kOrder[i]->key) ++i;
    return i;
}

// Columns the page shows beside the terminal's: what decides playback
// beside the profile.
const std::vector<std::string> kExtraColumns = {"BIT DEPTH", "HDR", "ROTATION", "CONTAINER TAG"};

// The four cells must keep the number and order of kExtraColumns, because the header and the cells
// are joined by position alone. Depth, HDR and rotation are for video, and a rotation of 0 is
// shown as "0", not "-". The container tag is shown for other kinds too, with the encryption
// behind it in parentheses.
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
        // Cells are picked by position: 1 is the codec, 4 the profile, 3 the picture size. A size
        // of "-", as for audio, is left out, which gives "aac" and the rest of its text without a
        // trailing dash.
        o += (o.empty() ? "" : "; ") + c[1] + " " + c[4] + (c[3] == "-" ? "" : " " + c[3]);
    }
    return o;
}

// The size the table shows: the library's, or libavformat's where the
// header check left the record empty.
void picture_of(const StreamReport& s, PageRow& row) {
    // The library's record wins when it is filled, and the container's facts serve only without
    // it. An attached picture, such as cover art, isn't taken from the container. In the remaining
    // cases the row is left as it came, so it counts as having no picture.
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
    // A short read is treated like a failed one: either way all 16 bytes are made again below.
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // No kernel randomness: the clock and the process still make a
        // nonce no name chosen beforehand can hold.
        timespec t{};
        clock_gettime(CLOCK_REALTIME, &t);
        // Shifts bind tighter than the exclusive or, so three separate values are mixed.
        // Nanoseconds stay below 2^30, so the seconds, shifted by 30, land above them and both
        // survive in full; the process number overlaps the two from bit 12 up.
        uint64_t x = static_cast<uint64_t>(t.tv_nsec) ^ static_cast<uint64_t>(t.tv_sec) << 30 ^
                     static_cast<uint64_t>(getpid()) << 12;
        for (unsigned char& b : bytes) {
            // One step of a linear congruential generator for each byte, wrapping modulo 2^64. The
            // top eight bits are used because the low bits of such a generator repeat after a
            // short cycle.
            x = x * 6364136223846793005ull + 1442695040888963407ull;
            b = static_cast<unsigned char>(x >> 56);
        }
    }
    std::string o;
    // Two hex digits and the terminating null; the 16 bytes become 32 digits, which need no
    // escaping in an attribute.
    char hex[3];
    for (unsigned char b : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", b);
        o += hex;
    }
    return o;
}

// Attributes and content go in as given, so a caller escapes any text that comes from a file
// before passing it. The closing tag is always written, which rules out elements that have none,
// such as meta.
std::string element(const char* tag, const std::string& attributes, const std::string& content) {
    return std::string("<") + tag + (attributes.empty() ? "" : " " + attributes) + ">" + content + "</" + tag + ">";
}

// A count of zero adds the class "zero" beside the verdict's own class, so the style sheet can
// tell empty tiles apart.
std::string count_tile(const char* id, const ClassName& c, size_t n) {
    return element("div", "class=\"tile v-" + std::string(c.key) + (n ? "" : " zero") + "\"",
                   element("span", "class=\"n\" id=\"" + std::string(id) + "\"", std::to_string(n)) +
                       element("span", "class=\"label\"", c.label));
}

std::string headline(const Summary& s) {
    // Checked means playable, not playable and error together; streams not checked are left out of
    // the total and named in the line after. With 5 playable, 2 not playable and 1 error the
    // headline reads "2 of 8 checked streams will not play".
    size_t bad = s.of(Verdict::NotPlayable), checked = s.of(Verdict::Playable) + bad + s.of(Verdict::Error);
    size_t playable = s.of(Verdict::Playable);
    std::string of_checked = element("strong", "id=\"headline-checked\"", std::to_string(checked)) + " checked stream" +
                             (checked == 1 ? "" : "s");
    std::string words;
    // The order of the cases matters. A single refused stream decides the wording before errors
    // are looked at, so "will play" with a smaller number appears only when errors alone make the
    // difference: 7 playable and 1 error give "7 of 8 checked streams will play".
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
    // Adds one clause to the sentence below the headline, with its comma and the right plural. A
    // count of zero adds nothing, and if all are zero the paragraph is left out.
    auto part = [&after](size_t n, const char* one, const char* many) {
        if (n) after += (after.empty() ? "" : ", ") + std::to_string(n) + " " + (n == 1 ? one : many);
    };
    part(s.of(Verdict::Error), "stream the probe could not check (error)", "streams the probe could not check (error)");
    part(s.of(FileClass::Unreadable), "file unreadable", "files unreadable");
    part(s.of(Verdict::NotChecked), "stream not checked", "streams not checked");
    // Refused streams make the tone "bad"; without them an error or an unreadable file makes it
    // "warn". Streams that were merely not checked leave it "good", though the sentence still
    // names them.
    const char* tone = bad ? "bad" : s.of(Verdict::Error) || s.of(FileClass::Unreadable) ? "warn" : "good";
    return element("section", "class=\"headline " + std::string(tone) + "\"",
                   element("p", "", words) + (after.empty() ? "" : element("p", "class=\"after\"", after + ".")));
}

std::string counts(const Summary& s) {
    // Streams are counted by Verdict and files by FileClass, through two overloads of the
    // summary's count. The two sets of numbers needn't add up to each other, as one file can hold
    // several streams.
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

// Both the link in a row and the id of the remedy's list item are made here, so they can't drift
// apart.
std::string remedy_anchor(int id) { return "remedy-" + std::to_string(id); }

// A page written as it is made, in blocks; false once a write failed.
struct PageOut {
    // Held by reference: the sink has to outlive this object.
    const PageSink& sink;
    std::string block;
    bool ok = true;
    // A string is never split, so a block can be larger than 64 KiB when a long one arrives last.
    // What stays below the limit waits, and there is no destructor to send it: whoever owns the
    // PageOut calls flush at the end.
    void put(const std::string& s) {
        block += s;
        if (block.size() >= 64 * 1024) flush();
    }
    void flush() {
        // After the first failure the sink isn't called again, but the block is still emptied. The
        // sections can thus run to their end without checking each put, and without piling up a
        // page nobody takes.
        if (ok && !block.empty()) ok = sink(block);
        block.clear();
    }
};

// A long list shows its first few items; the rest open on a click, behind
// their count (`total`, the items to come).
struct FoldedList {
    PageOut& out;
    // The total has to be known before the first item, since the "more" count is written in
    // mid-list, when the rest hasn't been read yet.
    size_t total, shown, given = 0;
    FoldedList(PageOut& o, size_t n, size_t first) : out(o), total(n), shown(first) { out.put("<ol>"); }
    void item(const std::string& li) {
        // True exactly once, when the first item beyond the shown ones arrives. With 12 items and
        // 3 shown, the fourth closes the first list, opens a fold titled "9 more" and starts a new
        // list at 4, so the numbering runs on.
        if (given++ == shown)
            out.put("</ol><details>" + element("summary", "", std::to_string(total - shown) + " more") + "<ol start=\"" +
                    std::to_string(shown + 1) + "\">");
        out.put(li);
    }
    // The same count tells whether a fold was opened; a list of exactly `shown` items has none to
    // close.
    void end() { out.put(given > shown ? "</ol></details>" : "</ol>"); }
};

// One group of a section: its count, its cause, what refused it, and its
// items as they were spilled.
bool group(PageOut& out, const PageGroups& groups, const std::string& css, const std::string& why,
           const std::string& by) {
    // at() throws for an unknown key, so the cause must come from these very groups, as it does
    // where the callers walk them.
    const PageGroup& g = groups.groups.at(why);
    out.put("<article class=\"" + css + "\">" +
            element("h3", "",
                    element("span", "class=\"count\"", std::to_string(g.count)) + " " +
                        element("span", "class=\"why\"", html_text(why))) +
            (by.empty() ? "" : element("p", "class=\"by\"", html_text(by))));
    FoldedList list(out, g.count, 3);
    // The groups of one PageGroups share a spill, so the range from first to end can hold other
    // groups' records in between; the key picks out this group's. The result speaks of reading the
    // spill, while a failed write is remembered in the PageOut.
    bool ok = spill_records(groups.spill, g.first, g.end, &why, [&list](const std::string& li) {
        list.item(li);
        return true;
    });
    list.end();
    out.put("</article>");
    return ok;
}

// A list of records spilled in order, folded after `shown`.
bool folded_spill(PageOut& out, const Spill& spill, size_t n, size_t shown) {
    FoldedList list(out, n, shown);
    // No key is given, so the whole spill is read, in the order in which it was filled. The
    // caller's count must match the number of records, or the fold's "more" would be wrong.
    bool ok = spill_records(spill, 0, spill_size(spill), nullptr, [&list](const std::string& li) {
        list.item(li);
        return true;
    });
    list.end();
    return ok;
}

void add_to_group(PageGroups& g, const std::string& key, const std::string& body, const std::string& by) {
    // Records are appended in the order they come, and a group remembers just where its first one
    // starts and its last one ends. For keys A, B, A the range of A spans all three records with a
    // count of 2, and that of B lies inside it.
    auto [it, fresh] = g.groups.try_emplace(key);
    PageGroup& e = it->second;
    if (fresh) {
        // Taken before the record is written, so that the range includes it. The `by` text is
        // likewise set once: later records of the group don't change it.
        e.first = spill_size(g.spill);
        e.by = by;
        g.order.push_back(key);
    }
    spill_record(g.spill, key, body);
    e.end = spill_size(g.spill);
    ++e.count;
}

// "7680x4320 is larger than the chipset's 4096x2160" is the cause "larger
// than the chipset's 4096x2160" for a picture of 7680x4320.
std::string cause_of(const std::string& why, std::string& size) {
    static const std::string kLarger = " is larger than ";
    size_t at = why.find(kLarger);
    size_t x = why.find('x');
    // The first "x" has to stand before the phrase, else no picture size leads the sentence. On
    // this and the next early return `size` is left untouched, so the caller passes it in empty
    // and can test it afterwards.
    if (at == std::string::npos || x == std::string::npos || x > at) return why;
    // Everything before the phrase must be digits around that one "x". A text with other words in
    // front stays whole and becomes a cause of its own.
    for (size_t i = 0; i < at; ++i)
        if (i != x && !std::isdigit(static_cast<unsigned char>(why[i]))) return why;
    size = why.substr(0, at);
    // Skips the four characters of " is ", so the cause starts at "larger than". In the example
    // above the phrase is found at 9, the size is the first 9 characters, and the cause starts at
    // 13.
    return why.substr(at + 4);
}

// Records carry the key as text, so the label is looked up from it; a key that isn't known is
// shown as it is.
std::string class_label(const std::string& key) {
    for (const ClassName* c : {&kPlayable, &kNotPlayable, &kNotChecked, &kError, &kUnreadable})
        if (key == c->key) return c->label;
    return key;
}

// Each cause, largest group first, with the streams it holds, each linked
// to its file's one remedy; a picture too large is one cause whatever its
// size, the sizes listed under it.
bool not_playable_section(PageOut& out, const HtmlReport& report, const Summary& s) {
    if (s.not_playable.empty()) return true;
    // by_count takes plain counts by name, so they are copied out of the groups first; the groups
    // themselves are then fetched again by name.
    std::map<std::string, size_t> causes;
    for (const auto& [cause, g] : report.reasons.groups) causes[cause] = g.count;
    out.put("<section id=\"not-playable\">" + element("h2", "", "Why streams will not play"));
    bool ok = true;
    for (const auto& [reason, n] : by_count(causes)) {
        const PageGroup& g = report.reasons.groups.at(reason);
        std::string by = g.by.empty() ? "" : "refused by the " + g.by;
        // Only causes cut by cause_of have sizes. The line under the heading then reads like
        // "sizes: 7680x4320 (3), 5120x2880", where a size met once carries no number.
        auto sized = report.sizes.find(reason);
        if (sized != report.sizes.end()) {
            std::string listed;
            for (const auto& [size, k] : by_count(sized->second))
                listed += (listed.empty() ? "" : ", ") + size + (k > 1 ? " (" + std::to_string(k) + ")" : "");
            by += (by.empty() ? "" : "; ") + std::string("sizes: ") + listed;
        }
        // The call stands before `ok`, so a group is still written after an earlier one failed,
        // and the failure is still kept. The other way round, the short circuit would skip the
        // remaining groups.
        ok = group(out, report.reasons, "reason", reason, by) && ok;
    }
    out.put("</section>");
    return ok;
}

// The files that fail, each with its reasons: what to act on first.
bool failing_section(PageOut& out, const HtmlReport& report) {
    if (!report.failing_count) return true;
    out.put("<section id=\"failing\">" +
            element("h2", "", std::to_string(report.failing_count) + " file" + (report.failing_count == 1 ? "" : "s") +
                                  " that fail"));
    bool ok = folded_spill(out, report.failing, report.failing_count, 8);
    out.put("</section>");
    return ok;
}

// Groups largest first, by the key of each.
bool grouped_section(PageOut& out, const PageGroups& groups, const char* css) {
    std::map<std::string, size_t> counts;
    for (const auto& [key, g] : groups.groups) counts[key] = g.count;
    bool ok = true;
    for (const auto& [key, n] : by_count(counts)) ok = group(out, groups, css, key, "") && ok;
    return ok;
}

// Video and audio of a codec the chipset has no checker for: nothing says
// they play, and most such codecs (MPEG-2, AV1, ProRes) have no decoder here.
bool unchecked_media_section(PageOut& out, const HtmlReport& report) {
    if (report.unchecked.groups.empty()) return true;
    out.put("<section id=\"not-checked-media\">" + element("h2", "", "Warning: video and audio not checked") +
            element("p", "class=\"warning\"",
                    "The chipset has no checker for these codecs, so nothing says they play on the "
                    "device; a codec it has no decoder for does not play at all."));
    bool ok = grouped_section(out, report.unchecked, "unchecked");
    out.put("</section>");
    return ok;
}

// Each ladder's renditions side by side: what the ladder declares, what
// the streams are, the verdict.
bool ladders_section(PageOut& out, const HtmlReport& report) {
    if (report.ladders.groups.empty()) return true;
    out.put("<section id=\"ladders\">" + element("h2", "", "Ladders, rendition by rendition"));
    std::string head;
    for (const char* t : {"RENDITION", "DECLARED CODECS", "DECLARED SIZE", "BANDWIDTH", "STREAMS", "VERDICT"})
        head += element("th", "scope=\"col\"", t);
    bool ok = true;
    // Ladders follow the order in which their playlists were first met, not their size, unlike the
    // groups of the other sections.
    for (const std::string& playlist : report.ladders.order) {
        // Here `by` holds the kind of ladder, such as "HLS, live". It goes out unescaped because
        // ladder_row puts it together from fixed words.
        const PageGroup& g = report.ladders.groups.at(playlist);
        out.put("<article class=\"ladder\">" +
                element("h3", "",
                        element("code", "class=\"path\"", html_text(playlist)) + " " +
                            element("span", "class=\"by\"", g.by + ", " + std::to_string(g.count) + " renditions")) +
                "<div class=\"scroll\"><table class=\"ladder-table\">" + element("thead", "", element("tr", "", head)) +
                "<tbody>");
        ok = spill_records(report.ladders.spill, g.first, g.end, &playlist,
                           [&out](const std::string& tr) {
                               out.put(tr);
                               return true;
                           }) &&
             ok;
        out.put("</tbody></table></div></article>");
    }
    out.put("</section>");
    return ok;
}

// One command per file: it re-encodes every stream of the file a re-encode
// mends and copies the rest.
bool remedies_section(PageOut& out, const HtmlReport& report) {
    if (!report.remedy_count) return true;
    out.put("<section id=\"remedies\">" + element("h2", "", "Remedies, one per file") +
            element("p", "class=\"hint\"",
                    "Each command re-encodes every stream of its file that a re-encode mends, copies "
                    "the rest, and writes a new file into the remedies' folder (never over one)."));
    bool ok = folded_spill(out, report.remedies, report.remedy_count, 10);
    out.put("</section>");
    return ok;
}

// The unreadable files and folders, grouped by their problem.
bool unreadable_section(PageOut& out, const HtmlReport& report) {
    if (report.unreadable.groups.empty()) return true;
    out.put("<section id=\"unreadable\">" + element("h2", "", "Unreadable files and folders"));
    bool ok = grouped_section(out, report.unreadable, "problem");
    out.put("</section>");
    return ok;
}

// A plain list of groups (errors by cause, not checked by codec) or names.
std::string listing(const char* id, const std::string& title,
                    const std::vector<std::pair<std::string, size_t>>& groups) {
    // Without groups there is no section at all, not even a heading. The contents bar tests the
    // same lists for itself, so a change here needs one in write_html_page.
    if (groups.empty()) return "";
    std::string items;
    // A count of 0 means "no number to show", which is how uncounted passes plain names through
    // the same list.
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
    // The three kinds of link share one list, each name led by words that say what became of the
    // link.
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
    // The empty value stands for no filter. The other values are the keys and codec names that the
    // rows carry in their class and data-codec.
    std::string options = element("option", "value=\"\"", "all");
    for (const auto& [value, text] : values)
        options += element("option", "value=\"" + markup_text(value) + "\"", html_text(text));
    return element("label", "",
                   std::string(label) + " " + element("select", "id=\"" + std::string(id) + "\"", options));
}

std::string filters(const HtmlReport& report) {
    std::vector<std::pair<std::string, std::string>> v, c;
    // The verdicts are keyed by rank, so the options come problems first, and only for verdicts
    // that occur in the table.
    for (const auto& [rank, value] : report.verdicts) v.push_back(value);
    for (const auto& [name, value] : report.codecs) c.push_back(value);
    return element("div", "class=\"filters\"",
                   filter("filter-verdict", "Verdict", v) + filter("filter-codec", "Codec", c) +
                       element("span", "id=\"filter-count\" class=\"hint\"", ""));
}

bool table(PageOut& out, const HtmlReport& report) {
    std::string head;
    std::vector<std::string> titles = table_header().cells;
    // The order has to match the cells of a stream's row: the terminal's first, then those of
    // extra_cells, then the remedy that table_row adds last. The button's data-column is the plain
    // position in this joined list.
    titles.insert(titles.end(), kExtraColumns.begin(), kExtraColumns.end());
    titles.push_back("REMEDY");
    for (size_t i = 0; i < titles.size(); ++i)
        head += element(
            "th", "scope=\"col\" aria-sort=\"none\"",
            element("button", "type=\"button\" data-column=\"" + std::to_string(i) + "\"", html_text(titles[i])));
    out.put("<section id=\"streams-table\">" + element("h2", "", "Every stream") +
            element("p", "class=\"hint\"",
                    "Click a column's title to sort by it; again to reverse. Pick a verdict or a codec "
                    "to show only its streams.") +
            filters(report) + "<div class=\"scroll\"><table id=\"stream-table\">" +
            element("thead", "", element("tr", "", head)) + "<tbody>");
    bool ok = spill_records(report.table_rows, 0, spill_size(report.table_rows), nullptr, [&out](const std::string& tr) {
        out.put(tr);
        return true;
    });
    out.put("</tbody></table></div></section>");
    return ok;
}

// A row of the table of every stream.
std::string table_row(const PageRow& r) {
    // Positions in the cells that table_rows delivers. If the terminal's table gains or moves a
    // column, these must follow, and so must the bare numbers in streams_text and chart_entry.
    constexpr size_t kCodecColumn = 1, kSizeColumn = 3, kVerdictColumn = 8;
    std::string cells;
    for (size_t i = 0; i < r.cells.size(); ++i) {
        std::string sort, content = html_text(r.cells[i]);
        // Sizes sort by area, so 640x360 counts as 230400 and not as text. The width is widened
        // before the multiplication, because the product of two large sides could overflow an int.
        if (i == kSizeColumn && r.video) sort = std::to_string(static_cast<long long>(r.width) * r.height);
        if (i == kVerdictColumn) {
            // The rank leads and the cell's text follows, so rows of one verdict are further
            // sorted by their wording.
            sort = std::to_string(verdict_rank(r.verdict)) + " " + page_text(r.cells[i]);
            // rfind with position 0 looks at the very start alone, so a note that merely mentions
            // a remedy further on is kept.
            for (const std::string& n : r.notes)  // the remedy has a column of its own
                if (n.rfind("remedy: ", 0) != 0) content += element("div", "class=\"note\"", html_text(n));
        }
        std::string attributes = i == kVerdictColumn ? "class=\"verdict\"" : "";
        if (!sort.empty()) attributes += (attributes.empty() ? "" : " ") + ("data-sort=\"" + markup_text(sort) + "\"");
        cells += element("td", attributes, content);
    }
    // The file's one command, folded: it is long, and the same on each stream it mends.
    cells += element("td", "class=\"remedy-cell\"",
                     r.remedy.empty() ? "-"
                                      : element("details", "",
                                                element("summary", "", "re-encode") +
                                                    element("code", "", markup_text(r.remedy))));
    // An unreadable file has no codec, so its row gets an empty data-codec. add_row leaves such
    // rows out of the codec filter for the same reason.
    std::string codec = r.verdict == kUnreadable.key ? "" : page_text(r.cells[kCodecColumn]);
    return element("tr", "class=\"v-" + r.verdict + "\" data-codec=\"" + markup_text(codec) + "\"", cells);
}

// What the charts draw of a row, as JSON for the page's script.
std::string chart_entry(const PageRow& r) {
    // One object for each row. write_html_page joins them with commas inside a script element, so
    // script_data has the last word on the text before it is spilled.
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
    return script_data(json_text(o));
}

// The row in every part of the page that lists it.
void add_row(HtmlReport& report, const PageRow& r) {
    // The table and the chart each get one record for the row, without a key, since both spills
    // are read back whole.
    spill_record(report.table_rows, "", table_row(r));
    spill_record(report.chart, "", chart_entry(r));
    for (const ClassName* c : {&kPlayable, &kNotPlayable, &kNotChecked, &kError, &kUnreadable})
        if (r.verdict == c->key) report.verdicts[verdict_rank(c->key)] = {c->key, c->label};
    // The codec's name goes through page_text here as it does for data-codec, so an option and its
    // rows hold the same text. Repeats overwrite an equal entry.
    if (r.verdict != kUnreadable.key) report.codecs[page_text(r.cells[1])] = {page_text(r.cells[1]), r.cells[1]};
    if (r.verdict == kNotPlayable.key) {
        // Used when no remedy was given. A raw configuration is tested first, so it keeps its own
        // wording even inside a ladder.
        const char* none = r.raw         ? "a raw configuration: no media to re-encode"
                           : r.rendition ? "a ladder's rendition: re-encode it where the ladder is packaged"
                                         : "no re-encode mends this";
        // The link is made before its target exists: the remedy is spilled once all rows of the
        // file are in, under the number already set in the row.
        std::string remedy = r.remedy_id < 0
                                 ? element("span", "class=\"no-remedy\"", none)
                                 : element("a", "class=\"to-remedy\" href=\"#" + remedy_anchor(r.remedy_id) + "\"",
                                           "its file's remedy");
        // `size` is declared first because cause_of fills it while `cause` is being initialised.
        // It stays empty when the reason doesn't start with a picture size.
        std::string size, cause = cause_of(r.why, size);
        add_to_group(report.reasons, cause, element("li", "", stream_name(r) + " " + remedy), r.refused_by);
        // Sizes are counted under the shortened cause. Two streams of 7680x4320 and one of
        // 5120x2880 against the same limit make one group of 3 with two sizes.
        if (!size.empty()) ++report.sizes[cause][size];
    }
    if (r.unchecked_media) add_to_group(report.unchecked, r.codec, element("li", "", stream_name(r)), "");
    if (r.verdict == kUnreadable.key) add_to_group(report.unreadable, r.why, element("li", "", stream_name(r)), "");
}

void add_failing(HtmlReport& report, const FailingFile& f) {
    std::string reasons;
    for (const std::string& r : f.reasons) reasons += (reasons.empty() ? "" : "; ") + html_text(r);
    spill_record(report.failing, "",
                 element("li", "class=\"v-" + f.verdict + "\"",
                         element("code", "class=\"path\"", html_text(f.path)) + " " +
                             element("span", "class=\"label\"", class_label(f.verdict)) + " " +
                             element("span", "class=\"why\"", reasons)));
    // Raised with each record, since the failing section uses it both as its heading's number and
    // as the length of its folded list.
    ++report.failing_count;
}

void add_ladder(HtmlReport& report, const LadderRow& l) {
    std::string notes;
    for (const std::string& w : l.warnings) notes += element("div", "class=\"note\"", html_text("warning: " + w));
    // The playlist is the group's key, so the renditions of one ladder come together even if other
    // files were added between them. Names, codecs and streams are escaped; size and bandwidth are
    // built from numbers or a dash and need no escaping.
    add_to_group(report.ladders, l.playlist,
                 element("tr", "class=\"v-" + l.verdict + "\"",
                         element("td", "", html_text(l.name)) + element("td", "", html_text(l.codecs)) +
                             element("td", "", l.resolution) + element("td", "", l.bandwidth) +
                             element("td", "", html_text(l.streams)) +
                             element("td", "class=\"verdict\"", class_label(l.verdict) + notes)),
                 l.ladder);
}

void add_remedy(HtmlReport& report, const FileRemedy& f) {
    std::string mends;
    for (const std::string& m : f.mends) mends += element("li", "", html_text(m));
    // The count before it is raised is this remedy's number, the same one add_to_report put into
    // the file's rows. Nothing may add a remedy between those rows and this call.
    spill_record(report.remedies, "",
                 element("li", "id=\"" + remedy_anchor(static_cast<int>(report.remedy_count)) + "\"",
                         element("code", "class=\"path\"", html_text(f.path)) + element("ul", "class=\"mends\"", mends) +
                             element("pre", "class=\"remedy\"", element("code", "", markup_text(f.command)))));
    ++report.remedy_count;
}

LadderRow ladder_row(const FileReport& file) {
    const RenditionFacts& r = file.rendition;
    LadderRow row;
    row.playlist = r.playlist;
    row.name = r.name;
    row.ladder = r.ladder == "dash" ? "DASH" : "HLS";
    row.codecs = r.codecs.empty() ? "-" : r.codecs;
    row.resolution = r.width > 0 ? std::to_string(r.width) + "x" + std::to_string(r.height) : "-";
    // A bandwidth of 0 is shown as a number and a negative one as "-", whereas a size needs a
    // width above 0.
    row.bandwidth = r.bandwidth >= 0 ? std::to_string(r.bandwidth) : "-";
    row.verdict = class_of(file_class(file)).key;
    // For a rendition that couldn't be read, the problem takes the place of the streams, so the
    // ladder still shows a row for it.
    row.streams = file.readable ? streams_text(file) : file.problem;
    row.warnings = file.warnings;
    if (r.live) row.ladder += ", live";
    return row;
}

}  // namespace

// The ladder row and the failing entry are added before the early returns, so an unreadable
// rendition appears in both. What follows depends on the file: an unreadable or whole one makes a
// single row from rows[0], which table_rows must supply, and any other makes one row for each
// stream.
void add_to_report(HtmlReport& report, const FileReport& file) {
    std::vector<TableRow> rows = table_rows(file);
    if (file.rendition.present) add_ladder(report, ladder_row(file));
    FileClass c = file_class(file);
    if (c == FileClass::NotPlayable || c == FileClass::Error || c == FileClass::Unreadable) {
        FailingFile f{file.path, class_of(c).key, {}};
        if (!file.readable) f.reasons.push_back(file.problem);
        // Just the streams that were refused or met an error give a reason, led by their index, as
        // in "#0: " and the cause. Playable streams of the same file aren't named.
        for (const StreamReport& s : file.streams)
            if (s.verdict == Verdict::NotPlayable || s.verdict == Verdict::Error)
                f.reasons.push_back("#" + std::to_string(s.track.index) + ": " + s.why);
        add_failing(report, f);
    }
    if (!file.readable) {
        PageRow r;
        r.cells = rows[0].cells;
        // An unreadable file has no facts for the extra columns, so dashes fill them and keep the
        // row as wide as a stream's.
        r.cells.insert(r.cells.end(), kExtraColumns.size(), "-");
        r.verdict = kUnreadable.key;
        r.why = file.problem;
        add_row(report, r);
        return;
    }
    if (file.whole) {  // a playlist, a container not demuxed: the file's own row
        PageRow r;
        r.cells = rows[0].cells;
        r.verdict = class_of(file.whole_verdict).key;
        r.why = file.whole_why;
        r.raw = true;
        add_row(report, r);
        return;
    }
    std::vector<std::string> mends;
    // Stops at the shorter of the two lists, as streams and rows are paired by index. The cells
    // and notes are moved out, so rows[i] must not be read again after its turn.
    for (size_t i = 0; i < file.streams.size() && i < rows.size(); ++i) {
        const StreamReport& s = file.streams[i];
        PageRow r;
        r.cells = std::move(rows[i].cells);
        for (std::string& cell : extra_cells(s)) r.cells.push_back(std::move(cell));
        r.notes = std::move(rows[i].notes);
        r.verdict = class_of(s.verdict).key;
        r.codec = s.track.codec;
        const ContainerFacts& fc = s.track.container;
        // Cover art is a video stream by kind, but nobody expects it to play, so it raises no
        // warning; neither do kinds other than video and audio.
        r.unchecked_media = s.verdict == Verdict::NotChecked && fc.present && !fc.attached_picture &&
                            (fc.kind == "video" || fc.kind == "audio");
        r.why = s.why;
        r.refused_by = refuser_text(s.refused_by);
        r.remedy = s.remedy;
        // remedy_count doesn't change inside this loop, so all mended streams of the file point to
        // one number, which add_remedy takes after the loop. With two remedies stored, the new one
        // is number 2.
        if (!s.remedy.empty()) r.remedy_id = static_cast<int>(report.remedy_count);
        r.raw = s.track.raw;
        r.rendition = file.rendition.present;
        r.max_width = s.max_width;
        r.max_height = s.max_height;
        picture_of(s, r);
        if (r.remedy_id >= 0) mends.push_back("#" + std::to_string(s.track.index) + ": " + s.why);
        add_row(report, r);
    }
    for (const std::string& n : file.remedy_notes) mends.push_back("note: " + n);  // what the output lacks
    if (!mends.empty()) add_remedy(report, {file.path, file.remedy, mends});
}

namespace {

// The contents bar: a link to each section of the page.
std::string contents(const std::vector<std::pair<std::string, std::string>>& sections) {
    std::string links;
    for (const auto& [id, title] : sections) links += element("a", "href=\"#" + id + "\"", title);
    return element("nav", "id=\"contents\" aria-label=\"Contents\"", links);
}

}  // namespace

void place_spills(HtmlReport& report, int folder) {
    // A spill added to HtmlReport has to be listed here too, or it would miss the folder that the
    // others get.
    for (Spill* s : {&report.table_rows, &report.chart, &report.failing, &report.remedies, &report.reasons.spill,
                     &report.unchecked.spill, &report.unreadable.spill, &report.ladders.spill})
        s->folder = folder;
}

bool write_html_page(const HtmlReport& report, const Summary& summary, const PageSink& sink) {
    // One value goes into the page's policy, the style element and the script element. They must
    // agree, because a browser refuses a style or script whose nonce isn't the one the policy
    // names.
    std::string n = nonce();
    // The chart boxes and the legend are written empty; their content comes from the page's script
    // and the data at the end of the page.
    std::string charts = element("section", "id=\"charts\"",
                                 element("h2", "", "Codecs, profiles and picture sizes") +
                                     element("div", "class=\"legend\" id=\"legend\"", "") +
                                     element("div", "class=\"chart\" id=\"chart-codecs\"", "") +
                                     element("div", "class=\"chart\" id=\"chart-profiles\"", "") +
                                     element("div", "class=\"chart\" id=\"chart-sizes\"", ""));
    std::string others = other_sections(summary, report.walk);
    // The bar links only the sections this page has.
    // What fails and why first, then what nothing says plays, then the charts.
    std::vector<std::pair<std::string, std::string>> sections = {{"summary", "Summary"}};
    // These tests repeat the ones with which the sections return early. Change them together, else
    // the bar links to an id that isn't there or leaves a section out. The order also follows that
    // of the sections in the page.
    if (report.failing_count) sections.emplace_back("failing", "Failing files");
    if (!summary.not_playable.empty()) sections.emplace_back("not-playable", "Why not playable");
    if (!report.unchecked.groups.empty()) sections.emplace_back("not-checked-media", "Not checked");
    if (!report.ladders.groups.empty()) sections.emplace_back("ladders", "Ladders");
    sections.emplace_back("charts", "Charts");
    if (report.remedy_count) sections.emplace_back("remedies", "Remedies");
    if (!report.unreadable.groups.empty()) sections.emplace_back("unreadable", "Unreadable");
    if (!summary.errors.empty()) sections.emplace_back("errors", "Errors");
    if (!summary.not_checked.empty()) sections.emplace_back("not-checked", "By codec");
    const WalkNotes& w = report.walk;
    if (!w.followed.empty() || !w.loops.empty() || !w.repeats.empty()) sections.emplace_back("links", "Links");
    sections.emplace_back("streams-table", "Every stream");
    std::string folders;
    for (const std::string& f : report.folders)
        folders += (folders.empty() ? "" : ", ") + element("code", "", html_text(f));
    size_t bad = summary.of(Verdict::NotPlayable);
    // With 2 refused streams of 10 the title ends in "2 not playable of 10 streams", and with none
    // refused in "10 streams".
    std::string title = "svcp-probe audit: " + (bad ? std::to_string(bad) + " not playable of " : "") +
                        std::to_string(summary.streams) + " streams";
    PageOut out{sink, {}, true};
    out.put("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'nonce-" +
            n + "'; style-src 'nonce-" + n +
            "'; base-uri 'none'; form-action 'none'\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n" +
            element("title", "", title) + "\n" + element("style", "nonce=\"" + n + "\"", kPageStyle) +
            "\n</head>\n<body>\n" +
            element("header", "",
                    element("h1", "", "svcp-probe audit") + element("p", "class=\"folders\"", "Walked: " + folders)) +
            "\n" + contents(sections) + "\n<main>\n" +
            element("div", "id=\"summary\"", headline(summary) + "\n" + counts(summary)) + "\n");
    // Each section read back from its spill as it is written.
    bool ok = failing_section(out, report);
    out.put("\n");
    // As with the groups, the call comes before `ok`: a section that couldn't be read back doesn't
    // stop the next ones, and the page still gets its closing tags.
    ok = not_playable_section(out, report, summary) && ok;
    out.put("\n");
    ok = unchecked_media_section(out, report) && ok;
    out.put("\n");
    ok = ladders_section(out, report) && ok;
    out.put("\n" + charts + "\n");
    ok = remedies_section(out, report) && ok;
    out.put("\n");
    ok = unreadable_section(out, report) && ok;
    out.put("\n" + others + "\n");
    ok = table(out, report) && ok;
    // This element holds JSON and not a script type, so the browser doesn't run it and it needs no
    // nonce.
    out.put("\n</main>\n<script type=\"application/json\" id=\"page-data\">[");
    bool first = true;
    ok = spill_records(report.chart, 0, spill_size(report.chart), nullptr,
                       [&out, &first](const std::string& entry) {
                           // The comma goes before an entry and not after it, so the array stays
                           // valid JSON for no rows, one or many.
                           out.put(first ? entry : "," + entry);
                           first = false;
                           return true;
                       }) &&
         ok;
    // The script comes last, when the table and the data it works on are already in the document.
    out.put("]</script>\n" + element("script", "nonce=\"" + n + "\"", kPageScript) + "\n</body>\n</html>\n");
    // The rest below 64 KiB goes out here, and so out.ok has its final value only after this call.
    out.flush();
    // Gives the caller an error number to report when reading a spill failed without setting one.
    if (!ok && !errno) errno = EIO;
    // Two separate failures: `ok` tells of reading the spills back, out.ok of the sink taking the
    // blocks.
    return ok && out.ok;
}

// Gathers the page in one string instead of passing its blocks on, so the whole of it is held in
// memory. The sink here only appends and reports success each time.
std::string html_page(const HtmlReport& report, const Summary& summary) {
    std::string page;
    write_html_page(report, summary, [&page](const std::string& block) {
        page += block;
        return true;
    });
    return page;
}

}  // namespace probe
