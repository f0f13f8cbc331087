// SPDX-License-Identifier: Apache-2.0
// The records of --json: text made valid, fields null where nothing was
// read, a file's verdict from its worst stream, the classes --fail-on counts.
#include <gtest/gtest.h>

#include <string>

#include "report/json_records.h"
#include "report/summary.h"
#include "report/text_safety.h"

namespace {

using probe::Json;

// Bytes that don't form valid UTF-8 become U+FFFD (the bytes EF BF BD), while C0 controls, DEL and
// the C1 range are escaped. The last group matters because U+009B arrives as the valid pair C2 9B,
// so a check of validity alone would let it through to a terminal.
TEST(JsonString, ReplacesBytesThatAreNotUtf8AndEscapesControls) {
    struct Case {
        // A std::string with a given length, because the last case holds a NUL: its five bytes are
        // n, u, l, NUL and x, and a const char* would end after three.
        std::string in;
        const char* json;
    } cases[] = {
        {"a\"b\\c\n\x01", "\"a\\\"b\\\\c\\n\\u0001\""},
        {"caf\xe9.mp4", "\"caf\xef\xbf\xbd.mp4\""},
        {"\x1b[31m\r", "\"\\u001b[31m\\r\""},
        {"c1\xc2\x9b\x7f", "\"c1\\u009b\\u007f\""},
        {"\xc2\xa9 \xc2\x80", "\"\xc2\xa9 \\u0080\""},  // U+00A9 kept, U+0080 escaped
        {"\xf0\x9f\x8e\xac ok", "\"\xf0\x9f\x8e\xac ok\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
    };
    for (const Case& c : cases) EXPECT_EQ(probe::json_string(c.in), c.json) << c.in;
    // E9 opens a three-byte sequence, so on its own at the end of the text it is invalid; C3 A9 is
    // the complete two-byte form of the same letter.
    EXPECT_FALSE(probe::is_utf8("caf\xe9"));
    EXPECT_TRUE(probe::is_utf8("caf\xc3\xa9"));
}

// Setting z before a shows that keys are not sorted, and the newline inside the value comes out as
// an escape, so a record can't spread over two lines.
TEST(JsonText, KeepsKeysInTheOrderSetOnOneLine) {
    Json o = probe::record_head("file");
    o["z"] = 1;
    o["a"] = std::string("x\ny");
    EXPECT_EQ(probe::json_text(o), "{\"schema\":\"svcp-probe/2\",\"record\":\"file\",\"z\":1,\"a\":\"x\\ny\"}");
}

// The codec stays h264 even where the reason says mp3 or subrip, so the verdict cases below rest
// on the verdict, the kind and the attached picture flag. Tests that need a parsed header set
// called and media_type themselves.
probe::StreamReport stream(int index, probe::Verdict v, const std::string& why, const char* kind = "video") {
    probe::StreamReport s;
    s.track.index = index;
    s.track.codec = "h264";
    s.track.container.present = true;
    s.track.container.kind = kind;
    s.verdict = v;
    s.why = why;
    return s;
}

// Marks the file readable and leaves whole alone, so its verdict has to come from the streams
// given.
probe::FileReport file_of(std::vector<probe::StreamReport> streams) {
    probe::FileReport f;
    f.path = "a.mkv";
    f.readable = true;
    f.streams = std::move(streams);
    return f;
}

// The cases fix the order Error, NotPlayable, NotChecked, Playable from worst to best. On a tie
// the first stream is named: two playable streams give index 0.
TEST(FileVerdict, IsTheWorstStreamsWithItsIndex) {
    using V = probe::Verdict;
    using F = probe::FileClass;
    // Its kind is video like a real picture track, so only the attached picture flag lets it be
    // passed over. When it is the file's sole stream it does count, and the file becomes not
    // checked.
    probe::StreamReport cover = stream(5, V::NotChecked, "png, cover art");
    cover.track.container.attached_picture = true;
    struct Case {
        std::vector<probe::StreamReport> streams;
        F verdict;
        // Taken from track.index, not from the place in the vector: the lone cover sits at place 0
        // but must be reported as 5.
        int stream;  // its index in the file
    } cases[] = {
        {{stream(0, V::Playable, ""), stream(1, V::Playable, "")}, F::Playable, 0},
        {{stream(0, V::Playable, ""), stream(1, V::NotPlayable, "too large")}, F::NotPlayable, 1},
        {{stream(0, V::NotPlayable, "a"), stream(1, V::Error, "b"), stream(2, V::NotPlayable, "c")}, F::Error, 1},
        // MP3 beside a playable video: media the chipset has no checker for
        {{stream(0, V::Playable, ""), stream(1, V::NotChecked, "mp3", "audio")}, F::NotChecked, 1},
        // cover art and subtitles do not count against the file
        {{stream(0, V::Playable, ""), cover, stream(6, V::NotChecked, "subrip", "subtitle")}, F::Playable, 0},
        {{cover}, F::NotChecked, 5},
        {{stream(0, V::NotChecked, "mp3", "audio"), stream(1, V::NotPlayable, "x")}, F::NotPlayable, 1},
    };
    for (const Case& c : cases) {
        probe::FileReport f = file_of(c.streams);
        probe::FileVerdict v = probe::file_verdict(f);
        EXPECT_EQ(v.verdict, c.verdict) << probe::json_text(probe::file_record(f));
        Json record = probe::file_record(f);
        EXPECT_EQ(record["verdict_stream"], c.stream) << probe::json_text(record);
        // The record must carry the same class that file_verdict returned for this file, written
        // as its key.
        EXPECT_EQ(record["verdict"], probe::file_class_key(c.verdict));
    }
}

// With whole set, the reason comes from whole_why and no stream is blamed: streams is an empty
// array rather than null, while verdict_stream is null.
TEST(FileRecord, AFileJudgedWholeHasNoPseudoStream) {
    probe::FileReport f;
    f.path = "ladder/master.m3u8";
    f.readable = true;
    f.whole = true;
    f.whole_why = "playlist: hls";
    Json o = probe::file_record(f);
    EXPECT_EQ(o["streams"], Json::array());
    EXPECT_EQ(o["verdict"], "not checked");
    EXPECT_EQ(o["reason"], "playlist: hls");
    EXPECT_EQ(o["verdict_text"], "not checked (playlist: hls)");
    EXPECT_TRUE(o["verdict_stream"].is_null());

    // Here readable is left unset, so problem supplies the reason. The path's E9 byte can't be
    // held in JSON text, so file_bytes spells it as a backslash escape that keeps its value.
    probe::FileReport u;
    u.path = "caf\xe9.mp4";
    u.problem = "empty file";
    o = probe::file_record(u);
    EXPECT_EQ(o["verdict"], "unreadable");
    EXPECT_EQ(o["reason"], "empty file");
    EXPECT_EQ(o["file_bytes"], "caf\\xe9.mp4");
    EXPECT_TRUE(o["duration"].is_null());
}

// A stream the header check rejected: the record was cleared, so nothing
// of it is 0, "" or false.
TEST(StreamRecord, WhatWasNotReadIsNull) {
    probe::StreamReport s = stream(0, probe::Verdict::NotPlayable, "rejected");
    s.called = true;
    s.media_type = SVCP_MT_H264;
    s.refused_by = probe::Refuser::HeaderCheck;
    s.track.container.width = 1920;
    s.track.container.height = 1080;
    // A container bit rate of 0 stands for unknown, so it must come out as null like the fields
    // the header would have given.
    s.track.container.bit_rate = 0;
    Json o = probe::file_record(file_of({s}))["streams"][0];
    for (const char* key : {"width", "height", "profile", "profile_name", "level", "level_name", "sar", "interlaced",
                            "data_partitioned", "frame_rate", "bit_rate"})
        EXPECT_TRUE(o[key].is_null()) << key << " " << probe::json_text(o);
    // The size is null at the top level yet 1920 here, so a reader can tell what the container
    // claims from what the stream's header gave.
    EXPECT_EQ(o["libavformat"]["width"], 1920);
    EXPECT_TRUE(o["libavformat"]["interlaced"].is_null());  // field order unknown
    EXPECT_TRUE(o["shown_from_libavformat"]);
}

// The number is passed on as the codec codes it, and the name is derived from it. H.264 counts in
// tenths, so 31 is 3.1; HEVC counts in thirtieths, so 120 is 4.0 and 153 is 5.1. A number that
// matches no level keeps an L in front, as in L125.
TEST(StreamRecord, LevelHasOneMeaningAndANameOfOneForm) {
    struct Case {
        int media_type;
        const char* codec;
        uint32_t level;
        // Held as Json so that one comparison serves numbers, text and null.
        Json want_level, want_name;
    } cases[] = {
        {SVCP_MT_H264, "h264", 31, 31, "3.1"},
        {SVCP_MT_H264, "h264", 9, 9, "1b"},
        {SVCP_MT_H264, "h264", 14, 14, "L14"},  // no such level
        {SVCP_MT_HEVC, "hevc", 120, 120, "4.0"},
        {SVCP_MT_HEVC, "hevc", 153, 153, "5.1"},
        {SVCP_MT_HEVC, "hevc", 125, 125, "L125"},
        {SVCP_MT_MPEG4, "mpeg4", 0xF4, 0xF4, "4"},
        {SVCP_MT_MPEG4, "mpeg4", 0, nullptr, nullptr},  // no visual object sequence header
        {SVCP_MT_MPEG4, "h263", 0, nullptr, nullptr},
        {SVCP_MT_VP8, "vp8", 0, nullptr, nullptr},
        {SVCP_MT_VP9, "vp9", 1, nullptr, nullptr},  // the bit depth code, in a field of its own
        {SVCP_MT_VC1, "vc1", 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        probe::StreamReport s = stream(0, probe::Verdict::Playable, "");
        s.called = true;
        s.media_type = c.media_type;
        s.track.codec = c.codec;
        s.video.level = c.level;
        Json o = probe::file_record(file_of({s}))["streams"][0];
        EXPECT_EQ(o["level"], c.want_level) << c.codec << " " << c.level;
        EXPECT_EQ(o["level_name"], c.want_name) << c.codec << " " << c.level;
        // The key is absent for other codecs, not null, hence contains. For VP9 the level itself
        // stays null even though the parsed level field holds 1.
        EXPECT_EQ(o.contains("bit_depth_code"), c.media_type == SVCP_MT_VP9) << c.codec;
        // MPEG-4 and H.263 share one media type here, so the codec name has to tell them apart:
        // mpeg4 gets a true or false, h263 gets null.
        bool reads_interlacing = c.media_type == SVCP_MT_H264 || c.media_type == SVCP_MT_VC1 ||
                                 (c.media_type == SVCP_MT_MPEG4 && std::string(c.codec) == "mpeg4");
        EXPECT_EQ(o["interlaced"].is_null(), !reads_interlacing) << c.codec;
    }
}

TEST(StreamRecord, SbrAndPsOnlyForAac) {
    probe::StreamReport s = stream(0, probe::Verdict::Playable, "", "audio");
    s.called = true;
    s.audio = true;
    s.media_type = SVCP_MT_WMA2;
    s.track.codec = "wmav2";
    Json o = probe::file_record(file_of({s}))["streams"][0];
    EXPECT_TRUE(o["sbr"].is_null());
    EXPECT_TRUE(o["ps"].is_null());
    EXPECT_TRUE(o["channel_configuration"].is_null());
    // Only the media type changes and the codec name stays wmav2, so the media type alone turns
    // sbr from null into false.
    s.media_type = SVCP_MT_AAC;
    o = probe::file_record(file_of({s}))["streams"][0];
    EXPECT_EQ(o["sbr"], false);
}

// Each file is checked twice: for the classes it holds, and for the exit status once a summary has
// counted it.
TEST(FailOn, CountsEachClassAFileHolds) {
    using V = probe::Verdict;
    probe::StreamReport cover = stream(1, V::NotChecked, "png, cover art");
    cover.track.container.attached_picture = true;
    probe::FileReport unreadable;
    unreadable.problem = "empty file";
    probe::FileReport nut, playlist, crashed;
    nut.readable = playlist.readable = crashed.readable = true;
    nut.whole = playlist.whole = crashed.whole = true;
    // This report and the playlist differ only in whole_why, yet one counts as not checked and the
    // other as nothing. The class therefore depends on this text, and rewording it can change the
    // exit status.
    nut.whole_why = "container: nut";
    playlist.whole_why = "playlist: hls";
    // An error counts under the unreadable class, as does a single stream with the Error verdict.
    crashed.whole_verdict = V::Error;
    crashed.whole_why = "libavformat crashed on this file (SIGSEGV)";
    struct Case {
        const char* what;
        probe::FileReport file;
        // A set of kFail bits; 0 means that no choice of classes makes this file fail the run.
        unsigned classes;
    } cases[] = {
        {"playable", file_of({stream(0, V::Playable, "")}), 0},
        {"not playable", file_of({stream(0, V::NotPlayable, "x")}), probe::kFailNotPlayable},
        {"MPEG-2 video", file_of({stream(0, V::NotChecked, "mpeg2video")}), probe::kFailNotChecked},
        {"MP3 beside playable video",
         file_of({stream(0, V::Playable, ""), stream(1, V::NotChecked, "mp3", "audio")}), probe::kFailNotChecked},
        {"cover art, subtitles",
         file_of({stream(0, V::Playable, ""), cover, stream(2, V::NotChecked, "subrip", "subtitle")}), 0},
        {"error", file_of({stream(0, V::Error, "no SPS")}), probe::kFailUnreadable},
        {"unreadable", unreadable, probe::kFailUnreadable},
        {"container not demuxed", nut, probe::kFailNotChecked},
        {"playlist", playlist, 0},
        {"crash", crashed, probe::kFailUnreadable},
        {"two classes", file_of({stream(0, V::NotPlayable, "x"), stream(1, V::NotChecked, "av1")}),
         probe::kFailNotPlayable | probe::kFailNotChecked},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(probe::fail_classes(c.file), c.classes) << c.what;
        probe::Summary s;
        s.add(c.file);
        // Masks 1 to 7 are all the non-empty combinations of three low bits. The status is 1 as
        // soon as the mask and the file share a bit, so the file with two classes fails under
        // either.
        for (unsigned fail_on = 1; fail_on < 8; ++fail_on)
            EXPECT_EQ(probe::exit_status(s, fail_on), (c.classes & fail_on) ? 1 : 0) << c.what << " " << fail_on;
    }
}

TEST(FailOn, TakesACommaListOfTheThreeClasses) {
    unsigned classes = 0;
    std::string unknown;
    EXPECT_TRUE(probe::parse_fail_on("not-checked", classes, unknown));
    EXPECT_EQ(classes, probe::kFailNotChecked);
    EXPECT_TRUE(probe::parse_fail_on("unreadable,not-playable,not-checked", classes, unknown));
    EXPECT_EQ(classes, probe::kFailNotPlayable | probe::kFailNotChecked | probe::kFailUnreadable);
    // An empty item is refused wherever it stands, names are case-sensitive, and playable is not a
    // class that can fail.
    for (const char* bad : {"", "not-playable,", "playable", "not-playable,,unreadable", "Not-Playable"}) {
        EXPECT_FALSE(probe::parse_fail_on(bad, classes, unknown)) << bad;
    }
    // One good name does not save the list, and unknown receives just the offending item, not the
    // whole argument.
    EXPECT_FALSE(probe::parse_fail_on("not-playable,errors", classes, unknown));
    EXPECT_EQ(unknown, "errors");
}

}  // namespace
