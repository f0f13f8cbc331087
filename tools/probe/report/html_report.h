// SPDX-License-Identifier: Apache-2.0
// An audit as one self-contained web page: a contents bar, the counts per
// verdict, charts of codecs, profiles and picture sizes against the
// chipset's largest pictures, the streams that will not play grouped by
// reason, one remedy per file, the unreadable files grouped by problem, and
// a table of every stream that sorts and filters by verdict and codec.  The
// page loads nothing: its style and script are inline, under a
// Content-Security-Policy that allows no other source.
#ifndef SVCP_TOOLS_PROBE_REPORT_HTML_REPORT_H
#define SVCP_TOOLS_PROBE_REPORT_HTML_REPORT_H

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "probe.h"
#include "report/page_spill.h"
#include "report/summary.h"

namespace probe {

// One row of the page: a stream, or a file that could not be read.
struct PageRow {
    std::vector<std::string> cells;  // the table's cells, as the terminal shows them
    std::vector<std::string> notes;  // "log: ...", "remedy: ..."
    std::string verdict;             // "playable", "not-playable", "not-checked", "error", "unreadable"
    std::string why;                 // the reason, the codec, the cause or the file's problem
    std::string refused_by;          // "capability check", ...; "" for none
    std::string remedy;
    int remedy_id = -1;  // its file's entry in HtmlReport::remedies, -1 for none
    bool raw = false;    // a raw configuration file: no media to re-encode
    bool rendition = false;  // of a ladder: its packager re-encodes it
    bool video = false;
    bool unchecked_media = false;  // video or audio of a codec the chipset has no checker for
    std::string codec;
    int width = 0, height = 0;               // the picture shown, 0 when unknown
    uint32_t max_width = 0, max_height = 0;  // the largest picture for its FourCC
};

// A file that fails (a stream not playable or in error, or the file
// unreadable), with its reasons: the page's first list.
struct FailingFile {
    std::string path;
    std::string verdict;               // the class key: "not-playable", "error", "unreadable"
    std::vector<std::string> reasons;  // "#0: <reason>", or the file's problem
};

// One rendition of a ladder, for the per-ladder view.
struct LadderRow {
    std::string playlist, name, ladder;
    std::string codecs, resolution, bandwidth;  // as declared, "-" when not
    std::string verdict;                        // the worst class of its streams, or "unreadable"
    std::string streams;                        // "h264 High 640x360; aac AAC LC", or the problem
    std::vector<std::string> warnings;
};

// The one command that mends a file, and what it mends.
struct FileRemedy {
    std::string path;
    std::string command;
    std::vector<std::string> mends;  // "#0: <reason>" per stream it re-encodes
};

// A part of the page listed by groups (a cause, a codec, a problem, a
// ladder): each group's count, where its records lie in the spill, and what
// its first member says beside the group's name.
struct PageGroup {
    size_t count = 0;
    uint64_t first = 0, end = 0;
    std::string by;
};

struct PageGroups {
    Spill spill;  // records keyed by their group
    std::map<std::string, PageGroup> groups;
    std::vector<std::string> order;  // the groups as they first came
};

// What the page lists for each file and stream goes to spills as it comes
// (report/page_spill.h); only counts, each group's count and bounds, and the
// filters' values stay in memory.
struct HtmlReport {
    std::vector<std::string> folders;  // as given on the command line
    WalkNotes walk;                    // the symbolic links to folders met
    Spill table_rows, chart;           // a row of the table and the chart data per stream
    Spill failing, remedies;           // a list item per failing file, per remedy
    size_t failing_count = 0, remedy_count = 0;
    PageGroups reasons;                // the streams not playable, by cause
    std::map<std::string, std::map<std::string, size_t>> sizes;  // the pictures too large per cause
    PageGroups unchecked, unreadable, ladders;  // by codec, by problem, by playlist
    std::map<size_t, std::pair<std::string, std::string>> verdicts;  // the filters' options
    std::map<std::string, std::pair<std::string, std::string>> codecs;
};

// The spills' files go to `folder` (the page's), else to $TMPDIR or /tmp.
void place_spills(HtmlReport& report, int folder);

// Called for each file as it is done, while its configuration bytes are
// still there (the cells read them).
void add_to_report(HtmlReport& report, const FileReport& file);

// Takes each block of the page in turn; false with errno to stop.
using PageSink = std::function<bool(const std::string& block)>;

// The page, its sections read back from the spills; false with errno where
// a spill could not be read or `sink` failed.
bool write_html_page(const HtmlReport& report, const Summary& summary, const PageSink& sink);

// The whole page in memory (for small reports).
std::string html_page(const HtmlReport& report, const Summary& summary);

}  // namespace probe

#endif
