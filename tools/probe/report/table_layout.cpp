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

// A path keeps this much (or two fifths of the terminal) before the last
// cell (a verdict in words) gives its reason up to a note.
constexpr size_t kNarrowestPath = 24;
// A note's indent, and that of its wrapped lines.
constexpr size_t kNoteIndent = 4;
constexpr size_t kHangingIndent = 6;
// A path beside the other cells keeps this much, or stands alone on its line.
constexpr size_t kShortestPathCell = 20;
// A middle cell's words up to this width (16384x16384) are not cut.
constexpr size_t kLongestWholeWord = 11;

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
    // The extension and the stream's index at least, where there is room.
    size_t dot = shown.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        keep = std::max(keep, std::min(display_width(shown.substr(dot)), width - 1));
    std::string tail = fill_columns(shown, keep, true);
    return fill_columns(shown, width - 1 - display_width(tail), false) + "\u2026" + tail;
}

namespace {

void write_notes(const TableRow& row, std::ostream& os) {
    for (const std::string& n : row.notes) os << std::string(kNoteIndent, ' ') << terminal_text(n) << "\n";
    if (!row.remedy.empty()) os << std::string(kNoteIndent, ' ') << "remedy: " << row.remedy << "\n";
    for (const std::string& n : row.remedy_notes) os << std::string(kNoteIndent, ' ') << terminal_text(n) << "\n";
}

std::vector<std::string> split(const std::string& s, const std::string& after) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at; (at = s.find(after, from)) != std::string::npos; from = at + after.size())
        parts.push_back(s.substr(from, at + after.size() - from));
    parts.push_back(s.substr(from));
    return parts;
}

size_t widest(const std::vector<std::string>& parts) {
    size_t w = 0;
    for (const std::string& p : parts) w = std::max(w, display_width(p));
    return w;
}

// Points [from, to) of a wrapped text's words, after a space or not.
struct Piece {
    uint32_t from, to;
    bool gap;
};
using Line = std::vector<Piece>;

size_t points_width(const Words& w, uint32_t from, uint32_t to) {
    size_t n = 0;
    for (uint32_t p = from; p < to; ++p) n += w.point[p];
    return n;
}

// The first points from `from` that fill at most `width` columns.
uint32_t fill_points(const Words& w, uint32_t from, uint32_t end, size_t width) {
    size_t used = 0;
    uint32_t to = from;
    for (; to < end && used + w.point[to] <= width; ++to) used += w.point[to];
    return to;
}

// The words wrapped: the first line at most `first` columns, the others
// `rest`; a word wider than its line is cut between code points.
std::vector<Line> wrap(const Words& w, size_t first, size_t rest) {
    std::vector<Line> lines(1);
    size_t used = 0;
    for (size_t k = 0; k < w.end.size(); ++k) {
        uint32_t from = k ? w.end[k - 1] : 0, end = w.end[k];
        for (;;) {
            size_t room = std::max<size_t>(lines.size() == 1 ? first : rest, 1);
            size_t width = points_width(w, from, end), gap = used ? 1 : 0;
            if (used + gap + width <= room) {
                lines.back().push_back({from, end, gap != 0});
                used += gap + width;
                break;
            }
            if (used) {  // the word starts the next line
                lines.emplace_back();
                used = 0;
                continue;
            }
            uint32_t to = fill_points(w, from, end, room);
            if (to == from) to = fill_points(w, from, end, 2);  // a wide character in a one-column line
            lines.back() = {{from, to, false}};
            lines.emplace_back();
            from = to;
        }
    }
    auto blank = [](const Line& l) {
        return std::all_of(l.begin(), l.end(), [](const Piece& p) { return p.from == p.to && !p.gap; });
    };
    if (lines.size() > 1 && blank(lines.back())) lines.pop_back();
    return lines;
}

size_t line_width(const Words& w, const Line& line) {
    size_t n = 0;
    for (const Piece& p : line) n += (p.gap ? 1 : 0) + points_width(w, p.from, p.to);
    return n;
}

size_t widest_line(const Words& w, const std::vector<Line>& lines) {
    size_t n = 0;
    for (const Line& l : lines) n = std::max(n, line_width(w, l));
    return n;
}

std::vector<std::string> wrapped_text(const std::string& shown, size_t first, size_t rest) {
    Words w = words_of(shown);
    std::vector<std::string> out;
    for (const Line& line : wrap(w, first, rest)) {
        std::string text;
        for (const Piece& p : line) {
            if (p.gap) text += ' ';
            if (p.to == p.from) continue;
            size_t end = w.at[p.to - 1] + 1;  // past the last point's continuation bytes
            while (end < shown.size() && (static_cast<unsigned char>(shown[end]) & 0xC0) == 0x80) ++end;
            text.append(shown, w.at[p.from], end - w.at[p.from]);
        }
        out.push_back(std::move(text));
    }
    return out;
}

}  // namespace

