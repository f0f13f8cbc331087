// SPDX-License-Identifier: Apache-2.0
// The audit's own parts: how outside names are shown, written into JSON and
// web pages and turned into file names, the progress line's fit, and the
// CPU quota.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "report/progress.h"
#include "report/table_layout.h"
#include "report/text_safety.h"
#include "walk/cpu_budget.h"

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

TEST(JsonString, ReplacesBytesThatAreNotUtf8AndEscapesControls) {
    struct Case {
        // A std::string rather than a pointer, for the last case: built with length 5 it keeps the
        // NUL and the x behind it, where a C string would end after "nul".
        std::string in;
        const char* json;
    } cases[] = {
        {"a\"b\\c\n\x01", "\"a\\\"b\\\\c\\n\\u0001\""},
        {"caf\xe9.mp4", "\"caf\xef\xbf\xbd.mp4\""},
        {"\x1b[31m\r", "\"\\u001b[31m\\r\""},
        {"c1\xc2\x9b\x7f", "\"c1\\u009b\\u007f\""},
        {"\xf0\x9f\x8e\xac ok", "\"\xf0\x9f\x8e\xac ok\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
    };
    for (const Case& c : cases) EXPECT_EQ(probe::json_string(c.in), c.json) << c.in;
    // The byte e9 opens a three-byte sequence that the end of the string cuts off, while c3 a9 is
    // complete.
    EXPECT_FALSE(probe::is_utf8("caf\xe9"));
    EXPECT_TRUE(probe::is_utf8("caf\xc3\xa9"));
}

// Both kinds of quote are replaced as well as the angle brackets, so the text also holds inside a
// quoted attribute. An ampersand is replaced even where it already begins an entity: a name
// containing &amp; must show those five characters, not a bare ampersand.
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
    std::string json = probe::json_string("</script><!--\xe2\x80\xa8&\xe2\x80\xa9>");
    EXPECT_EQ(probe::script_data(json), "\"\\u003c/script\\u003e\\u003c!--\\u2028\\u0026\\u2029\\u003e\"");
    // U+2020 is e2 80 a0 and shares two bytes with U+2028 (e2 80 a8), so the third byte has to
    // decide. The braces, brackets and commas around the strings stay as they are.
    EXPECT_EQ(probe::script_data("{\"a\":[1,\"\xe2\x80\xa0\"]}"), "{\"a\":[1,\"\xe2\x80\xa0\"]}");  // U+2020 kept
}

TEST(DisplayWidth, CountsWideCharactersTwiceAndCombiningMarksNot) {
    EXPECT_EQ(probe::display_width("abc"), 3u);
    EXPECT_EQ(probe::display_width("caf\xc3\xa9"), 4u);
    // Six bytes and five code points, but the accent is drawn over the e and adds no column.
    EXPECT_EQ(probe::display_width("cafe\xcc\x81"), 4u);              // e + COMBINING ACUTE
    EXPECT_EQ(probe::display_width("\xe6\x98\xa0\xe7\x94\xbb"), 4u);  // two CJK ideographs
    EXPECT_EQ(probe::display_width("\xff\xc3"), 2u);                  // not UTF-8: a column a byte
}

TEST(SafeSegment, KeepsNamesInsideTheirFolderAndDistinctWhenShortened) {
    EXPECT_EQ(probe::safe_segment("clip 1 (final).mp4", 255), "clip_1__final_.mp4");
    // One and two dots would name the folder itself and its parent, and an empty name would leave
    // no segment at all. They come out as two, three and one underscores, so the three also stay
    // distinct from each other.
    EXPECT_EQ(probe::safe_segment("..", 255), "___");
    EXPECT_EQ(probe::safe_segment(".", 255), "__");
    EXPECT_EQ(probe::safe_segment("", 255), "_");
    EXPECT_EQ(probe::safe_segment("a/b\\c", 255), "a_b_c");
    // The two names differ only in their last byte, far behind the limit of 64, so a plain cut
    // would give both the same file name.
    std::string a(300, 'x'), b = a;
    b[299] = 'y';
    std::string sa = probe::safe_segment(a, 64), sb = probe::safe_segment(b, 64);
    EXPECT_EQ(sa.size(), 64u);
    EXPECT_NE(sa, sb);
    // The shortened name keeps 47 characters, then a tilde, which leaves 64 - 48 = 16 characters
    // to tell the names apart.
    EXPECT_EQ(sa.substr(0, 47), std::string(47, 'x'));
    EXPECT_EQ(sa[47], '~');
}

