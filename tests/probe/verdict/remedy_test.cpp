// SPDX-License-Identifier: Apache-2.0
// One remedy per file: the target each not-playable video stream is
// re-encoded to (the most the library plays), the container that takes what
// is written, the display matrix kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker_harness.h"
#include "verdict/remedy.h"
#include "verdict/remedy_container.h"
#include "verdict/remedy_target.h"
#include "tests/probe/probe_test_support.h"

using probe_test::remedy_text;
using svcp_test::fourcc;

namespace {

TEST(RemedyTarget, IsTheMostTheLibraryPlaysOfTheFamily) {
    struct Case {
        int media_type;
        int source_bit_depth;
        // The "@" holds the place of the stream's number: "-profile:@ high" here is "-profile:0
        // high" in the finished command for stream 0.
        const char* options;
    } cases[] = {
        {SVCP_MT_HEVC, 10, "libx265 -profile:@ main10 -pix_fmt:@ yuv420p10le"},  // Main 10 plays
        {SVCP_MT_HEVC, 12, "libx265 -profile:@ main10 -pix_fmt:@ yuv420p10le"},
        {SVCP_MT_HEVC, 8, "libx265 -profile:@ main -pix_fmt:@ yuv420p"},   // never more bits than the source
        {SVCP_MT_H264, 10, "libx264 -profile:@ high -pix_fmt:@ yuv420p"},  // High 10 is refused
        {SVCP_MT_VP9, 10, "libvpx-vp9 -profile:@ 2 -pix_fmt:@ yuv420p10le"},
        {SVCP_MT_VP9, 8, "libvpx-vp9 -pix_fmt:@ yuv420p"},
        {SVCP_MT_VC1, 8, "libx264 -profile:@ high -pix_fmt:@ yuv420p"},  // no VC-1 encoder at hand
    };
    for (const Case& c : cases) {
        probe::RemedyTarget t{};
        ASSERT_TRUE(probe::remedy_target(c.media_type, c.source_bit_depth, t)) << c.media_type;
        EXPECT_STREQ(t.options, c.options) << c.media_type << " " << c.source_bit_depth;
    }
    // The answers it is built on: the capability check itself.
    EXPECT_TRUE(probe::capability_check_passes(SVCP_MT_HEVC, 2, 10));
    // The arguments are media type, profile and bit depth. HEVC passes at profile 2 (Main 10) but
    // not at 4 (Format Range Extensions), and H.264 fails at 110 (High 10). That is why 10-bit
    // HEVC keeps its depth while 10-bit H.264 drops to 8 bits.
    EXPECT_FALSE(probe::capability_check_passes(SVCP_MT_HEVC, 4, 10));
    EXPECT_FALSE(probe::capability_check_passes(SVCP_MT_H264, 110, 10));
}

// The Matroska format set here is what gives the commands below their OUT.mkv. FourCC, media type,
// refuser and stream kind are left for the caller to add where a remedy depends on them.
probe::StreamReport stream(int index, const char* codec, probe::Verdict verdict) {
    probe::StreamReport s;
    s.track.index = index;
    s.track.codec = codec;
    s.track.container.present = true;
    s.track.container.format = "matroska,webm";
    s.verdict = verdict;
    return s;
}

// At 320x240 the picture is inside the limits and even on both sides, so no scale or pad filter
// appears unless a test changes the size.
probe::StreamReport refused_h264(int index) {
    probe::StreamReport s = stream(index, "h264", probe::Verdict::NotPlayable);
    s.track.fourcc = fourcc("avc1");
    s.media_type = SVCP_MT_H264;
    s.refused_by = probe::Refuser::CapabilityCheck;
    s.track.container.kind = "video";
    s.video.width = 320;
    s.video.height = 240;
    return s;
}

// 10-bit 4:2:2 HEVC, which the capability check refuses (profile 4).
probe::StreamReport refused_hevc_10_bit(int index) {
    // The refuser, the stream kind and the size are taken over from the H.264 report. Codec,
    // FourCC and media type have to be replaced together, or the report would describe two
    // families at once.
    probe::StreamReport s = refused_h264(index);
    s.track.codec = "hevc";
    s.track.fourcc = fourcc("hvc1");
    s.media_type = SVCP_MT_HEVC;
    s.track.container.bit_depth = 10;
    return s;
}

TEST(FileRemedy, ReencodesEveryBadStreamAndCopiesTheRest) {
    probe::StreamReport hevc = refused_hevc_10_bit(1);
    probe::StreamReport aac_main = stream(2, "aac", probe::Verdict::NotPlayable);
    aac_main.audio = true;
    aac_main.media_type = SVCP_MT_AAC;
    aac_main.refused_by = probe::Refuser::HeaderCheck;
    aac_main.result = SVCP_AUD_UNSUPPORTED;
    // Object type 1 is AAC Main, which the remedy replaces with AAC LC (aac_low).
    aac_main.sound.format = 1;
    std::vector<probe::StreamReport> streams = {refused_h264(0), hevc, aac_main,
                                                stream(3, "aac", probe::Verdict::Playable),
                                                stream(4, "subrip", probe::Verdict::NotChecked)};
    // The order of the options matters: "-c copy" sets the default for all streams, and the later
    // -c:0, -c:1 and -c:2 override it. Streams 3 and 4 get no option of their own and are copied.
    EXPECT_EQ(remedy_text("a b.mkv", streams),
              "ffmpeg -n -i file:a b.mkv -map 0 -c copy -c:0 libx264 -profile:0 high -pix_fmt:0 yuv420p -crf:0 18 "
              "-c:1 libx265 -profile:1 main10 -pix_fmt:1 yuv420p10le -crf:1 17 -c:2 aac -profile:2 aac_low "
              "file:OUT.mkv");
    // Only the playable and the unchecked stream remain, and neither asks for a command.
    streams.erase(streams.begin(), streams.begin() + 3);
    EXPECT_EQ(remedy_text("a b.mkv", streams), "");  // nothing to mend
    streams.push_back(refused_h264(5));
    streams.back().track.raw = true;
    EXPECT_EQ(remedy_text("a b.mkv", streams), "");  // a raw configuration: no media
}

TEST(FileRemedy, ScalesTheCodedPictureOfARotatedStreamAndKeepsItsMatrix) {
    probe::StreamReport s = refused_h264(0);
    s.refused_by = probe::Refuser::LargestPicture;
    s.video.width = 4096;
    s.video.height = 2304;
    // The rotation is 90 degrees, but the scale works on the coded 4096x2304. "-autorotate 0"
    // keeps ffmpeg from turning the picture before the filter sees it. The height is over the
    // limit, so the factor is 2160 / 2304 = 0.9375 and the result is 3840x2160.
    s.track.container.rotation = 90;
    s.track.container.format = "mov,mp4,m4a,3gp,3g2,mj2";
    EXPECT_EQ(remedy_text("phone.mp4", {s}),
              "ffmpeg -n -autorotate 0 -i file:phone.mp4 -map 0 -c copy -c:0 libx264 -profile:0 high "
              "-pix_fmt:0 yuv420p -crf:0 18 -filter:0 "
              "scale=w=4096:h=2160:force_original_aspect_ratio=decrease:force_divisible_by=2 "
              "file:OUT.mp4");
}

TEST(FileRemedy, KeepsHdrWhereTheDepthStaysAndToneMapsWhereItDoesNot) {
    probe::StreamReport hevc = refused_hevc_10_bit(0);
    hevc.track.container.transfer = "smpte2084";
    std::string kept = remedy_text("a.mkv", {hevc});
    // The output name follows directly on the crf value, which proves that no filter and no colour
    // option was put between them.
    EXPECT_NE(kept.find("-profile:0 main10 -pix_fmt:0 yuv420p10le -crf:0 17 file:"), std::string::npos) << kept;
    probe::StreamReport h264 = refused_h264(0);
    h264.track.container.bit_depth = 10;
    h264.track.container.transfer = "arib-std-b67";
    // CodecChange::Same is needed to reach the tone mapping: with Any, a 10-bit HDR H.264 source
    // becomes HEVC and keeps its HDR.
    std::string mapped = remedy_text("a.mkv", {h264}, probe::CodecChange::Same);
    EXPECT_NE(mapped.find("-pix_fmt:0 yuv420p -crf:0 18 -filter:0 zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,"
                          "tonemap=tonemap=hable:desat=0,zscale=t=bt709:m=bt709:r=tv,format=yuv420p "
                          "-color_primaries:0 bt709 -color_trc:0 bt709 -colorspace:0 bt709 file:"),
              std::string::npos)
        << mapped;
}

// Each target's encoder with the rate control that keeps the source's
// quality, and a picture too small for it padded up.
TEST(FileRemedy, KeepsQualityByTheRateControlOfEachEncoder) {
    struct Case {
        int media_type;
        int bit_depth;
        uint32_t width, height;
        // 0 stands for an unknown rate. The VP8 row with 20000000 passes it on as it is, and the
        // one with 0 falls back to 4112 * 2160 * 4 = 35527680, taken from the source size and not
        // from the scaled one.
        int64_t bit_rate;
        const char* wanted;
    } cases[] = {
        {SVCP_MT_H264, 8, 320, 240, 0, "-c:0 libx264 -profile:0 high -pix_fmt:0 yuv420p -crf:0 18 file:"},
        {SVCP_MT_HEVC, 10, 320, 240, 0, "-pix_fmt:0 yuv420p10le -crf:0 17 file:"},
        {SVCP_MT_VP9, 8, 320, 240, 0,
         "-c:0 libvpx-vp9 -pix_fmt:0 yuv420p -b:0 0 -crf:0 24 -row-mt:0 1 -deadline:0 good -cpu-used:0 4 file:"},
        {SVCP_MT_VP8, 8, 4112, 2160, 20000000,
         "-c:0 libvpx -pix_fmt:0 yuv420p -deadline:0 good -cpu-used:0 2 -b:0 20000000 -filter:0 scale="},
        {SVCP_MT_VP8, 8, 4112, 2160, 0, "-cpu-used:0 2 -b:0 35527680 -filter:0 scale="},  // 4 bits a pixel a second
        {SVCP_MT_H264, 8, 1, 1, 0, "-crf:0 18 -filter:0 pad=w=2:h=2 file:"},               // x264: even sizes
        {SVCP_MT_H264, 8, 175, 144, 0, "-crf:0 18 -filter:0 pad=w=176:h=144 file:"},
        {SVCP_MT_HEVC, 8, 8, 8, 0, "-crf:0 17 -filter:0 pad=w=16:h=16 file:"},  // x265: 16x16 at least
        {SVCP_MT_VP9, 8, 1, 1, 0, "-cpu-used:0 4 file:"},                         // libvpx takes any size
    };
    for (const Case& c : cases) {
        probe::StreamReport s = refused_h264(0);
        s.media_type = c.media_type;
        // The name "x" belongs to no codec, so the encoder has to be chosen by media_type.
        s.track.codec = "x";
        s.track.container.bit_depth = c.bit_depth;
        s.track.container.bit_rate = c.bit_rate;
        s.video.width = c.width;
        s.video.height = c.height;
        std::string text = remedy_text("a.mkv", {s});
        // Most of the wanted texts end in "file:", so they also prove that no further option
        // follows. That is how the 1x1 VP9 row shows that nothing is padded.
        EXPECT_NE(text.find(c.wanted), std::string::npos) << text;
    }
}

// A data stream (a timecode track) no muxer takes by -c copy is left out,
// with a note, and the streams after it are named by their output index.
TEST(FileRemedy, LeavesOutDataStreamsAndSaysSo) {
    probe::StreamReport tmcd = stream(1, "none", probe::Verdict::NotChecked);
    tmcd.track.container.kind = "data";
    probe::StreamReport h264 = refused_h264(2);
    h264.track.container.format = "mov,mp4,m4a,3gp,3g2,mj2";
    std::vector<probe::StreamReport> streams = {stream(0, "aac", probe::Verdict::Playable), tmcd, h264};
    probe::RemedyPlan plan;
    ASSERT_TRUE(probe::plan_remedy("a.mov", streams, probe::CodecChange::Any, plan));
    // "-map -0:d" takes the data stream out again, so input stream 2 is written as output stream 1
    // and its options end in ":1". The note and the mended list below keep the input's numbers, 1
    // and 2.
    EXPECT_EQ(remedy_text("a.mov", streams),
              "ffmpeg -n -i file:a.mov -map 0 -map -0:d -c copy -c:1 libx264 -profile:1 high -pix_fmt:1 yuv420p "
              "-crf:1 18 file:OUT.mov");
    EXPECT_EQ(plan.notes, std::vector<std::string>{"data stream #1 left out: the container written holds no such stream"});
    EXPECT_EQ(plan.mended, std::vector<size_t>{2});
}

// The best target the chipset plays: the family's deepest, or with a codec
// change allowed another family's where that keeps the HDR or the full size.
TEST(RemedyTarget, KeepsDepthHdrAndSizeByAnotherFamilyWhereAllowed) {
    using probe::CodecChange;
    struct Case {
        int media_type;
        probe::SourcePicture source;
        CodecChange change;
        const char* options;
        // The note is filled only in the rows where the family changes. HDR moves H.264 to HEVC,
        // and 2048x1080 moves MPEG-4 to H.264. A 10-bit H.264 source without HDR stays in its
        // family and drops to 8 bits with no note.
        const char* note;
    } cases[] = {
        {SVCP_MT_VP9, {12, false, 320, 240}, CodecChange::Same, "libvpx-vp9 -profile:@ 2 -pix_fmt:@ yuv420p12le", ""},
        {SVCP_MT_H264, {10, true, 1920, 1080}, CodecChange::Any, "libx265 -profile:@ main10 -pix_fmt:@ yuv420p10le",
         "H.264 becomes HEVC to keep its HDR (--remedy-codec same keeps H.264)"},
        {SVCP_MT_H264, {10, true, 1920, 1080}, CodecChange::Same, "libx264 -profile:@ high -pix_fmt:@ yuv420p", ""},
        {SVCP_MT_H264, {10, false, 1920, 1080}, CodecChange::Any, "libx264 -profile:@ high -pix_fmt:@ yuv420p", ""},
        {SVCP_MT_MPEG4, {8, false, 2048, 1080}, CodecChange::Any, "libx264 -profile:@ high -pix_fmt:@ yuv420p",
         "MPEG-4/H.263 becomes H.264 to keep its full 2048x1080 picture (--remedy-codec same keeps MPEG-4/H.263)"},
        {SVCP_MT_MPEG4, {8, false, 2048, 1080}, CodecChange::Same, "mpeg4 -q:@ 3 -pix_fmt:@ yuv420p", ""},
        {SVCP_MT_MPEG4, {8, false, 1280, 720}, CodecChange::Any, "mpeg4 -q:@ 3 -pix_fmt:@ yuv420p", ""},
    };
    for (const Case& c : cases) {
        probe::TargetChoice choice;
        ASSERT_TRUE(probe::choose_target(c.media_type, c.source, c.change, choice)) << c.media_type;
        EXPECT_STREQ(choice.target.options, c.options) << c.media_type << " " << c.source.width;
        EXPECT_EQ(choice.note, c.note) << c.media_type << " " << c.source.width;
    }
}

TEST(RemedyContainer, TakesEveryCodecItWrites) {
    using probe::OutputStream;
    const std::string mkv = "matroska,webm", mov = "mov,mp4,m4a,3gp,3g2,mj2";
    struct Case {
        const char* path;
        std::string demuxer;
        std::vector<OutputStream> streams;
        // The path's own extension is kept where its container takes all the streams. Otherwise
        // the result is .mp4 or, where that does not do either, .mkv: HEVC with wmav2 leaves .mp4
        // for .mkv. With no extension and no demuxer name, H.264 gives .mp4.
        const char* extension;
    } cases[] = {
        {"a.webm", mkv, {{"h264", false, false}, {"opus", true, false}}, ".mkv"},  // WebM takes no H.264
        {"a.webm", mkv, {{"vp9", true, false}, {"opus", true, false}}, ".webm"},
        {"a.avc1", mov, {{"h264", true, false}}, ".mp4"},                          // no muxer of that name
        {"a.ts", "mpegts", {{"h264", true, false}, {"aac", true, false}}, ".ts"},  // MPEG-TS answers for none
        {"a.ts", "mpegts", {{"mpeg4", false, false}}, ".mp4"},
        {"a.m4a", mov, {{"aac", false, false}, {"png", true, true}}, ".m4a"},  // cover art as it was
        {"a.mp4", mov, {{"hevc", true, false}, {"wmav2", true, false}}, ".mkv"},
        {"noext", "", {{"h264", false, false}}, ".mp4"},
    };
    for (const Case& c : cases) EXPECT_EQ(probe::output_extension(c.path, c.demuxer, c.streams), c.extension) << c.path;
}

// One report is altered step by step, so each check builds on the fields set before it and the
// order of the steps matters.
TEST(Remedy, IsGivenOnlyForMediaWithAMendableReason) {
    probe::StreamReport s;
    s.track.index = 1;
    s.track.fourcc = fourcc("avc1");
    s.media_type = SVCP_MT_H264;
    s.verdict = probe::Verdict::NotPlayable;
    s.refused_by = probe::Refuser::CapabilityCheck;
    s.video.interlaced = 1;
    // Width and height are not set yet, so the command deinterlaces but does not scale.
    EXPECT_EQ(remedy_text("dir/-a'b.mkv", {s}),
              "ffmpeg -n -i file:dir/-a'b.mkv -map 0 -c copy -c:1 libx264 -profile:1 high -pix_fmt:1 yuv420p "
              "-crf:1 18 -filter:1 yadif=deint=interlaced file:OUT.mkv");
    // Interlaced and too large: one command mends both.
    s.video.width = 7680;
    s.video.height = 4320;
    // Deinterlacing has to come before scaling, because resizing first would blend the lines of
    // the two fields and leave nothing to separate.
    EXPECT_NE(remedy_text("a.ts", {s}).find(
                  "-filter:1 yadif=deint=interlaced,scale=w=4096:h=2160:force_original_aspect_ratio=decrease:force_divisible_by=2 "),
              std::string::npos);
    // VC-1 has no encoder at hand: H.264, which ASF takes.
    s.track.fourcc = fourcc("WVC1");
    s.media_type = SVCP_MT_VC1;
    // The size goes back inside the limit, so the scale filter disappears, while interlaced is
    // still set and keeps yadif in the command.
    s.video.width = 1920;
    s.video.height = 1080;
    EXPECT_EQ(remedy_text("a.wmv", {s}),
              "ffmpeg -n -i file:a.wmv -map 0 -c copy -c:1 libx264 -profile:1 high -pix_fmt:1 yuv420p "
              "-crf:1 18 -filter:1 yadif=deint=interlaced file:OUT.wmv");
    s.track.raw = true;
    EXPECT_EQ(remedy_text("x.avc1", {s}), "");
    // The raw flag is cleared again so that the playable verdict alone is the reason for the empty
    // remedy.
    s.track.raw = false;
    s.verdict = probe::Verdict::Playable;
    EXPECT_EQ(remedy_text("x.mp4", {s}), "");
}

}  // namespace