Words words_of(const std::string& shown) {
    Words w;
    for (size_t i = 0; i < shown.size();) {
        size_t n = 1;
        while (i + n < shown.size() && (static_cast<unsigned char>(shown[i + n]) & 0xC0) == 0x80) ++n;
        if (shown[i] == ' ') {
            if (!w.point.empty() && (w.end.empty() || w.end.back() != w.point.size()))
                w.end.push_back(static_cast<uint32_t>(w.point.size()));
        } else {
            w.point.push_back(static_cast<uint8_t>(display_width(shown.substr(i, n))));
            w.at.push_back(static_cast<uint32_t>(i));
        }
        i += n;
    }
    if (!w.point.empty() && (w.end.empty() || w.end.back() != w.point.size()))
        w.end.push_back(static_cast<uint32_t>(w.point.size()));
    return w;
}

NarrowLayout narrow_layout(const std::vector<MeasuredRow>& rows, size_t columns) {
    NarrowLayout layout;
    std::vector<size_t> width;
    for (const MeasuredRow& r : rows) {
        width.resize(std::max(width.size(), r.cells.size()), 0);
        for (size_t i = 0; i < r.cells.size(); ++i) width[i] = std::max(width[i], r.cells[i].width);
    }
    layout.last.assign(rows.size(), NarrowLayout::Last::Whole);
    if (width.size() < 2) {
        layout.width = width;
        return layout;
    }
    const size_t n = width.size(), last = n - 1;
    const size_t gaps = 2 * (n - 1);
    const size_t room = columns > gaps ? columns - gaps : 0;
    auto header = [&](size_t i) { return i < rows[0].cells.size() ? rows[0].cells[i].width : 0; };
    size_t verdict_min = header(last);
    for (const MeasuredRow& r : rows)
        if (r.cells.size() > last) verdict_min = std::max(verdict_min, r.brief ? *r.brief : r.cells[last].widest_word);
    // Each middle column keeps its widest part between commas, down to its
    // widest word (a dimension whole) where the room is short.
    std::vector<size_t> middle(n, 0), floor(n, 0);
    for (size_t i = 1; i < last; ++i) {
        size_t want = header(i), word = 0;
        for (const MeasuredRow& r : rows)
            if (i < r.cells.size()) {
                want = std::max(want, r.cells[i].widest_part);
                word = std::max(word, r.cells[i].widest_word);
            }
        middle[i] = std::min(width[i], want);
        floor[i] = std::min(middle[i], std::max(header(i), std::min(word, kLongestWholeWord)));
    }
    size_t path = 0, verdict = 0, verdict_used = 0;
    std::vector<size_t> kept = middle;
    // Where the path cannot keep even a short name beside the others, it goes
    // alone on its line, the other cells on the next.
    for (bool alone : {false, true}) {
        middle = kept;
        size_t in_middle = 0;
        for (size_t i = 1; i < last; ++i) in_middle += middle[i];
        size_t left = room > verdict_min ? room - verdict_min : 0;
        size_t path_least = alone ? 0 : std::min(width[0], std::max(header(0), left / 2));
        while (in_middle + path_least > left) {
            size_t* wide = nullptr;
            for (size_t i = 1; i < last; ++i)
                if (middle[i] > (alone ? header(i) : floor[i]) && (!wide || middle[i] > *wide)) wide = &middle[i];
            if (!wide) break;
            --*wide;
            --in_middle;
        }
        size_t path_wish = alone ? 0 : std::min(width[0], std::max(kNarrowestPath, columns * 2 / 5));
        verdict = room > in_middle + path_wish ? room - in_middle - path_wish : 0;
        verdict = std::min(width[last], std::max(verdict_min, verdict));
        // Each last cell whole, as its brief with its reason under the row, or wrapped.
        verdict_used = header(last);
        for (size_t k = 0; k < rows.size(); ++k) {
            const MeasuredRow& r = rows[k];
            if (r.cells.size() <= last) continue;
            size_t used;
            if (r.cells[last].width <= verdict) {
                layout.last[k] = NarrowLayout::Last::Whole;
                used = r.cells[last].width;
            } else if (r.brief && *r.brief <= verdict) {
                layout.last[k] = NarrowLayout::Last::Brief;
                used = *r.brief;
            } else {
                layout.last[k] = NarrowLayout::Last::Wrapped;
                used = widest_line(r.last, wrap(r.last, verdict, verdict));
            }
            verdict_used = std::max(verdict_used, used);
        }
        path = room > in_middle + verdict_used ? room - in_middle - verdict_used : 0;
        if (alone) path = 0;
        // Room the path does not need goes back to the middle columns.
        size_t spare = room > std::min(path, width[0]) + in_middle + verdict_used
                           ? room - std::min(path, width[0]) - in_middle - verdict_used
                           : 0;
        path = std::min(path, width[0]);
        for (size_t i = 1; i < last && spare; ++i) {
            size_t more = std::min(spare, width[i] - middle[i]);
            middle[i] += more;
            spare -= more;
        }
        if (alone || path >= std::min(width[0], kShortestPathCell)) break;
    }
    layout.width = middle;
    layout.width[0] = path;
    layout.width[last] = verdict_used;
    layout.verdict = verdict;
    return layout;
}

