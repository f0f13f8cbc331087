// SPDX-License-Identifier: Apache-2.0
// How outside names are shown: escaped for the terminal, written into JSON
// and web pages, turned into file names, and measured by display width.
#include <gtest/gtest.h>

#include <string>

#include "report/text_safety.h"

namespace {

TEST(TerminalText, EscapesEveryControlAndEveryByteThatIsNotUtf8) {
    struct Case {
        const char* in;
        const char* shown;
    } cases[] = {
        {"plain.mp4", "plain.mp4"},
        {"\x1b[2J\x1b[31mred", "\\x1b[2J\\x1b[31mred"},
        {"a\nb\rc\td\b", "a\\nb\\rc\\td\\x08"},
        {"del\x7f", "del\\x7f"},
        {"c1\xc2\x9b"
         "csi",
         "c1\\xc2\\x9bcsi"},                     // U+009B CSI as UTF-8
        {"raw\x9b", "raw\\x9b"},                 // a lone continuation byte
        {"caf\xe9.mp4", "caf\\xe9.mp4"},         // Latin-1
        {"caf\xc3\xa9.mp4", "caf\xc3\xa9.mp4"},  // the same name in UTF-8
        {"\xe2\x82", "\\xe2\\x82"},              // cut off
        {"\xc0\xaf", "\\xc0\\xaf"},              // overlong '/'
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},     // a surrogate
        {"back\\slash", "back\\\\slash"},
        {"clip\xe2\x80\xaegpj.exe", "clip\\u202egpj.exe"},  // U+202E RIGHT-TO-LEFT OVERRIDE
        {"\xe2\x80\xaa\xe2\x81\xa6\xe2\x81\xa9", "\\u202a\\u2066\\u2069"},
    };
    for (const Case& c : cases) EXPECT_EQ(probe::terminal_text(c.in), c.shown) << c.in;
}

TEST(HtmlText, ShowsMarkupAsTextAndBadBytesAsReplacementCharacters) {
    struct Case {
        const char* in;
        const char* html;
    } cases[] = {
        {"<img src=x onerror=alert(1)>.mp4", "&lt;img src=x onerror=alert(1)&gt;.mp4"},
        {"\"><script>alert(1)</script>.mkv", "&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;.mkv"},
        {"' onmouseover='x", "&#39; onmouseover=&#39;x"},
        {"&amp; stays text", "&amp;amp; stays text"},
        {"\x1b[31mred\r\n", "\\x1b[31mred\\r\\n"},         // the terminal's escapes, visible
        {"caf\xe9 \x9b", "caf\xef\xbf\xbd \xef\xbf\xbd"},  // not UTF-8: U+FFFD
        {"caf\xc3\xa9", "caf\xc3\xa9"},
    };
    for (const Case& c : cases) EXPECT_EQ(probe::html_text(c.in), c.html) << c.in;
}

TEST(ScriptData, NoNameClosesTheScriptElementOrItsLine) {
    std::string json = "\"</script><!--\xe2\x80\xa8&\xe2\x80\xa9>\"";
    EXPECT_EQ(probe::script_data(json), "\"\\u003c/script\\u003e\\u003c!--\\u2028\\u0026\\u2029\\u003e\"");
    EXPECT_EQ(probe::script_data("{\"a\":[1,\"\xe2\x80\xa0\"]}"), "{\"a\":[1,\"\xe2\x80\xa0\"]}");  // U+2020 kept
}

