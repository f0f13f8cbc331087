#include "table_layout.h"

#include <algorithm>
#include <utility>

#include "text_safety.h"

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

void write_notes(const TableRow& row, std::ostream& os) {
    for (const std::string& n : row.notes) os << "    " << terminal_text(n) << "\n";
}

}  // namespace

void write_table(const std::vector<TableRow>& rows, std::ostream& os) {
    std::vector<std::vector<std::string>> cells;
    std::vector<size_t> width;
    for (const TableRow& r : rows) {
        cells.push_back(shown(r.cells));
        width.resize(std::max(width.size(), r.cells.size()), 0);
        for (size_t i = 0; i < cells.back().size(); ++i) width[i] = std::max(width[i], display_width(cells.back()[i]));
    }
    for (size_t k = 0; k < rows.size(); ++k) {
        write_line(cells[k], width, os);
        write_notes(rows[k], os);
    }
}

TableStream start_table_stream(const TableRow& header, size_t first_column, std::ostream& os) {
    // What the usual cells of a column need, so the first rows of a stream
    // line up with the later ones ("48000 Hz, 2 ch", "High 4:2:2 (122)").
    static const std::pair<const char*, size_t> kUsualWidth[] = {
        {"CODEC", 6}, {"FOURCC", 6}, {"SIZE", 15}, {"PROFILE", 24}, {"LEVEL", 9}, {"SAR", 6}};
    TableStream t;
    for (const std::string& c : shown(header.cells)) {
        t.width.push_back(display_width(c));
        for (const auto& [name, width] : kUsualWidth)
            if (c == name) t.width.back() = std::max(t.width.back(), width);
    }
    if (!t.width.empty()) t.width[0] = std::max(t.width[0], first_column);
    write_line(shown(header.cells), t.width, os);
    return t;
}

void write_table_row(TableStream& stream, const TableRow& row, std::ostream& os) {
    std::vector<std::string> cells = shown(row.cells);
    stream.width.resize(std::max(stream.width.size(), cells.size()), 0);
    for (size_t i = 0; i < cells.size(); ++i) stream.width[i] = std::max(stream.width[i], display_width(cells[i]));
    write_line(cells, stream.width, os);
    write_notes(row, os);
}

}  // namespace probe
