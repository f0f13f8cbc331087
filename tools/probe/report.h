// The probe's two output forms: a table for people, JSON for scripts.
#ifndef SVCP_TOOLS_REPORT_H
#define SVCP_TOOLS_REPORT_H

#include <ostream>
#include <string>
#include <vector>

#include "probe.h"
#include "table_layout.h"
#include "text_safety.h"

namespace probe {

std::string verdict_text(const StreamReport& s);  // "playable", "not playable: ...", "not checked (mp3)", "error: ..."
std::string refuser_text(Refuser r);              // "capability check", ...; "" for none
std::string sar_text(uint32_t sar);               // "12:11", "-" when not given

TableRow table_header();
std::vector<TableRow> table_rows(const FileReport& file);  // one per stream, or one for an unreadable file
void print_table(const std::vector<FileReport>& files, std::ostream& os);
// One JSON object for the file, on one line.
std::string file_json(const FileReport& file);

}  // namespace probe

#endif
