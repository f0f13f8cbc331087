// SPDX-License-Identifier: Apache-2.0
#include "report/text_safety.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace probe {
namespace {

// Length of the well-formed UTF-8 sequence at s[i] (RFC 3629: no overlong
// forms, no surrogates, nothing above U+10FFFF), or 0.
size_t utf8_sequence(const std::string& s, size_t i, uint32_t& cp) {
    auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    uint8_t b = byte(i);
    size_t n;
    uint32_t min;
    if (b < 0x80) {
        cp = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        n = 2, cp = b & 0x1Fu, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3, cp = b & 0x0Fu, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4, cp = b & 0x07u, min = 0x10000;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (byte(i + k) & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

bool is_control(uint32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

std::string hex_escape(const char* form, uint32_t value) {
    char text[12];
    std::snprintf(text, sizeof text, form, value);
    return text;
}

// Code points a terminal draws two columns wide (East Asian Wide and
// Fullwidth, and the emoji blocks) or none (combining marks, joiners).
struct Range {
    uint32_t first, last;
};
constexpr Range kWide[] = {
    {0x1100, 0x115F}, {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF}, {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};
constexpr Range kZeroWidth[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x200B, 0x200F}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
};

// The bidirectional embeddings, overrides and isolates: on a terminal they
// reorder what follows them, so a name could forge its own extension.
constexpr Range kBidiControls[] = {{0x202A, 0x202E}, {0x2066, 0x2069}};

template <size_t N>
bool in(const Range (&ranges)[N], uint32_t cp) {
    for (const Range& r : ranges)
        if (cp >= r.first && cp <= r.last) return true;
    return false;
}

enum class Form { Terminal, Page };

// The forms differ in what becomes of a byte that is not UTF-8: its value,
// or U+FFFD as a browser shows it.
std::string escaped(const std::string& s, Form form) {
    bool replace = form == Form::Page;
    std::string o;
    o.reserve(s.size());
    uint32_t cp;
    for (size_t i = 0, n; i < s.size(); i += n) {
        // Printable ASCII but the backslash stands as it is: a name's run of it in one append.
        for (n = 0; i + n < s.size() && s[i + n] >= 0x20 && s[i + n] < 0x7F && s[i + n] != '\\';) ++n;
        if (n) {
            o.append(s, i, n);
            continue;
        }
        n = utf8_sequence(s, i, cp);
        if (n == 0) {
            n = 1;
            o += replace ? "\xEF\xBF\xBD" : hex_escape("\\x%02x", static_cast<uint8_t>(s[i]));  // U+FFFD
        } else if (cp == '\\') {
            o += "\\\\";
        } else if (cp == '\n' || cp == '\r' || cp == '\t') {
            o += cp == '\n' ? "\\n" : cp == '\r' ? "\\r" : "\\t";
        } else if (in(kBidiControls, cp)) {
            o += hex_escape("\\u%04x", cp);
        } else if (is_control(cp)) {
            for (size_t k = 0; k < n; ++k) o += hex_escape("\\x%02x", static_cast<uint8_t>(s[i + k]));
        } else {
            o.append(s, i, n);
        }
    }
    return o;
}

// A letter, a digit or one of `also`.
bool plain_ascii(char c, const char* also) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c != '\0' && std::strchr(also, c) != nullptr);
}

// Bytes a shell word may hold outside quotes without the shell reading
// them: no expansion, globbing, redirection, separator or tilde.
bool bare_in_shell(char c) { return plain_ascii(c, "_@%+=:,./-"); }

uint64_t fnv1a(const std::string& s) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (unsigned char c : s) h = (h ^ c) * 0x100000001B3ull;
    return h;
}

}  // namespace

bool is_utf8(const std::string& s) {
    uint32_t cp;
    for (size_t i = 0, n; i < s.size(); i += n)
        if ((n = utf8_sequence(s, i, cp)) == 0) return false;
    return true;
}

std::string terminal_text(const std::string& s) { return escaped(s, Form::Terminal); }

size_t display_width(const std::string& s) {
    size_t width = 0;
    uint32_t cp;
    for (size_t i = 0, n; i < s.size(); i += n) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {  // ASCII: one column, no range to look up
            n = 1;
            ++width;
            continue;
        }
        n = utf8_sequence(s, i, cp);
        if (n == 0) n = 1, cp = '?';
        width += in(kZeroWidth, cp) ? 0 : in(kWide, cp) ? 2 : 1;
    }
    return width;
}

size_t terminal_width(const std::string& s) {
    for (char c : s)
        if (c < 0x20 || c >= 0x7F || c == '\\') return display_width(terminal_text(s));
    return s.size();
}

