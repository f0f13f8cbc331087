// SPDX-License-Identifier: Apache-2.0
// The ladder parsers: RFC 6381 codec strings, HLS playlists and DASH
// manifests as FFmpeg's muxers and packagers write them, and the forms that
// must not lead the probe out of its folder or into a loop.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "media/dash_manifest.h"
#include "media/hls_playlist.h"
#include "media/rfc6381_codecs.h"

namespace {

// The text in a heap buffer of exactly its size, so a read past its end is caught.
struct Exact {
    // The length comes from strlen, so the terminating zero is not copied and a parser that
    // expects one reads past the buffer.
    explicit Exact(const char* text) : size(std::strlen(text)), bytes(new char[size]) {
        std::memcpy(bytes.get(), text, size);
    }
    // The view borrows the buffer, so the Exact object has to outlive its use; the tests keep it
    // in a named local for that reason.
    std::string_view view() const { return {bytes.get(), size}; }
    // This must stay declared before bytes: members are initialised in declaration order, and the
    // allocation of bytes uses size.
    size_t size;
    std::unique_ptr<char[]> bytes;
};

using probe::DeclaredFamily;

// The H.264 fields are hexadecimal pairs: 42c01e gives profile 0x42 = 66 and level 0x1e = 30,
// which is level 3.0. The older form avc1.66.30 writes the same numbers in decimal. HEVC levels
// are thirty times the level number, so L93 is 3.1 and H150 is 5.0 in the High tier.
TEST(Rfc6381Codecs, ReadTheProfileAndLevelEachSampleEntryDeclares) {
    struct Case {
        const char* text;
        DeclaredFamily family;
        // A value of -1 means the string gave no usable number or its family has none read here,
        // as with the level of mp4a.40.2.
        int profile, level;
        // This is separate from the numbers: vp8 is well formed with both at -1, while avc1.zz001e
        // is not, though its level 30 is still read.
        bool well_formed;
        const char* words;
    } cases[] = {
        {"avc1.42c01e", DeclaredFamily::H264, 66, 30, true, "H.264 Baseline level 3.0"},
        {"avc1.64001F", DeclaredFamily::H264, 100, 31, true, "H.264 High level 3.1"},
        {"avc3.7a000b", DeclaredFamily::H264, 122, 11, true, "H.264 High 4:2:2 level 1.1"},
        {"avc1.66.30", DeclaredFamily::H264, 66, 30, true, "H.264 Baseline level 3.0"},
        {"avc1.4d40", DeclaredFamily::H264, -1, -1, false, "H.264"},
        {"avc1.zz001e", DeclaredFamily::H264, -1, 30, false, "H.264 level 3.0"},
        {"hvc1.1.6.L93.B0", DeclaredFamily::Hevc, 1, 93, true, "HEVC Main level 3.1"},
        {"hev1.2.4.H150.90", DeclaredFamily::Hevc, 2, 150, true, "HEVC Main 10 High tier level 5.0"},
        {"hvc1.A1.80000000.L120", DeclaredFamily::Hevc, 1, 120, true, "HEVC Main level 4.0"},
        {"hvc1.1", DeclaredFamily::Hevc, -1, -1, false, "HEVC"},
        {"vp09.02.10.10.01.09.16.09.01", DeclaredFamily::Vp9, 2, 10, true, "VP9 profile 2 10-bit"},
        {"vp8", DeclaredFamily::Vp8, -1, -1, true, "VP8"},
        {"mp4a.40.2", DeclaredFamily::Aac, 2, -1, true, "AAC audio object type 2 (AAC LC)"},
        {"mp4a.40.5", DeclaredFamily::Aac, 5, -1, true, "AAC audio object type 5 (HE-AAC (SBR))"},
        {"mp4a.67", DeclaredFamily::Aac, 2, -1, true, "AAC audio object type 2 (AAC LC)"},
        {"mp4a.6B", DeclaredFamily::Other, -1, -1, true, "mp4a.6B"},
        {"mp4v.20.8", DeclaredFamily::Mpeg4Visual, 8, -1, true, "MPEG-4 Part 2 Simple"},
        {"av01.0.04M.08", DeclaredFamily::Other, -1, -1, true, "av01.0.04M.08"},
    };
    for (const Case& c : cases) {
        probe::DeclaredCodec d = probe::parse_codec_string(c.text);
        EXPECT_EQ(d.family, c.family) << c.text;
        EXPECT_EQ(d.profile, c.profile) << c.text;
        EXPECT_EQ(d.level, c.level) << c.text;
        EXPECT_EQ(d.well_formed, c.well_formed) << c.text;
        // The words leave out what is unknown, and for a codec of the Other family they are the
        // string itself.
        EXPECT_EQ(probe::declared_words(d), c.words) << c.text;
    }
}

TEST(Rfc6381Codecs, SplitAListAndTellVideoFromAudio) {
    // The list has four entries between commas, one of them empty. The empty one is dropped and
    // the spaces around the others are trimmed, which leaves three.
    Exact list(" avc1.64001f , mp4a.40.2,,ec-3 ");
    std::vector<probe::DeclaredCodec> codecs = probe::parse_codecs_attribute(list.view());
    ASSERT_EQ(codecs.size(), 3u);
    EXPECT_EQ(codecs[0].text, "avc1.64001f");
    EXPECT_TRUE(codecs[0].video);
    EXPECT_TRUE(codecs[1].audio);
    EXPECT_TRUE(codecs[2].audio);
    EXPECT_FALSE(codecs[2].video);
    EXPECT_TRUE(probe::parse_codecs_attribute("").empty());
}

TEST(HlsPlaylist, ReadsAMasterPlaylistsVariantsAndAlternativeRenditions) {
    // The lines end in CRLF, and quoted values contain commas, so the attribute list cannot simply
    // be split at each comma.
    Exact text(
        "#EXTM3U\r\n#EXT-X-VERSION:3\r\n"
        "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"English, main\",LANGUAGE=\"en\",URI=\"a/en.m3u8\"\r\n"
        "#EXT-X-STREAM-INF:BANDWIDTH=35200,RESOLUTION=640x360,CODECS=\"avc1.42c01e,mp4a.40.2\",AUDIO=\"aud\"\r\n"
        "v0.m3u8\r\n\r\n"
        "#EXT-X-STREAM-INF:BANDWIDTH=900000,CODECS=\"avc1.64001f\",RESOLUTION=1280x720\r\n"
        "  v1/index.m3u8  \r\n"
        "#EXT-X-I-FRAME-STREAM-INF:BANDWIDTH=1000,URI=\"v1/iframes.m3u8\"\r\n");
    probe::HlsPlaylist p = probe::parse_hls_playlist(text.view());
    ASSERT_TRUE(p.valid);
    EXPECT_TRUE(p.master);
    // Two variants take their URI from the line that follows the tag; the third is the I-frame
    // entry, which carries its URI as an attribute and needs no line after it.
    ASSERT_EQ(p.variants.size(), 3u);
    EXPECT_EQ(p.variants[0].uri, "v0.m3u8");
    EXPECT_EQ(p.variants[0].codecs, "avc1.42c01e,mp4a.40.2");
    EXPECT_EQ(p.variants[0].width, 640);
    EXPECT_EQ(p.variants[0].height, 360);
    EXPECT_EQ(p.variants[0].bandwidth, 35200);
    EXPECT_EQ(p.variants[0].audio_group, "aud");
    // The spaces around the URI line are gone, and the blank line before this variant's tag was
    // not taken for a URI.
    EXPECT_EQ(p.variants[1].uri, "v1/index.m3u8");
    EXPECT_EQ(p.variants[1].width, 1280);
    EXPECT_TRUE(p.variants[2].iframe_only);
    EXPECT_EQ(p.variants[2].uri, "v1/iframes.m3u8");
    ASSERT_EQ(p.media.size(), 1u);
    EXPECT_EQ(p.media[0].name, "English, main");
    EXPECT_EQ(p.media[0].uri, "a/en.m3u8");
}

TEST(HlsPlaylist, ReadsAMediaPlaylistsMapSegmentsAndByteRanges) {
    Exact text(
        "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXT-X-PLAYLIST-TYPE:VOD\n"
        "#EXT-X-MAP:URI=\"init_1.mp4\",BYTERANGE=\"720@0\"\n"
        "#EXTINF:1.0,\n#EXT-X-BYTERANGE:1000@720\nall.mp4\n"
        "#EXTINF:1.0,\n#EXT-X-BYTERANGE:500\nall.mp4\n"
        "#EXT-X-KEY:METHOD=NONE\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"skd://k\",KEYFORMAT=\"identity\"\n"
        "#EXT-X-MAP:URI=\"init_2.mp4\"\n#EXTINF:1.0,\nnext.m4s\n#EXT-X-ENDLIST\n");
    // The map in force changes halfway, and one file is cut into two ranges, so the parser has to
    // carry state from line to line.
    probe::HlsPlaylist p = probe::parse_hls_playlist(text.view());
    ASSERT_TRUE(p.valid);
    EXPECT_FALSE(p.master);
    EXPECT_TRUE(p.endlist);
    EXPECT_FALSE(probe::is_live(p));
    ASSERT_EQ(p.maps.size(), 2u);
    // This is an index into maps, not a count: 0 is init_1.mp4, the map in force when the first
    // segment appears.
    EXPECT_EQ(p.first_segment_map, 0);
    EXPECT_EQ(p.maps[0].uri, "init_1.mp4");
    EXPECT_EQ(p.maps[0].length, 720);
    ASSERT_EQ(p.segments.size(), 3u);
    // A byte range is written length@offset, so 1000@720 starts right behind the 720 bytes of the
    // map.
    EXPECT_EQ(p.segments[0].offset, 720);
    EXPECT_EQ(p.segments[0].length, 1000);
    EXPECT_EQ(p.segments[1].offset, 1720);  // follows the previous range
    EXPECT_EQ(p.segments[1].length, 500);
    EXPECT_EQ(p.segments[2].uri, "next.m4s");
    // The range of the segment before does not carry over: without a tag of its own, a segment has
    // length -1.
    EXPECT_EQ(p.segments[2].length, -1);
    // The first key tag says NONE and the second SAMPLE-AES, so a clear start does not hide
    // encryption that comes later.
    EXPECT_EQ(p.key_method, "SAMPLE-AES");
}

TEST(HlsPlaylist, ReadsTheTimingARenditionsRemedyKeeps) {
    Exact text(
        "#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-TARGETDURATION:6\n#EXT-X-MEDIA-SEQUENCE:41\n"
        "#EXTINF:6.006000,\na.ts\n#EXTINF:5,title\nb.ts\n#EXT-X-DISCONTINUITY\n#EXTINF:x,\nc.ts\nd.ts\n"
        "#EXTINF:90000,\ne.ts\n");
    probe::HlsPlaylist p = probe::parse_hls_playlist(text.view());
    EXPECT_EQ(p.version, 7);
    EXPECT_EQ(p.target_duration, 6);
    EXPECT_EQ(p.media_sequence, 41);
    EXPECT_TRUE(p.discontinuity);
    ASSERT_EQ(p.segments.size(), 5u);
    // A duration malformed, missing or beyond a day reads as none.
    const double durations[] = {6.006, 5, -1, -1, -1};
    // The third duration is not a number, the fourth segment has no EXTINF of its own, and 90000
    // is more than the 86400 seconds of a day. The title after the comma in "5,title" does not
    // disturb the number.
    for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(p.segments[i].duration, durations[i], 1e-9) << i;
    Exact plain("#EXTM3U\n#EXTINF:1,\na.ts\n");
    probe::HlsPlaylist q = probe::parse_hls_playlist(plain.view());
    // Absent tags read differently: no target duration is -1, while the media sequence is 0, the
    // value HLS gives a playlist that does not state it.
    EXPECT_EQ(q.target_duration, -1);
    EXPECT_EQ(q.media_sequence, 0);
    EXPECT_FALSE(q.discontinuity);
}

TEST(HlsPlaylist, TellsALivePlaylistAndRefusesWhatIsNoPlaylist) {
    Exact live("#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nseg.ts\n");
    probe::HlsPlaylist p = probe::parse_hls_playlist(live.view());
    // No end tag and no playlist type are present, so the playlist may still grow.
    EXPECT_TRUE(probe::is_live(p));
    EXPECT_EQ(p.segments.size(), 1u);
    EXPECT_EQ(p.first_segment_map, -1);
    // The tag has to open the text; finding it further in is not enough.
    Exact not_one("<html>#EXTM3U</html>\n");
    EXPECT_FALSE(probe::parse_hls_playlist(not_one.view()).valid);
    Exact empty("");
    EXPECT_FALSE(probe::parse_hls_playlist(empty.view()).valid);
    // The text ends inside a quoted value. The tag alone marks a master playlist, but a variant is
    // kept only once its URI is known.
    Exact cut("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1,CODECS=\"avc1");
    probe::HlsPlaylist c = probe::parse_hls_playlist(cut.view());
    EXPECT_TRUE(c.master);
    EXPECT_TRUE(c.variants.empty());  // its URI line never came
}

TEST(HlsPlaylist, StopsAtItsBoundOfSegments) {
    std::string text = "#EXTM3U\n";
    // Five segments more than the bound are written, so the result shows that reading stopped
    // there.
    for (size_t i = 0; i < probe::kMaxHlsSegments + 5; ++i) text += "#EXTINF:1,\ns.ts\n";
    Exact big(text.c_str());
    probe::HlsPlaylist p = probe::parse_hls_playlist(big.view());
    EXPECT_EQ(p.segments.size(), probe::kMaxHlsSegments);
    // The cut is reported in problem, so a caller can tell a bounded list from a complete one.
    EXPECT_NE(p.problem.find("rest not read"), std::string::npos);
}

// A manifest of FFmpeg's DASH muxer (5.1): templates with a timeline.
constexpr char kFfmpegManifest[] = R"(<?xml version="1.0" encoding="utf-8"?>
<MPD xmlns="urn:mpeg:dash:schema:mpd:2011" profiles="urn:mpeg:dash:profile:isoff-live:2011" type="static"
     mediaPresentationDuration="PT2.0S">
  <Period id="0" start="PT0.0S">
    <AdaptationSet id="0" contentType="video" maxWidth="640" maxHeight="360">
      <Representation id="0" mimeType="video/mp4" codecs="avc1.42c01e" bandwidth="1775992" width="640" height="360">
        <SegmentTemplate timescale="12800" initialization="init-stream$RepresentationID$.m4s"
                         media="chunk-stream$RepresentationID$-$Number%05d$.m4s" startNumber="1">
          <SegmentTimeline><S t="0" d="12800" r="1" /></SegmentTimeline>
        </SegmentTemplate>
      </Representation>
    </AdaptationSet>
    <AdaptationSet id="3" contentType="audio">
      <SegmentTemplate initialization="a/$RepresentationID$/init.mp4" media="a/$RepresentationID$/$Time$.m4s">
        <SegmentTimeline><S t="4800" d="48000"/></SegmentTimeline>
      </SegmentTemplate>
      <Representation id="3" mimeType="audio/mp4" codecs="mp4a.40.2" bandwidth="32000"/>
    </AdaptationSet>
  </Period>
</MPD>
)";

