// SPDX-License-Identifier: Apache-2.0
// The table's layout: long paths shortened in the middle to fit the
// terminal, and the streamed table's columns where its header puts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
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
         {"log: " + deep}},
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

// On a terminal too narrow for the compact table, every row fits: a long
// verdict shows its class with its reason wrapped under the row, long sizes
// wrap in their column, and the path gives way, alone on its line at last.
TEST(TerminalTable, FitsEveryRowToANarrowTerminal) {
    const std::string reason = "HEVC Format Range Extensions (profile 4: 4:4:4 8-bit) is not supported by this chipset";
    // Quoted for the shell already: shown as it is, whole.
    const std::string remedy = "ffmpeg -n -i file:'a\\b'$'\\x1b''.mkv' -map 0 -c copy -c:0 libx265 file:out/b.playable.mkv";
    probe::TableRow bad{{"media/\xe6\x97\xa5\xe6\x9c\xac/multi_bad_streams_320x240.mkv#1", "hevc", "hvc1", "320x240",
                         "Format Range Extensions (4)", "2 (60)", "-", "no", "not playable: " + reason},
                        {}, "not playable", reason, remedy};
    std::vector<probe::TableRow> rows = {
        {{"STREAM", "CODEC", "FOURCC", "SIZE", "PROFILE", "LEVEL", "SAR", "INTERLACED", "VERDICT"}, {}},
        bad,
        {{"media/raw/aac_he_v2_24000_48000_mono.mp4a", "aac", "mp4a", "24000 Hz (SBR 48000 Hz), 1 ch (PS stereo)",
          "HE-AAC v2 (PS) (29)", "-", "-", "-", "playable"},
         {}},
    };
    for (size_t columns : {80u, 60u, 40u, 30u}) {
        std::ostringstream os;
        probe::write_table(rows, os, columns, {0, 1, 3, 8});
        std::istringstream lines(os.str());
        std::string line, joined;
        while (std::getline(lines, line)) {
            if (line.find("remedy: ") == 4) {
                EXPECT_EQ(line, "    remedy: " + remedy) << "a remedy stays whole";
                continue;
            }
            EXPECT_LE(probe::display_width(line), columns) << line;
            for (char c : line)
                if (c != ' ') joined += c;
        }
        std::string whole;
        for (char c : reason + "24000 Hz (SBR 48000 Hz), 1 ch (PS stereo)")
            if (c != ' ') whole += c;
        EXPECT_NE(joined.find(whole.substr(0, whole.find("24000"))), std::string::npos) << os.str();
        // The size's lines read in order once the verdict beside them is taken out.
        std::string size = joined;
        for (size_t at; (at = size.find("playable")) != std::string::npos;) size.erase(at, 8);
        EXPECT_NE(size.find(whole.substr(whole.find("24000"))), std::string::npos) << os.str();
        EXPECT_NE(os.str().find("  not playable\n    HEVC Format"), std::string::npos) << os.str();
        EXPECT_NE(os.str().find(".mkv#1"), std::string::npos) << os.str();
        EXPECT_NE(os.str().find("mono.mp4a"), std::string::npos) << os.str();
    }
}

// The narrow layout from widths alone: STREAM, CODEC, SIZE, VERDICT as the
// compact table shows them, the header 6, 5, 4 and 7 columns wide.
probe::Words ascii_words(const std::vector<size_t>& widths) {
    probe::Words w;
    for (size_t n : widths) {
        w.point.insert(w.point.end(), n, 1);
        w.end.push_back(static_cast<uint32_t>(w.point.size()));
    }
    return w;
}

struct Row {
    size_t path, codec;
    probe::MeasuredCell size;
    std::vector<size_t> verdict_words;
    std::optional<size_t> brief;
};

std::vector<probe::MeasuredRow> measured(const std::vector<Row>& rows) {
    std::vector<probe::MeasuredRow> out = {{{{6, 6, 6}, {5, 5, 5}, {4, 4, 4}, {7, 7, 7}}, ascii_words({7}), {}}};
    for (const Row& r : rows) {
        size_t width = r.verdict_words.size() - 1, word = 0;
        for (size_t n : r.verdict_words) width += n, word = std::max(word, n);
        out.push_back({{{r.path, r.path, r.path}, {r.codec, r.codec, r.codec}, r.size, {width, width, word}},
                       ascii_words(r.verdict_words),
                       r.brief});
    }
    return out;
}