std::string page_text(const std::string& s) { return escaped(s, Form::Page); }

std::string markup_text(const std::string& s) {
    std::string o;
    for (char c : s) {
        switch (c) {
        case '<': o += "&lt;"; break;
        case '>': o += "&gt;"; break;
        case '&': o += "&amp;"; break;
        case '"': o += "&quot;"; break;
        case '\'': o += "&#39;"; break;
        default: o += c;
        }
    }
    return o;
}

std::string html_text(const std::string& s) { return markup_text(page_text(s)); }

std::string script_data(const std::string& json) {
    static const char kLineSeparator[] = "\xE2\x80\xA8", kParagraphSeparator[] = "\xE2\x80\xA9";
    std::string o;
    for (size_t i = 0; i < json.size(); ++i) {
        char c = json[i];
        if (c == '<' || c == '>' || c == '&') {
            o += hex_escape("\\u%04x", static_cast<uint8_t>(c));
        } else if (json.compare(i, 3, kLineSeparator) == 0 || json.compare(i, 3, kParagraphSeparator) == 0) {
            o += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            o += c;
        }
    }
    return o;
}

std::string shell_word(const std::string& word) {
    if (word.empty()) return "''";
    bool bare = true;
    for (char c : word) bare = bare && bare_in_shell(c);
    if (bare) return word;
    // Runs of shown text between single quotes, runs of escaped bytes in
    // $'...'; adjacent quoted strings make one word.
    std::string o, quoted, escapes;
    auto flush_quoted = [&] {
        if (!quoted.empty()) o += "'" + quoted + "'";
        quoted.clear();
    };
    auto flush_escapes = [&] {
        if (!escapes.empty()) o += "$'" + escapes + "'";
        escapes.clear();
    };
    uint32_t cp;
    for (size_t i = 0, n; i < word.size(); i += n) {
        n = utf8_sequence(word, i, cp);
        bool escaped = n == 0 || is_control(cp) || in(kBidiControls, cp);
        if (n == 0) n = 1;
        if (!escaped) {
            flush_escapes();
            if (cp == '\'') {
                flush_quoted();
                o += "\\'";
            } else {
                quoted.append(word, i, n);
            }
            continue;
        }
        flush_quoted();
        for (size_t k = 0; k < n; ++k) {
            unsigned char b = static_cast<unsigned char>(word[i + k]);
            escapes += b == '\n' ? "\\n" : b == '\t' ? "\\t" : b == '\r' ? "\\r" : hex_escape("\\x%02x", b);
        }
    }
    flush_quoted();
    flush_escapes();
    return o;
}

std::string shell_command(const std::vector<std::string>& words) {
    std::string o;
    for (const std::string& w : words) o += (o.empty() ? "" : " ") + shell_word(w);
    return o;
}

namespace {

// Never "." or "..", and at most max_bytes long: a longer name keeps its
// head (`cut` bytes of it, on a code point's boundary for readable names)
// and ends in '~' and a hash of the whole, so distinct long names stay distinct.
std::string bounded_segment(std::string o, const std::string& segment, size_t max_bytes, bool whole_points) {
    if (o.empty() || o == "." || o == "..") o = std::string(o.size() + 1, '_');
    constexpr size_t kHashTail = 17;  // '~' and 16 hex digits
    if (o.size() > max_bytes && max_bytes > kHashTail) {
        char tail[kHashTail + 1];
        std::snprintf(tail, sizeof tail, "~%016llx", static_cast<unsigned long long>(fnv1a(segment)));
        size_t cut = max_bytes - kHashTail;
        while (whole_points && cut > 0 && (static_cast<uint8_t>(o[cut]) & 0xC0) == 0x80) --cut;
        o = o.substr(0, cut) + tail;
    }
    return o;
}

}  // namespace

std::string safe_segment(const std::string& segment, size_t max_bytes) {
    std::string o = segment;
    for (char& c : o)
        if (!plain_ascii(c, "-_.")) c = '_';
    return bounded_segment(o, segment, max_bytes, false);
}

std::string readable_segment(const std::string& segment, size_t max_bytes) {
    std::string o;
    uint32_t cp;
    for (size_t i = 0, n; i < segment.size(); i += n) {
        n = utf8_sequence(segment, i, cp);
        if (n == 0) {
            n = 1;
            o += '_';
        } else if (cp < 0x80) {
            o += plain_ascii(static_cast<char>(cp), "-_. ,+=@") ? static_cast<char>(cp) : '_';
        } else {
            o += is_control(cp) || in(kBidiControls, cp) ? std::string("_") : segment.substr(i, n);
        }
    }
    return bounded_segment(o, segment, max_bytes, true);
}

}  // namespace probe