namespace {

MeasuredRow measure(const std::vector<std::string>& cells, const TableRow& row, size_t last) {
    MeasuredRow m;
    for (const std::string& c : cells) {
        Words w = words_of(c);
        size_t word = 0;
        for (size_t k = 0; k < w.end.size(); ++k)
            word = std::max(word, points_width(w, k ? w.end[k - 1] : 0, w.end[k]));
        m.cells.push_back({display_width(c), widest(split(c, ", ")), word});
    }
    if (cells.size() > last) {
        m.last = words_of(cells[last]);
        if (!row.brief.empty()) m.brief = display_width(terminal_text(row.brief));
    }
    return m;
}

// Each row as the layout puts it: the path cut in the middle to its column
// (or alone on its line), the middle cells wrapped within theirs, the last
// whole, wrapped, or its brief with its reason under the row.
void write_narrow(const std::vector<TableRow>& rows, const std::vector<std::vector<std::string>>& cells,
                  const NarrowLayout& layout, size_t columns, std::ostream& os) {
    const std::vector<size_t>& width = layout.width;
    const size_t last = width.size() - 1;
    for (size_t k = 0; k < rows.size(); ++k) {
        std::vector<std::vector<std::string>> parts(cells[k].size());
        std::vector<std::string> notes;
        size_t height = 1;
        for (size_t i = 0; i < cells[k].size(); ++i) {
            if (i == 0 && width[0] == 0) {  // alone on its line
                os << shorten_middle(cells[k][i], columns) << "\n";
                parts[i] = {""};
            } else if (i == 0) {
                parts[i] = {shorten_middle(cells[k][i], width[0])};
            } else if (i < last) {
                parts[i] = wrapped_text(cells[k][i], width[i], width[i]);
            } else if (layout.last[k] == NarrowLayout::Last::Brief) {
                parts[i] = {terminal_text(rows[k].brief)};
                size_t first = columns > kNoteIndent ? columns - kNoteIndent : 1;
                size_t rest = columns > kHangingIndent ? columns - kHangingIndent : 1;
                std::vector<std::string> lines = wrapped_text(terminal_text(rows[k].reason), first, rest);
                for (size_t j = 0; j < lines.size(); ++j)
                    notes.push_back(std::string(j ? kHangingIndent : kNoteIndent, ' ') + lines[j]);
            } else if (layout.last[k] == NarrowLayout::Last::Wrapped) {
                parts[i] = wrapped_text(cells[k][i], layout.verdict, layout.verdict);
            } else {
                parts[i] = {cells[k][i]};
            }
            height = std::max(height, parts[i].size());
        }
        for (size_t j = 0; j < height; ++j) {
            std::string line;
            size_t at = 0, start = 0;
            for (size_t i = 0; i < parts.size(); ++i) {
                if (j < parts[i].size() && !parts[i][j].empty()) {
                    line += std::string(start > at ? start - at : 0, ' ') + parts[i][j];
                    at = start + display_width(parts[i][j]);
                }
                start += (i < width.size() ? width[i] : 0) + 2;
            }
            os << line << "\n";
        }
        for (const std::string& note : notes) os << note << "\n";
        write_notes(rows[k], os);
    }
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
    if (columns && total > columns + 2 && width.size() > 1) {
        std::vector<MeasuredRow> measured;
        for (size_t k = 0; k < rows.size(); ++k) measured.push_back(measure(cells[k], rows[k], width.size() - 1));
        write_narrow(rows, cells, narrow_layout(measured, columns), columns, os);
        return;
    }
    for (size_t k = 0; k < rows.size(); ++k) {
        write_line(cells[k], width, os);
        write_notes(rows[k], os);
    }
}

size_t streamed_first_column(const std::vector<size_t>& widths) {
    size_t widest = 0;
    for (size_t w : widths)
        if (w <= kLongestStreamedPath) widest = std::max(widest, w);
    return widest ? widest : kLongestStreamedPath;
}

TableStream start_table_stream(const TableRow& header, const std::vector<size_t>& widths, std::ostream& os) {
    TableStream t{widths};
    write_table_row(t, header, os);
    return t;
}

// Each column starts where its fixed width puts it; a cell wider than its
// column pushes the next one right only until a later column's room takes
// the excess back.  A first cell (a path) longer than kLongestStreamedPath
// gives up its middle to fit its column, so no path makes a row wide.
void write_table_row(const TableStream& stream, const TableRow& row, std::ostream& os) {
    std::vector<std::string> cells = shown(row.cells);
    if (!cells.empty() && !stream.width.empty() && display_width(cells[0]) > kLongestStreamedPath)
        cells[0] = shorten_middle(cells[0], std::min(stream.width[0], kLongestStreamedPath));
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