TEST(DashManifest, ReadsEachRepresentationsSegmentsFromItsTemplate) {
    Exact text(kFfmpegManifest);
    probe::DashManifest m = probe::parse_dash_manifest(text.view());
    ASSERT_TRUE(m.valid) << m.problem;
    EXPECT_FALSE(m.dynamic);
    ASSERT_EQ(m.representations.size(), 2u);
    const probe::DashRepresentation& v = m.representations[0];
    EXPECT_EQ(v.id, "0");
    EXPECT_EQ(v.content_type, "video");
    EXPECT_EQ(v.codecs, "avc1.42c01e");
    EXPECT_EQ(v.width, 640);
    EXPECT_EQ(v.height, 360);
    // $RepresentationID$ is replaced by the id, here 0.
    EXPECT_EQ(v.init.uri, "init-stream0.m4s");
    // The number starts at startNumber 1, and %05d pads it to 00001.
    EXPECT_EQ(v.first.uri, "chunk-stream0-00001.m4s");
    ASSERT_EQ(v.patterns.size(), 1u);
    // The pattern stands for each number the template can produce, not just the first; the
    // representation's id is already fixed in it, and at least one digit has to be there.
    EXPECT_TRUE(probe::matches(v.patterns[0], "chunk-stream0-00002.m4s"));
    EXPECT_FALSE(probe::matches(v.patterns[0], "chunk-stream1-00002.m4s"));
    EXPECT_FALSE(probe::matches(v.patterns[0], "chunk-stream0-.m4s"));
    EXPECT_TRUE(v.problem.empty()) << v.problem;
    const probe::DashRepresentation& a = m.representations[1];  // the AdaptationSet's template
    EXPECT_EQ(a.content_type, "audio");
    EXPECT_EQ(a.init.uri, "a/3/init.mp4");
    // $Time$ takes the t of the first timeline entry, 4800.
    EXPECT_EQ(a.first.uri, "a/3/4800.m4s");
}

