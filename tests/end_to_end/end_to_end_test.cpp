// SPDX-License-Identifier: Apache-2.0
// Every video codec through the entry point svid_config_parser, as the media
// framework calls it: one table of {FourCC, input, result, the record's
// fields, the log lines}.  Each checker's own cases stand beside it
// (tests/<codec>/); these are what a caller sees of them, the capability
// check's refusals and their log lines included.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "checker_harness.h"
#include "h264_syntax.h"
#include "log_capture.h"
#include "mp4v_syntax.h"
#include "svcp.h"
#include "vc1_headers.h"
#include "vp8_syntax.h"
#include "vp9_syntax.h"

using namespace svcp_test;

namespace {

constexpr uint32_t kFlag = 0x80000000u;

// The record's fields a case holds to; those not given are not looked at.
struct Fields {
    std::optional<uint32_t> width, height, profile, level, sar, interlaced, data_partitioned, fourcc_flag;

    Fields& size(uint32_t w, uint32_t h) {
        width = w;
        height = h;
        return *this;
    }
    Fields& with_width(uint32_t v) { return set(width, v); }
    Fields& with_profile(uint32_t v) { return set(profile, v); }
    Fields& with_level(uint32_t v) { return set(level, v); }
    Fields& with_sar(uint32_t v) { return set(sar, v); }
    Fields& with_interlaced(uint32_t v) { return set(interlaced, v); }
    Fields& with_data_partitioned(uint32_t v) { return set(data_partitioned, v); }
    Fields& with_fourcc_flag(uint32_t v) { return set(fourcc_flag, v); }
    // What a header error leaves: no size, no profile or level.
    Fields& empty() { return size(0, 0).with_profile(0).with_level(0); }