TEST(DisplayWidth, CountsWideCharactersTwiceAndCombiningMarksNot) {
    EXPECT_EQ(probe::display_width("abc"), 3u);
    EXPECT_EQ(probe::display_width("caf\xc3\xa9"), 4u);
    EXPECT_EQ(probe::display_width("cafe\xcc\x81"), 4u);              // e + COMBINING ACUTE
    EXPECT_EQ(probe::display_width("\xe6\x98\xa0\xe7\x94\xbb"), 4u);  // two CJK ideographs
    EXPECT_EQ(probe::display_width("\xff\xc3"), 2u);                  // not UTF-8: a column a byte
    // A name as the terminal shows it, escapes and all.
    for (const char* name : {"a/b c.mp4", "a\\b", "tab\there", "\x1b[31m", "caf\xc3\xa9", "\xff", "~\x7f"})
        EXPECT_EQ(probe::terminal_width(name), probe::display_width(probe::terminal_text(name))) << name;
    EXPECT_EQ(probe::terminal_width("a\\b"), 4u);
}

TEST(SafeSegment, KeepsNamesInsideTheirFolderAndDistinctWhenShortened) {
    EXPECT_EQ(probe::safe_segment("clip 1 (final).mp4", 255), "clip_1__final_.mp4");
    EXPECT_EQ(probe::safe_segment("..", 255), "___");
    EXPECT_EQ(probe::safe_segment(".", 255), "__");
    EXPECT_EQ(probe::safe_segment("", 255), "_");
    EXPECT_EQ(probe::safe_segment("a/b\\c", 255), "a_b_c");
    std::string a(300, 'x'), b = a;
    b[299] = 'y';
    std::string sa = probe::safe_segment(a, 64), sb = probe::safe_segment(b, 64);
    EXPECT_EQ(sa.size(), 64u);
    EXPECT_NE(sa, sb);
    EXPECT_EQ(sa.substr(0, 47), std::string(47, 'x'));
    EXPECT_EQ(sa[47], '~');
}

TEST(ShellWord, QuotesOnceAndShowsEveryUnsafeByteAsAnEscape) {
    struct Case {
        std::string in;
        const char* word;
    } cases[] = {
        {"a.mp4", "a.mp4"},
        {"-c:0", "-c:0"},
        {"scale=w=4096:h=2160,yadif", "scale=w=4096:h=2160,yadif"},
        {"", "''"},
        {"a b.mp4", "'a b.mp4'"},
        {"it's", "'it'\\''s'"},
        {"'", "\\'"},
        {"$(touch PWNED)`id`;|&<>*?[~", "'$(touch PWNED)`id`;|&<>*?[~'"},
        {"~user", "'~user'"},
        {"back\\slash", "'back\\slash'"},  // literal between single quotes: not escaped again
        {"x\ny\tz\r", "'x'$'\\n''y'$'\\t''z'$'\\r'"},
        {"\x1b[31m", "$'\\x1b''[31m'"},
        {"del\x7f", "'del'$'\\x7f'"},
        {"caf\xe9.mp4", "'caf'$'\\xe9''.mp4'"},                     // Latin-1: its byte
        {"caf\xc3\xa9.mp4", "'caf\xc3\xa9.mp4'"},                  // UTF-8 as it is
        {"c1\xc2\x9b", "'c1'$'\\xc2\\x9b'"},                      // U+009B
        {"clip\xe2\x80\xaegpj.mp4", "'clip'$'\\xe2\\x80\\xae''gpj.mp4'"},  // U+202E
        {"\xe2\x81\xa6'", "$'\\xe2\\x81\\xa6'\\'"},
        {"!!", "'!!'"},  // history expansion stops at single quotes
    };
    for (const Case& c : cases) EXPECT_EQ(probe::shell_word(c.in), c.word) << c.in;
    // Whatever the bytes, the word is printable UTF-8.
    std::string every;
    for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
    std::string word = probe::shell_word(every);
    EXPECT_TRUE(probe::is_utf8(word));
    std::string backslashes_doubled;
    for (char ch : word) backslashes_doubled += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
    EXPECT_EQ(probe::terminal_text(word), backslashes_doubled) << "a byte the terminal must escape: " << word;
    EXPECT_EQ(probe::shell_command({"mkdir", "-p", "--", "out dir"}), "mkdir -p -- 'out dir'");
}

}  // namespace
