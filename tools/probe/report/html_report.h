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
#include <string>
#include <vector>

#include "probe.h"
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

struct HtmlReport {
    std::vector<std::string> folders;  // as given on the command line
    std::vector<PageRow> rows;
    std::vector<FileRemedy> remedies;
    std::vector<FailingFile> failing;
    std::vector<LadderRow> ladders;
    WalkNotes walk;  // the symbolic links to folders met
};

// Called for each file as it is done, while its configuration bytes are
// still there (the cells read them).
void add_to_report(HtmlReport& report, const FileReport& file);

std::string html_page(const HtmlReport& report, const Summary& summary);

}  // namespace probe

#endif