TEST(DashManifest, ReadsWhatATemplatesSegmentsLast) {
    struct Case {
        // The text is spliced into an open start tag, so each case supplies its remaining
        // attributes and the closing bracket.
        const char* segment_template;  // the SegmentTemplate's attributes and content
        int64_t start_number;
        // Ticks are divided by the timescale: 540540 / 90000 is 6.006 seconds. Only the last
        // segment may be shorter; a longer one, or a short one in the middle, leaves no single
        // duration.
        double duration;  // -1: not one duration
        // The r attribute counts the repeats after the first segment, so r="2" lists three.
        int64_t listed;   // -1: not listed
    } cases[] = {
        {R"(timescale="90000" duration="540540" startNumber="7">)", 7, 6.006, -1},
        {R"(timescale="12800"><SegmentTimeline><S t="0" d="12800" r="2"/></SegmentTimeline>)", 1, 1.0, 3},
        // The last segment shorter: still one duration.
        {R"(timescale="10"><SegmentTimeline><S d="20" r="1"/><S d="5"/></SegmentTimeline>)", 1, 2.0, 3},
        {R"(timescale="10"><SegmentTimeline><S d="20"/><S d="25"/><S d="20"/></SegmentTimeline>)", 1, -1, 3},
        {R"(timescale="10"><SegmentTimeline><S d="20"/><S d="5"/><S d="20"/></SegmentTimeline>)", 1, -1, 3},
        // A repeat to the end of the Period: the count is not known.
        {R"(timescale="10"><SegmentTimeline><S d="20" r="-1"/></SegmentTimeline>)", 1, 2.0, -1},
        {R"(timescale="10"><SegmentTimeline><S d="x"/></SegmentTimeline>)", 1, -1, -1},
        {R"(>)", 1, -1, -1},
    };
    for (const Case& c : cases) {
        std::string xml = std::string("<MPD><Period><AdaptationSet><Representation id=\"0\"><SegmentTemplate "
                                      "media=\"s$Number$.m4s\" initialization=\"i.m4s\" ") +
                          c.segment_template + "</SegmentTemplate></Representation></AdaptationSet></Period></MPD>";
        Exact text(xml.c_str());
        probe::DashManifest m = probe::parse_dash_manifest(text.view());
        ASSERT_EQ(m.representations.size(), 1u) << c.segment_template;
        const probe::DashRepresentation& r = m.representations[0];
        EXPECT_EQ(r.start_number, c.start_number) << c.segment_template;
        EXPECT_NEAR(r.segment_duration, c.duration, 1e-9) << c.segment_template;
        EXPECT_EQ(r.listed_segments, c.listed) << c.segment_template;
    }
}

