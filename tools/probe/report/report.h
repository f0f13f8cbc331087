// SPDX-License-Identifier: Apache-2.0
// The report stage (report/): table, JSON, HTML, summary, progress, capability answers and dump files, and text made safe.
// The table for people (report/json_records.h has the records for scripts).
#ifndef SVCP_TOOLS_PROBE_REPORT_REPORT_H
#define SVCP_TOOLS_PROBE_REPORT_REPORT_H

#include <ostream>
#include <string>
#include <vector>

#include "probe.h"
#include "report/table_layout.h"
#include "report/text_safety.h"

namespace probe {

std::string verdict_text(const StreamReport& s);  // "playable", "not playable: ...", "not checked (mp3)", "error: ..."
std::string refuser_text(Refuser r);              // "capability check", ...; "" for none
std::string sar_text(uint32_t sar);               // "12:11", "-" when not given
// "PQ", "HLG", "HDR10" (PQ with static metadata), "Dolby Vision", or "".
std::string hdr_kind(const ContainerFacts& c);
// The library filled its output record: it was called, and neither an error
// nor a rejected header left the record cleared.
bool record_filled(const StreamReport& s);
// The record is empty for a stream its header check rejected: libavformat's
// size and profile stand in, marked as such.
bool shows_libavformat(const StreamReport& s);
// The record's level field holds a level: H.264's level_idc, HEVC's
// general_level_idc, MPEG-4 Part 2's profile_and_level_indication.
bool record_has_level(const StreamReport& s);
// H.264 level 1b: level_idc 11 with constraint_set3_flag in Baseline or Main.
bool level_1b(const StreamReport& s);

TableRow table_header();
// One per stream, or one for a file that could not be read or was judged whole.
std::vector<TableRow> table_rows(const FileReport& file);
// columns: the terminal's width, where a table wider than that shows only
// STREAM, CODEC, SIZE and VERDICT; 0 for no limit.
void print_table_rows(const std::vector<TableRow>& rows, std::ostream& os, size_t columns = 0);  // header first
// The longest profile name libavcodec gives a codec the library checks
// (MPEG-4 Part 2's "Advanced Real Time Simple Profile"), held here so the
// audit sizes its table without loading libavcodec; a unit test holds it to
// the libavcodec of the build.
constexpr size_t kLongestLibavProfileName = 33;

// The columns of a table streamed row by row, fixed before any row: the
// widest of what the probe prints in each (the codec names and FourCCs of
// the library's table, profile and level names with their numbers,
// libavformat's profile names), first_column for STREAM
// (streamed_first_column).
std::vector<size_t> streamed_table_widths(size_t first_column);

}  // namespace probe

#endif
