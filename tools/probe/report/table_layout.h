// SPDX-License-Identifier: Apache-2.0
// The table's layout: cells escaped for the terminal and padded to columns
// by display width, either all rows at once (columns as wide as their widest
// cell) or row by row as results arrive (columns of widths fixed at the start).
#ifndef SVCP_TOOLS_PROBE_REPORT_TABLE_LAYOUT_H
#define SVCP_TOOLS_PROBE_REPORT_TABLE_LAYOUT_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace probe {

struct TableRow {
    std::vector<std::string> cells;
    std::vector<std::string> notes;  // lines shown under the row ("log: ..."), escaped for the terminal
    // Where the last cell is too long for the room a narrow terminal leaves
    // it, `brief` (its class) stands in its place and `reason` goes under the
    // row, word-wrapped.  Empty: the cell wraps within its column.
    std::string brief{}, reason{};
    // The file's remedy, under the notes as "remedy: ...": a command each of
    // whose words is quoted for the shell already (shell_word), shown as it
    // is, so what is pasted is what was shown.
    std::string remedy{};
    std::vector<std::string> remedy_notes{};  // under it, escaped as the notes are
};

// rows[0] is the header.  When the table is wider than `columns` (0: no
// limit), only the columns listed in `compact` are shown, and where that is
// still too wide every row is fitted to `columns`: the paths of the first
// column shortened in the middle, the middle cells wrapped within their
// columns, a long last cell replaced by its brief with its reason under the
// row.  Notes stay whole (a remedy is a command to paste).
void write_table(const std::vector<TableRow>& rows, std::ostream& os, size_t columns = 0,
                 const std::vector<size_t>& compact = {});

// The narrow table's layout, solved from widths alone (display columns as
// the terminal shows each cell).  A cell's words are the runs between its
// spaces; wrapping cuts a word wider than its line between code points.
struct Words {
    std::vector<uint8_t> point;  // each code point's width (0, 1 or 2), word after word
    std::vector<uint32_t> end;   // where each word's points end
    std::vector<uint32_t> at;    // each point's first byte in the text (rendering only)
};
Words words_of(const std::string& shown);

struct MeasuredCell {
    size_t width = 0;        // the whole cell
    size_t widest_part = 0;  // its widest part up to and including a ", "
    size_t widest_word = 0;
};
struct MeasuredRow {
    std::vector<MeasuredCell> cells;
    Words last;                   // the last cell's words, where the row has a last cell
    std::optional<size_t> brief;  // the width of the brief that may stand for the last cell
};

struct NarrowLayout {
    // Of each column, padded to; width[0] == 0: every path stands alone on
    // its line, its other cells on the next.
    std::vector<size_t> width;
    size_t verdict = 0;  // the width a last cell wraps within
    enum class Last : uint8_t { Whole, Brief, Wrapped };
    std::vector<Last> last;  // how each row shows its last cell
};

// rows[0] is the header.  The path keeps two fifths of the terminal before
// the verdict gives its reason up to a note; the middle cells keep their
// widest part between commas, wrapping within their columns; the path takes
// whatever room is left.
NarrowLayout narrow_layout(const std::vector<MeasuredRow>& rows, size_t columns);

// A cell as the terminal shows it, cut to `width` columns by taking out its
// middle (a third kept before U+2026, the rest after it).
std::string shorten_middle(const std::string& shown, size_t width);

// A path in a streamed table up to this wide is shown whole; a longer one
// gives up its middle to fit the column.
constexpr size_t kLongestStreamedPath = 120;

// The first column of a streamed table whose first cells will be about these
// widths: the widest of those up to kLongestStreamedPath (that width when
// none is), so a very long path is cut to the others' width and no row grows
// for it.
size_t streamed_first_column(const std::vector<size_t>& widths);

struct TableStream {
    std::vector<size_t> width;  // of each column, fixed at the start
};

// The header of a streamed table, its columns as wide as `widths` says.
TableStream start_table_stream(const TableRow& header, const std::vector<size_t>& widths, std::ostream& os);
void write_table_row(const TableStream& stream, const TableRow& row, std::ostream& os);

}  // namespace probe

#endif