TEST(NarrowLayout, SolvesTheColumnsFromTheCellsWidths) {
    using L = probe::NarrowLayout::Last;
    const std::vector<size_t> reason = {3, 8, 4, 6, 10, 7, 2, 3, 9, 2, 4, 7};  // "not playable: HEVC ..." (80)
    const Row too_large{50, 4, {7, 7, 7}, reason, 12};
    // 24000 Hz (SBR 48000 Hz), 1 ch (PS stereo): 41 wide, 25 up to its comma.
    const Row sbr{40, 3, {41, 25, 7}, {8}, {}};
    const Row png{30, 3, {1, 1, 1}, {3, 7, 5, 5, 4}, {}};  // "not checked (png, cover art)"
    struct Case {
        const char* what;
        std::vector<Row> rows;
        size_t columns;
        std::vector<size_t> width;
        size_t verdict;
        L last;  // of the row under the header
    } cases[] = {
        {"the path whole, the verdict its brief", {too_large}, 80, {50, 5, 7, 12}, 30, L::Brief},
        {"the path too short beside the others: alone on its line", {too_large}, 40, {0, 5, 7, 12}, 22, L::Brief},
        {"a middle cell gives up room down to its widest part, the path keeps half", {sbr}, 60, {23, 5, 18, 8}, 8,
         L::Whole},
        {"room the path does not need goes back to the middle", {sbr}, 100, {40, 5, 41, 8}, 8, L::Whole},
        {"no brief: the verdict wraps, its column as wide as its widest line", {png}, 40, {0, 5, 4, 23}, 25,
         L::Wrapped},
        {"the shortest path kept beside the others", {{60, 4, {7, 7, 7}, {8}, {}}}, 46, {20, 5, 7, 8}, 8, L::Whole},
        {"a column shorter: alone", {{60, 4, {7, 7, 7}, {8}, {}}}, 45, {0, 5, 7, 8}, 8, L::Whole},
    };
    for (const Case& c : cases) {
        probe::NarrowLayout got = probe::narrow_layout(measured(c.rows), c.columns);
        EXPECT_EQ(got.width, c.width) << c.what;
        EXPECT_EQ(got.verdict, c.verdict) << c.what;
        ASSERT_EQ(got.last.size(), 2u) << c.what;
        EXPECT_EQ(got.last[0], L::Whole) << c.what << ": the header";
        EXPECT_EQ(got.last[1], c.last) << c.what;
        size_t used = 2 * (got.width.size() - 1);
        for (size_t w : got.width) used += w;
        EXPECT_LE(used, c.columns) << c.what;
    }
}

TEST(StreamedTable, KeepsEveryColumnWhereTheHeaderPutsIt) {
    std::ostringstream os;
    probe::TableStream t = probe::start_table_stream({{"STREAM", "CODEC", "SIZE", "VERDICT"}, {}}, {8, 5, 9, 0}, os);
    probe::write_table_row(t, {{"a.mp4#0", "h264", "64x64", "playable"}, {"log: x"}}, os);
    // A codec name wider than its column: the next columns take the excess back.
    probe::write_table_row(t, {{"b.ts#0", "hdmv_pgs", "-", "not checked"}, {}}, os);
    // A path wider than its column pushes the row right; a very long one
    // gives up its middle to fit the column.
    probe::write_table_row(t, {{"a/long/name.mkv#1", "vp9", "5120x2880", "not playable"}, {}}, os);
    probe::write_table_row(t, {{"a/" + std::string(200, 'x') + ".mkv#1", "vp9", "5120x2880", "not playable"}, {}}, os);
    EXPECT_EQ(os.str(),
              "STREAM    CODEC  SIZE       VERDICT\n"
              "a.mp4#0   h264   64x64      playable\n"
              "    log: x\n"
              "b.ts#0    hdmv_pgs  -       not checked\n"
              "a/long/name.mkv#1  vp9  5120x2880  not playable\n"
              "a\u2026.mkv#1  vp9    5120x2880  not playable\n");
    EXPECT_EQ(probe::streamed_first_column({10, 40, 30000, 12}), 40u);
    EXPECT_EQ(probe::streamed_first_column({30000}), probe::kLongestStreamedPath);
}

}  // namespace