TEST(DashManifest, ReadsSegmentListsAndBaseUrlsAndSaysWhatLeadsOutside) {
    Exact text(R"(<MPD type="dynamic"><BaseURL>media/</BaseURL><Period>
      <AdaptationSet mimeType="video/webm" codecs="vp9" width="320" height="180">
        <Representation id="a" bandwidth="1"><BaseURL>a.webm</BaseURL><SegmentBase indexRange="100-200"/></Representation>
        <Representation id="b" bandwidth="2"><SegmentList>
          <Initialization sourceURL="b/init.mp4" range="0-99"/>
          <SegmentURL media="b/1.m4s"/><SegmentURL media="b/2.m4s" mediaRange="10-19"/>
        </SegmentList></Representation>
        <Representation id="c" bandwidth="3"><BaseURL>file:///etc/secret/</BaseURL>
          <SegmentTemplate media="$Number$.ts"/></Representation>
        <Representation id="d" bandwidth="4"><SegmentTemplate media="../../up/$Number$.ts"/></Representation>
      </AdaptationSet></Period><Period/></MPD>)");
    probe::DashManifest m = probe::parse_dash_manifest(text.view());
    ASSERT_TRUE(m.valid);
    EXPECT_TRUE(m.dynamic);
    // The empty second Period is counted and reported, though it adds no representation.
    EXPECT_NE(m.problem.find("2 Periods"), std::string::npos);
    ASSERT_EQ(m.representations.size(), 4u);
    // No contentType is given, so the type is taken from the mimeType video/webm.
    EXPECT_EQ(m.representations[0].content_type, "video");
    EXPECT_EQ(m.representations[0].width, 320);
    // Base URLs nest: the manifest's media/ is joined with the representation's a.webm, and that
    // single file is the first segment.
    EXPECT_EQ(m.representations[0].first.uri, "media/a.webm");
    EXPECT_TRUE(m.representations[0].init.uri.empty());
    const probe::DashRepresentation& b = m.representations[1];
    EXPECT_EQ(b.init.uri, "media/b/init.mp4");
    // Both ends of a range are included, so 0-99 is 100 bytes.
    EXPECT_EQ(b.init.length, 100);
    EXPECT_EQ(b.first.uri, "media/b/1.m4s");
    // The three are the initialization file and the two segment files.
    EXPECT_EQ(b.named.size(), 3u);
    // A base with a scheme of its own is named in the representation's problem, and the other
    // representations are still read.
    EXPECT_NE(m.representations[2].problem.find("file:///etc/secret/"), std::string::npos);
    // A path that climbs out is resolved against the folder by the caller;
    // the parser keeps it as written.
    EXPECT_EQ(m.representations[3].first.uri, "media/../../up/1.ts");
}