TEST(TerminalTable, ShortensLongPathsInTheMiddleToFitTheTerminal) {
    const std::string deep =
        "library/2026/holiday/phone/camera roll/\xe6\x97\xa5\xe6\x9c\xac/VID_20260101_120000.mp4#0";
    std::vector<probe::TableRow> rows = {
        {{"STREAM", "CODEC", "FOURCC", "SIZE", "PROFILE", "LEVEL", "SAR", "INTERLACED", "VERDICT"}, {}},
        {{deep, "h264", "avc1", "4096x2304", "High (100)", "5.1 (51)", "1:1", "no", "not playable: too large"},
         {"remedy: ffmpeg -i file:'" + deep + "'"}},
        {{"short.mkv#0", "hevc", "hvc1", "320x240", "Main (1)", "2 (60)", "-", "no", "playable"}, {}},
    };
    std::ostringstream os;
    // Counted from zero in the header row, these columns are STREAM, CODEC, SIZE and VERDICT.
    probe::write_table(rows, os, 80, {0, 1, 3, 8});
    std::istringstream lines(os.str());
    std::string line, out;
    while (std::getline(lines, line)) {
        // Lines indented by four spaces are the notes under a row. They are exempt from the width
        // limit, because a remedy with a shortened path could not be run.
        if (line.rfind("    ", 0) == 0) {
            EXPECT_NE(line.find(deep), std::string::npos) << "a note keeps the whole path: " << line;
            continue;
        }
        // Measured in columns, not bytes: the ellipsis takes three bytes but one column.
        EXPECT_LE(probe::display_width(line), 80u) << line;
        out += line + "\n";
    }
    EXPECT_NE(out.find("library/20\u2026/VID_20260101_120000.mp4#0  h264"), std::string::npos) << out;
    EXPECT_NE(out.find("short.mkv#0 "), std::string::npos) << out;
    // Cut between code points, each side by display width (a CJK character is two).
    EXPECT_EQ(probe::shorten_middle("ab\xe6\x97\xa5"
                                    "cdefgh",
                                    6),
              "a\u2026efgh");
    EXPECT_EQ(probe::shorten_middle("abc", 3), "abc");
    // Wide enough: nothing cut.
    std::ostringstream wide;
    probe::write_table(rows, wide, 300, {0, 1, 3, 8});
    EXPECT_NE(wide.str().find(deep + "  h264   avc1"), std::string::npos);
}

// A streamed table cannot look ahead, so its widths are fixed before the first row. Widths 8, 5
// and 9 with gaps of two put the columns at 0, 10, 17 and 28. The name hdmv_pgs ends at 18 and
// pushes SIZE to 20, but the padding after it shrinks and the verdict is back at 28.
TEST(StreamedTable, KeepsEveryColumnWhereTheHeaderPutsIt) {
    std::ostringstream os;
    probe::TableStream t = probe::start_table_stream({{"STREAM", "CODEC", "SIZE", "VERDICT"}, {}}, {8, 5, 9, 0}, os);
    probe::write_table_row(t, {{"a.mp4#0", "h264", "64x64", "playable"}, {"log: x"}}, os);
    // A codec name wider than its column: the next columns take the excess back.
    probe::write_table_row(t, {{"b.ts#0", "hdmv_pgs", "-", "not checked"}, {}}, os);
    // A path wider than its column stands alone; the row below keeps the columns.
    probe::write_table_row(t, {{"a/very/long/name.mkv#1", "vp9", "5120x2880", "not playable"}, {}}, os);
    EXPECT_EQ(os.str(),
              "STREAM    CODEC  SIZE       VERDICT\n"
              "a.mp4#0   h264   64x64      playable\n"
              "    log: x\n"
              "b.ts#0    hdmv_pgs  -       not checked\n"
              "a/very/long/name.mkv#1\n"
              "          vp9    5120x2880  not playable\n");
}

TEST(ProgressLine, FitsTheTerminalDroppingTheBarFirst) {
    for (size_t columns : {200u, 80u, 50u, 30u, 20u, 12u, 1u}) {
        std::string line = probe::progress_line(1234, 2000, 10.0, columns);
        // The line has to stay a column short of the width, as filling the last column can make a
        // terminal wrap. With a single column, one character is still accepted.
        EXPECT_LT(line.size(), columns > 1 ? columns : 2u) << columns << ": " << line;
    }
    // 1000 files in 10 seconds is 100 files/s, so the 1000 left need 10 seconds, and half of the
    // 40 bar cells are filled.
    EXPECT_EQ(
        probe::progress_line(1000, 2000, 10.0, 200),
        std::string("[") + std::string(20, '#') + std::string(20, '.') + "] 1000/2000 files  100 files/s  0:10 left");
    // Without the bar the text is 39 characters, the longest that 40 columns allow.
    EXPECT_EQ(probe::progress_line(1000, 2000, 10.0, 40), "1000/2000 files  100 files/s  0:10 left");
    EXPECT_EQ(probe::progress_line(3, 2000, 0.0, 80).find("files/s"), std::string::npos);  // no rate yet
}

// The text is a quota and a period: 150000 of 100000 is 1.5 CPUs and gives 2, and half a CPU gives
// 1, as rounding down to 0 would read as no limit. Empty text or a quota without its period also
// gives 0.
TEST(CpuQuota, RoundsUpAndReadsNoLimitAsZero) {
    struct Case {
        const char* cpu_max;
        unsigned cpus;
    } cases[] = {
        {"max 100000", 0},   {"-1 100000", 0}, {"200000 100000", 2}, {"150000 100000", 2},
        {"50000 100000", 1}, {"", 0},          {"100000", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(probe::cpus_of_quota(c.cpu_max), c.cpus) << c.cpu_max;
    // The number depends on the machine, so only the lower bound can be tested.
    EXPECT_GE(probe::usable_cpus(), 1u);
}

}  // namespace
