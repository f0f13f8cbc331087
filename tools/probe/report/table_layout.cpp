// SPDX-License-Identifier: Apache-2.0
#include "report/table_layout.h"

#include <algorithm>
#include <utility>

#include "report/text_safety.h"

namespace probe {
namespace {

// Every cell is outside input (a path, a tag, a log line): escaped before it
// is measured, so what is padded is what the terminal shows.
std::vector<std::string> shown(const std::vector<std::string>& cells) {
    std::vector<std::string> o;
    for (const std::string& c : cells) o.push_back(terminal_text(c));
    return o;
}

void write_line(const std::vector<std::string>& cells, const std::vector<size_t>& width, std::ostream& os) {
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
        line += cells[i];
        size_t w = display_width(cells[i]);
        if (i + 1 < cells.size()) line += std::string((i < width.size() && width[i] > w ? width[i] - w : 0) + 2, ' ');
    }
    os << line << "\n";
}

// A path keeps this much at least (or two fifths of the terminal) when the
// table is cut to the terminal.
constexpr size_t kNarrowestPath = 24;
// The columns a long last cell (a verdict in words) may take before it wraps.
constexpr size_t kVerdictRoom = 40;

// The first code points of `s` that fill at most `width` columns, or the
// last ones (from_end).
std::string fill_columns(const std::string& s, size_t width, bool from_end) {
    std::vector<std::string> points;
    for (size_t i = 0; i < s.size();) {
        size_t n = 1;
        while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
        points.push_back(s.substr(i, n));
        i += n;
    }
    std::string out;
    size_t used = 0;
    for (size_t k = 0; k < points.size(); ++k) {
        const std::string& p = points[from_end ? points.size() - 1 - k : k];
        size_t w = display_width(p);
        if (used + w > width) break;
        used += w;
        out = from_end ? p + out : out + p;
    }
    return out;
}

}  // namespace

std::string shorten_middle(const std::string& shown, size_t width) {
    if (display_width(shown) <= width) return shown;
    if (width == 0) return "";
    // The tail names the file and the stream: it keeps two thirds, or the
    // whole file name where a few columns of the head stay beside it.
    constexpr size_t kShortestHead = 4;
    size_t slash = shown.find_last_of('/');
    size_t name = slash == std::string::npos ? 0 : display_width(shown.substr(slash));
    size_t keep = std::max((width - 1) - (width - 1) / 3,
                           width > kShortestHead + 1 ? std::min(name, width - 1 - kShortestHead) : 0);
    std::string tail = fill_columns(shown, keep, true);
    return fill_columns(shown, width - 1 - display_width(tail), false) + "\u2026" + tail;
}

namespace {

void write_notes(const TableRow& row, std::ostream& os) {
    for (const std::string& n : row.notes) os << "    " << terminal_text(n) << "\n";
}

}  // namespace

void write_table(const std::vector<TableRow>& rows, std::ostream& os, size_t columns,
                 const std::vector<size_t>& compact) {
    std::vector<std::vector<std::string>> cells;
    std::vector<size_t> width;
    for (const TableRow& r : rows) {
        cells.push_back(shown(r.cells));
        width.resize(std::max(width.size(), r.cells.size()), 0);
        for (size_t i = 0; i < cells.back().size(); ++i) width[i] = std::max(width[i], display_width(cells.back()[i]));
    }
    size_t total = 0;
    for (size_t w : width) total += w + 2;
    if (columns && total > columns + 2 && !compact.empty()) {
        for (std::vector<std::string>& row : cells) {
            std::vector<std::string> kept;
            for (size_t i : compact)
                if (i < row.size()) kept.push_back(std::move(row[i]));
            row = std::move(kept);
        }
        std::vector<size_t> kept;
        for (size_t i : compact)
            if (i < width.size()) kept.push_back(width[i]);
        width = std::move(kept);
        total = 0;
        for (size_t w : width) total += w + 2;
    }
    // Still too wide: long paths give up their middle, down to a floor, so
    // that the last column (the verdict) starts with room for its words.
    size_t last = width.empty() ? 0 : width.back();
    size_t over = total - std::min(total, columns + 2 + last - std::min(last, kVerdictRoom));
    size_t narrowest = std::max(kNarrowestPath, columns * 2 / 5);
    if (columns && over && !width.empty() && width[0] > narrowest) {
        size_t path = std::max(narrowest, width[0] - std::min(width[0], over));
        for (std::vector<std::string>& row : cells)
            if (!row.empty()) row[0] = shorten_middle(row[0], path);
        width[0] = path;
    }
    for (size_t k = 0; k < rows.size(); ++k) {
        write_line(cells[k], width, os);
        write_notes(rows[k], os);
    }
}

TableStream start_table_stream(const TableRow& header, const std::vector<size_t>& widths, std::ostream& os) {
    TableStream t{widths};
    write_table_row(t, header, os);
    return t;
}

// Each column starts where its fixed width puts it; a cell wider than its
// column pushes the next one right only until a later column's room takes
// the excess back.  An overlong first cell (a path) stands alone on its line.
void write_table_row(const TableStream& stream, const TableRow& row, std::ostream& os) {
    std::vector<std::string> cells = shown(row.cells);
    if (!cells.empty() && !stream.width.empty() && display_width(cells[0]) > stream.width[0]) {
        os << cells[0] << "\n";
        cells[0].clear();
    }
    std::string line;
    size_t at = 0, start = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) {
            size_t gap = start >= at + 2 ? start - at : 2;
            line += std::string(gap, ' ');
            at += gap;
        }
        line += cells[i];
        at += display_width(cells[i]);
        start += (i < stream.width.size() ? stream.width[i] : display_width(cells[i])) + 2;
    }
    os << line << "\n";
    write_notes(row, os);
}

}  // namespace probe
