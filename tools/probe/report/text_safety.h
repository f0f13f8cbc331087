// SPDX-License-Identifier: Apache-2.0
// Names from the disk and tags from containers are outside input: before
// they reach a terminal, a web page or a file name they pass through one of
// these (JSON: report/json_writer.h), so a name cannot move the cursor, forge a row, break the
// JSON or place a file outside its folder.
#ifndef SVCP_TOOLS_PROBE_REPORT_TEXT_SAFETY_H
#define SVCP_TOOLS_PROBE_REPORT_TEXT_SAFETY_H

#include <cstddef>
#include <string>
#include <vector>

namespace probe {

bool is_utf8(const std::string& s);

// For the terminal: valid UTF-8 as it is, but C0 and C1 controls and DEL as
// escapes (\n, \r, \t, \x1b, \xc2\x9b), bytes that are not UTF-8 as \xNN and
// the backslash as \\, so every shown name reads back unambiguously.
std::string terminal_text(const std::string& s);

// Columns the text takes on a terminal: wide East Asian characters count
// two, combining marks none.  For valid UTF-8, as terminal_text leaves it.
size_t display_width(const std::string& s);

// display_width(terminal_text(s)), with no copy made for a name of
// printable ASCII (the streamed table measures every path before its first row).
size_t terminal_width(const std::string& s);

// For a web page: as terminal_text, but bytes that are not UTF-8 become
// U+FFFD, as a browser would show them.
std::string page_text(const std::string& s);

// Text of an HTML element or a quoted attribute value: <, >, &, " and '
// as character references.
std::string markup_text(const std::string& s);

// A name or a reason as HTML text: page_text, then markup_text.
std::string html_text(const std::string& s);

// JSON made safe inside a <script type="application/json"> element: <, >
// and & as \u escapes (no "</script>" or "<!--" can close it), U+2028 and
// U+2029 as well.  Valid wherever they stand, since JSON has them only
// inside strings.
std::string script_data(const std::string& json);

// One word for a POSIX shell (bash, dash, zsh, ksh), shown as it is and
// pasted as it is shown: bare where it holds only letters, digits and
// "_@%+=:,./-"; else single-quoted, a quote as '\'', and every byte a
// terminal or a page must not show raw (C0 and C1 controls, DEL, the
// bidirectional controls terminal_text escapes, bytes that are not UTF-8)
// in the shell's $'...' form, \xNN (\n, \t, \r): the word the shell reads
// back holds the exact bytes, and the text is printable UTF-8.  A backslash
// between single quotes is literal, so the word needs no escaping again.
std::string shell_word(const std::string& word);

// The words joined by spaces, each a shell_word.
std::string shell_command(const std::vector<std::string>& words);

// One path segment fit for a file name: letters, digits, '-', '_' and '.'
// kept, anything else '_', never "." or "..", and at most max_bytes long
// (a longer one keeps its head and ends in '~' and a hash of the whole,
// so distinct long names stay distinct).
std::string safe_segment(const std::string& segment, size_t max_bytes);

// The same for a name a person reads back (a remedy's output): printable
// UTF-8 beyond ASCII kept as well, and the space, ',', '+', '=' and '@';
// controls, bidirectional controls and bytes that are not UTF-8 as '_'.
// A longer one is cut between code points.
std::string readable_segment(const std::string& segment, size_t max_bytes);

}  // namespace probe

#endif