TEST(DashManifest, ExpandsNoEntityAndRefusesWhatIsNoManifest) {
    Exact entity(R"(<?xml version="1.0"?><!DOCTYPE MPD [<!ENTITY x SYSTEM "file:///etc/passwd">]>
      <MPD><Period><AdaptationSet><Representation id="&x;" bandwidth="1"><BaseURL>a.mp4</BaseURL>
      </Representation></AdaptationSet></Period></MPD>)");
    probe::DashManifest m = probe::parse_dash_manifest(entity.view());
    // Either outcome is accepted: the manifest is refused, or it is read without the file the
    // entity points to, whose text would put "root" in the id.
    if (m.valid) {
        ASSERT_EQ(m.representations.size(), 1u);
        EXPECT_EQ(m.representations[0].id.find("root"), std::string::npos);
    }
    // This is well-formed XML with another root element; the next text has the right root but is
    // never closed.
    Exact html("<html><body/></html>");
    EXPECT_FALSE(probe::parse_dash_manifest(html.view()).valid);
    Exact broken("<MPD><Period>");
    EXPECT_FALSE(probe::parse_dash_manifest(broken.view()).valid);
}

TEST(DashManifest, ExpandsTemplateIdentifiers) {
    // The arguments after the id are bandwidth 800, number 7 and time 12, and a doubled dollar
    // sign gives a single one.
    EXPECT_EQ(probe::expand_template("$RepresentationID$/$Number%05d$-$Bandwidth$-$Time$$$.m4s", "v1", 800, 7, 12),
              "v1/00007-800-12$.m4s");
    // An identifier that is not known stays as written, dollar signs included.
    EXPECT_EQ(probe::expand_template("x$Unknown$y$", "v", 0, 0, 0), "x$Unknown$y$");
    // The reference replaces what follows the last slash of the base, so the manifest's own name
    // drops out and a base ending in a slash is kept whole.
    EXPECT_EQ(probe::join_reference("a/b/manifest.mpd", "c.m4s"), "a/b/c.m4s");
    EXPECT_EQ(probe::join_reference("http://h/x/", "c.m4s"), "http://h/x/c.m4s");
    // A drive letter counts as absolute even without a scheme.
    EXPECT_TRUE(probe::is_absolute_reference("C:/x"));
}

}  // namespace
