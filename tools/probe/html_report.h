// SPDX-License-Identifier: Apache-2.0
// An audit as one self-contained web page: the counts per verdict, the
// streams that will not play grouped by reason with their files and
// remedies, charts of codecs, profiles and picture sizes against the
// chipset's largest pictures, and a sortable table of every stream.  The
// page loads nothing: its style and script are inline, under a
// Content-Security-Policy that allows no other source.
#ifndef SVCP_TOOLS_HTML_REPORT_H
#define SVCP_TOOLS_HTML_REPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include "probe.h"
#include "summary.h"
#include "walk.h"

namespace probe {

// One row of the page: a stream, or a file that could not be read.
struct PageRow {
    std::vector<std::string> cells;  // the table's cells, as the terminal shows them
    std::vector<std::string> notes;  // "log: ...", "remedy: ..."
    std::string verdict;             // "playable", "not-playable", "not-checked", "error", "unreadable"
    std::string why;                 // the reason, the codec, the cause or the file's problem
    std::string refused_by;          // "capability check", ...; "" for none
    std::string remedy;
    bool raw = false;  // a raw configuration file: no media to re-encode
    bool video = false;
    int width = 0, height = 0;               // the picture shown, 0 when unknown
    uint32_t max_width = 0, max_height = 0;  // the largest picture for its FourCC
};

struct HtmlReport {
    std::vector<std::string> folders;  // as given on the command line
    std::vector<PageRow> rows;
    WalkNotes walk;  // the symbolic links to folders met
};

// Called for each file as it is done, while its configuration bytes are
// still there (the cells read them).
void add_to_report(HtmlReport& report, const FileReport& file);

std::string html_page(const HtmlReport& report, const Summary& summary);

}  // namespace probe

#endif