   private:
    Fields& set(std::optional<uint32_t>& field, uint32_t v) {
        field = v;
        return *this;
    }
};

Fields fields() { return Fields{}; }

struct EndToEnd {
    std::string what;
    uint32_t fourcc;
    std::vector<uint8_t> input;
    size_t size;  // bytes handed over: the input cut, or all of it (SIZE_MAX)
    int result;
    Fields out;
    std::vector<LogLine> log;
};

std::vector<LogLine> refusal(const std::string& text) { return {LogLine{4, "MM_SPEC_CHK", text}}; }
const std::vector<LogLine> kNoLog;

std::vector<uint8_t> fixture(const std::string& path) { return read_fixture(path); }

template <typename Header, typename Change>
std::vector<uint8_t> bytes_with(Change change) {
    Header h;
    change(h);
    return h.bytes();
}

std::vector<uint8_t> mp4v_layer(uint8_t profile, bool interlaced, uint32_t sprite_enable, uint32_t warping_points) {
    VideoObjectLayer vol;
    vol.is_object_layer_identifier = true;
    vol.interlaced = interlaced;
    vol.sprite_enable = sprite_enable;
    vol.no_of_sprite_warping_points = warping_points;
    return concat({visual_object_sequence(profile), vol.bytes()});
}

std::vector<EndToEnd> h264_cases() {
    const uint32_t avc1 = fourcc("avc1");
    SpsSyntax high_interlaced;
    high_interlaced.profile_idc = 144;
    high_interlaced.frame_mbs_only_flag = false;
    return {
        {"H.264 High 1080p", avc1, fixture("h264/high_1920x1080.264"), SIZE_MAX, SVCP_OK,
         fields().size(1920, 1080).with_profile(100).with_level(40).with_interlaced(0).with_sar(0x00010001), kNoLog},
        {"H.264 Baseline 720p", avc1, fixture("h264/baseline_1280x720.264"), SIZE_MAX, SVCP_OK,
         fields().size(1280, 720).with_profile(66), kNoLog},
        {"H.264 Main 854x480", avc1, fixture("h264/main_854x480.264"), SIZE_MAX, SVCP_OK, fields().with_width(854),
         kNoLog},
        {"H.264 sample aspect ratio from the VUI", avc1, fixture("h264/high_sar_16_11.264"), SIZE_MAX, SVCP_OK,
         fields().with_sar(0x0010000B), kNoLog},
        {"H.264 aspect_ratio_idc 14", avc1, fixture("h264/high_sar_4_3.264"), SIZE_MAX, SVCP_OK,
         fields().with_sar(0x00040003), kNoLog},
        {"H.264 aspect_ratio_idc 255", avc1, fixture("h264/high_sar_7_5.264"), SIZE_MAX, SVCP_OK,
         fields().with_sar(0x00070005), kNoLog},
        {"H.264 High 4:2:2 refused with its code", avc1, fixture("h264/high422_1280x720.264"), SIZE_MAX,
         SVCP_REFUSED, fields().with_width(1280), refusal("H264: not supported profile=122")},
        {"H.264 High 10 refused with its code", avc1, fixture("h264/high10_1280x720.264"), SIZE_MAX, SVCP_REFUSED,
         fields().with_width(1280), refusal("H264: not supported profile=110")},
        {"H.264 interlaced Main refused with its frame height", avc1, fixture("h264/main_1920x1080i.264"), SIZE_MAX,
         SVCP_REFUSED, fields().size(1920, 1080).with_interlaced(1).with_profile(77),
         refusal("H264: interlace is not supported")},
        {"H.264 profile refusal before interlace refusal", avc1, config(high_interlaced, PpsSyntax{}), SIZE_MAX,
         SVCP_REFUSED, fields().with_interlaced(1), refusal("H264: not supported profile=144")},
        {"H.264 profile_idc 244 is a header error", avc1, fixture("h264/high444_1280x720.264"), SIZE_MAX,
         SVCP_H264_ERROR, fields().with_width(0).with_profile(0), kNoLog},
        {"H.264 SPS without PPS is a header error", avc1, sps_nal(SpsSyntax{}), SIZE_MAX, SVCP_H264_ERROR, fields(),
         {}},
        {"H.264 no parameter set", avc1, {0x00, 0x00, 0x01, 0x65, 0x88, 0x84}, SIZE_MAX, SVCP_NO_HEADER, fields(),
         {}},
        {"H.264 SPS behind an empty SPS is found", avc1,
         concat({{0x00, 0x00, 0x01, 0x67}, sps_nal(SpsSyntax{}, 3), pps_nal(PpsSyntax{}, 3)}), SIZE_MAX, SVCP_OK,
         fields().size(1280, 720), kNoLog},
    };
}

std::vector<EndToEnd> mp4v_cases() {
    VideoObjectLayer bad_marker;
    bad_marker.zero_marker = kMarkerAfterHeight;
    const Fields header_error = fields().with_width(0).with_profile(0);
    return {
        {"MPEG-4 Simple profile", fourcc("mp4v"), fixture("mp4v/simple_640x480.bin"), SIZE_MAX, SVCP_OK,
         fields()
             .size(640, 480)
             .with_profile(0x01)
             .with_level(0x01)
             .with_sar(0x00010001)
             .with_interlaced(0)
             .with_data_partitioned(0),
         kNoLog},
        {"MPEG-4 data partitioning reaches the record", fourcc("XVID"), fixture("mp4v/data_partitioned.bin"),
         SIZE_MAX, SVCP_OK, fields().with_data_partitioned(1), kNoLog},
        {"MPEG-4 pixel aspect ratio reaches the record", fourcc("DIVX"), fixture("mp4v/par_4_3.bin"), SIZE_MAX,
         SVCP_OK, fields().with_sar(0x00040003), kNoLog},
        {"MPEG-4 interlaced refused", fourcc("mp4v"), fixture("mp4v/interlaced.bin"), SIZE_MAX, SVCP_REFUSED,
         fields().with_width(640).with_interlaced(1), refusal("MPEG4: interlace is not supported.")},
        {"MPEG-4 GMC with warping points refused", fourcc("XVID"), fixture("mp4v/xvid_gmc.bin"), SIZE_MAX,
         SVCP_REFUSED, fields().with_width(640).with_profile(0xF5),
         refusal("MPEG4: GMC with 3 warping points is not supported in this chipset.")},
        {"MPEG-4 GMC without warping points accepted", fourcc("mp4v"), mp4v_layer(0xF5, false, 2, 0), SIZE_MAX,
         SVCP_OK, fields(), kNoLog},
        {"MPEG-4 static sprite with warping points accepted", fourcc("mp4v"), mp4v_layer(0xF5, false, 1, 4),
         SIZE_MAX, SVCP_OK, fields(), kNoLog},
        {"MPEG-4 interlaced GMC logs only the interlace line", fourcc("mp4v"), mp4v_layer(0xF5, true, 2, 2),
         SIZE_MAX, SVCP_REFUSED, fields(), refusal("MPEG4: interlace is not supported.")},
        {"H.263 QCIF", fourcc("H263"), fixture("mp4v/h263_qcif.bin"), SIZE_MAX, SVCP_OK,
         fields().size(176, 144).with_profile(0), kNoLog},
        {"MPEG-4 refused profile (-3) is the family code", fourcc("mp4v"),
         concat({visual_object_sequence(0xE1), VideoObjectLayer{}.bytes()}), SIZE_MAX, SVCP_MP4V_ERROR, header_error,
         kNoLog},
        {"MPEG-4 zero marker bit (-5) is the family code", fourcc("mp4v"),
         concat({visual_object_sequence(0x01), bad_marker.bytes()}), SIZE_MAX, SVCP_MP4V_ERROR, header_error, kNoLog},
        {"MPEG-4 no layer (2) is no header", fourcc("mp4v"), visual_object_sequence(0x01), SIZE_MAX, SVCP_NO_HEADER,
         header_error, kNoLog},
    };
}

std::vector<EndToEnd> vc1_cases() {
    Vc1AdvancedHeader interlaced;
    interlaced.interlace = true;
    interlaced.display_ext = interlaced.aspect_ratio_flag = true;
    interlaced.disp_horiz_size = 1919;
    interlaced.disp_vert_size = 1079;
    interlaced.aspect_ratio = 1;
    std::vector<EndToEnd> cases;
    for (const char* code : {"WVC1", "WMV3"}) {
        const std::string tag = std::string(" (") + code + ")";
        cases.push_back({"VC-1 advanced profile 1080p" + tag, fourcc(code), Vc1AdvancedHeader{}.bytes(), SIZE_MAX,
                         SVCP_OK, fields().size(1920, 1080).with_profile(12).with_level(0).with_interlaced(0),
                         kNoLog});
        cases.push_back({"WMV9 PROFILE above main is the family code" + tag, fourcc(code),
                         rcv_sequence_layer(0x50, 0x01, 480, 640), SIZE_MAX, SVCP_WMV_ERROR, fields(), {}});
        cases.push_back({"VC-1 14 zero bytes hold no header" + tag, fourcc(code), std::vector<uint8_t>(14, 0),
                         SIZE_MAX, SVCP_NO_HEADER, fields(), {}});
    }
    cases.push_back({"VC-1 interlaced refused with its fields filled", fourcc("WVC1"), interlaced.bytes(), SIZE_MAX,
                     SVCP_REFUSED, fields().size(1920, 1080).with_sar(0x00010001).with_interlaced(1),
                     refusal("VC1: interlace is not supported in this chipset")});
    return cases;
}

std::vector<EndToEnd> vp8_cases() {
    std::vector<uint8_t> nine = Vp8KeyFrame{}.bytes();
    nine.pop_back();
    const Fields unusable = fields().empty().with_fourcc_flag(kFlag);
    std::vector<EndToEnd> cases;
    for (const char* code : {"VP80", "vp08"})
        cases.push_back({std::string("VP8 key frame 640x480 (") + code + ")", fourcc(code),
                         fixture("vp8/keyframe_640x480.bin"), SIZE_MAX, SVCP_OK,
                         fields().size(640, 480).with_profile(0).with_level(0).with_sar(0).with_interlaced(0),
                         kNoLog});
    cases.push_back({"VP8 version reaches profile", fourcc("VP80"), bytes_with<Vp8KeyFrame>([](Vp8KeyFrame& f) {
                         f.version = 3;
                         f.width = 176;
                         f.height = 144;
                     }),
                     SIZE_MAX, SVCP_OK, fields().size(176, 144).with_profile(3), kNoLog});
    cases.push_back({"VP8 inter frame is no header", fourcc("VP80") | kFlag,
                     bytes_with<Vp8KeyFrame>([](Vp8KeyFrame& f) { f.key_frame = 1; }), SIZE_MAX, SVCP_NO_HEADER,
                     unusable, kNoLog});
    cases.push_back(
        {"VP8 nine bytes are no header", fourcc("VP80") | kFlag, nine, SIZE_MAX, SVCP_NO_HEADER, unusable, kNoLog});
    return cases;
}

std::vector<EndToEnd> vp9_cases() {
    const Fields unusable = fields().empty().with_sar(0).with_fourcc_flag(kFlag);
    const uint32_t flagged = fourcc("VP90") | kFlag;
    std::vector<EndToEnd> cases;
    for (const char* code : {"VP90", "vp09"})
        cases.push_back({std::string("VP9 profile 2 12-bit 1080p (") + code + ")", fourcc(code),
                         fixture("vp9/profile2_12bit_1920x1080.bin"), SIZE_MAX, SVCP_OK,
                         // level: the bit-depth code
                         fields().size(1920, 1080).with_profile(2).with_level(2).with_sar(0).with_interlaced(0),
                         kNoLog});
    cases.push_back({"VP9 profile 3 is the family code", flagged, fixture("vp9/profile3_10bit_444_640x480.bin"),
                     SIZE_MAX, SVCP_VP9_ERROR, unusable, kNoLog});
    cases.push_back({"VP9 cut inside frame_size is the family code", flagged,
                     fixture("vp9/profile0_8bit_1920x1080.bin"), 7, SVCP_VP9_ERROR, unusable, kNoLog});
    cases.push_back({"VP9 two bytes are the family code", flagged, fixture("vp9/profile0_8bit_1920x1080.bin"), 2,
                     SVCP_VP9_ERROR, unusable, kNoLog});
    cases.push_back({"VP9 inter frame is the family code", flagged,
                     bytes_with<Vp9Header>([](Vp9Header& h) { h.frame_type = 1; }), SIZE_MAX, SVCP_VP9_ERROR,
                     unusable, kNoLog});
    return cases;
}

void expect_field(const std::optional<uint32_t>& want, uint32_t got, const char* name, const std::string& what) {
    if (want) {
        EXPECT_EQ(got, *want) << what << ": " << name;
    }
}

TEST(EndToEnd, EveryCodecThroughTheEntryPoint) {
    std::vector<EndToEnd> cases;
    for (auto codec : {h264_cases, mp4v_cases, vc1_cases, vp8_cases, vp9_cases})
        for (EndToEnd& c : codec()) cases.push_back(std::move(c));
    for (const EndToEnd& c : cases) {
        ASSERT_FALSE(c.input.empty()) << c.what << ": input missing";
        const Parsed p = parse_video(c.fourcc, c.input, c.size);  // also: ctx null on return
        EXPECT_EQ(p.result, c.result) << c.what;
        expect_field(c.out.width, p.out.width, "width", c.what);
        expect_field(c.out.height, p.out.height, "height", c.what);
        expect_field(c.out.profile, p.out.profile, "profile", c.what);
        expect_field(c.out.level, p.out.level, "level", c.what);
        expect_field(c.out.sar, p.out.sar, "sar", c.what);
        expect_field(c.out.interlaced, p.out.interlaced, "interlaced", c.what);
        expect_field(c.out.data_partitioned, p.out.data_partitioned, "data_partitioned", c.what);
        expect_field(c.out.fourcc_flag, p.out.fourcc_flag, "fourcc_flag", c.what);
        EXPECT_EQ(p.log, c.log) << c.what;
    }
}

}  // namespace
