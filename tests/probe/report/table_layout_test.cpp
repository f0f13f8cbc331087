// SPDX-License-Identifier: Apache-2.0
// The table's layout: long paths shortened in the middle to fit the
// terminal, and the streamed table's columns where its header puts them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "report/table_layout.h"
#include "report/text_safety.h"

namespace {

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
    probe::write_table(rows, os, 80, {0, 1, 3, 8});
    std::istringstream lines(os.str());
    std::string line, out;
    while (std::getline(lines, line)) {
        if (line.rfind("    ", 0) == 0) {
            EXPECT_NE(line.find(deep), std::string::npos) << "a note keeps the whole path: " << line;
            continue;
        }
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

}  // namespace
