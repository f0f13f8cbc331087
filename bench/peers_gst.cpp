// SPDX-License-Identifier: Apache-2.0
// GStreamer's codecparsers on the same bytes, each with its parser context
// kept between calls (their best case): the same job as svcp's checker, from
// the start-code scan to the parsed parameter sets.
#include <gst/codecparsers/gsth264parser.h>
#include <gst/codecparsers/gsth265parser.h>
#include <gst/codecparsers/gstmpeg4parser.h>
#include <gst/codecparsers/gstvc1parser.h>
#include <gst/codecparsers/gstvp8parser.h>
#include <gst/codecparsers/gstvp9parser.h>
#include <gst/gst.h>

#include "cases.h"

namespace svcp_bench {
namespace {

// Wraps GStreamer's parsers as benchmark cases, one state type and one run function per codec.
// gst_cases picks the pair, gst_case allocates the state around the shared input, and the
// benchmark then calls the run function repeatedly on that same state. Each run function answers
// status 0 with the picture size, or status 1 with 0x0 when the headers it needs were not parsed.
// peers_init has to be called before cases are built, because some states create their parser on
// construction.
const char kSubject[] = "GStreamer";

// The parser is created with the state and freed by its destructor. The case holds the state as
// shared_ptr<void>, which still destroys it as its real type. The state must not be copied, or the
// parser would be freed twice.
struct H264State {
    std::shared_ptr<const Bytes> input;
    GstH264NalParser* parser = gst_h264_nal_parser_new();
    GstH264SPS sps{};
    GstH264PPS pps{};
    ~H264State() { gst_h264_nal_parser_free(parser); }
};

// Walks the NAL units until one SPS and one PPS have been parsed, then stops without looking at
// the rest. The order matters to the parser: a PPS refers to an SPS by id, and that SPS must
// already be known to it.
Answer run_h264(H264State* s) {
    const guint8* d = s->input->data();
    gsize size = s->input->size();
    GstH264NalUnit nalu;
    bool have_sps = false, have_pps = false;
    guint offset = 0;
    while (!(have_sps && have_pps)) {
        GstH264ParserResult r = gst_h264_parser_identify_nalu(s->parser, d, offset, size, &nalu);
        // The test that the offset has grown guarantees progress. Without it a broken unit at the
        // same place would be retried forever; with it, that case falls through to the break
        // below.
        if (r == GST_H264_PARSER_BROKEN_DATA && nalu.offset > offset) {
            offset = nalu.offset;  // a unit too short to hold its header: scan on behind it
            continue;
        }
        // The last unit has no start code behind it and is reported as having no end. It is still
        // parsed, and the loop stops after it.
        if (r != GST_H264_PARSER_OK && r != GST_H264_PARSER_NO_NAL_END) break;
        if (nalu.type == GST_H264_NAL_SPS && !have_sps) {
            // A failed parse leaves the flag false, so a later SPS in the same input gets its
            // chance.
            have_sps = gst_h264_parser_parse_sps(s->parser, &nalu, &s->sps) == GST_H264_PARSER_OK;
        } else if (nalu.type == GST_H264_NAL_PPS && !have_pps) {
            have_pps = gst_h264_parser_parse_pps(s->parser, &nalu, &s->pps) == GST_H264_PARSER_OK;
            // Parsing a PPS may allocate its slice_group_id array. It is released after each
            // parse, successful or not, because the next parse overwrites the structure and would
            // lose the pointer.
            gst_h264_pps_clear(&s->pps);
        }
        if (r == GST_H264_PARSER_NO_NAL_END) break;
        // The offset points behind the start code, so adding the size lands on the next one. A
        // 25-byte unit after a four-byte start code has offset 4, and the search resumes at 29.
        offset = nalu.offset + nalu.size;
    }
    if (!(have_sps && have_pps)) return {1, 0, 0};
    const GstH264SPS& p = s->sps;
    // The coded size is a multiple of 16, so 1080 lines are stored as 1088 and cropped. The crop
    // rectangle is used only when the stream signals cropping; otherwise the coded size is the
    // answer.
    return {0, static_cast<uint32_t>(p.frame_cropping_flag ? p.crop_rect_width : p.width),
            static_cast<uint32_t>(p.frame_cropping_flag ? p.crop_rect_height : p.height)};
}

struct H265State {
    std::shared_ptr<const Bytes> input;
    GstH265Parser* parser = gst_h265_parser_new();
    GstH265VPS vps{};
    GstH265SPS sps{};
    GstH265PPS pps{};
    ~H265State() { gst_h265_parser_free(parser); }
};

// Follows the same walk as run_h264. A VPS is parsed for the sake of the work, but its result is
// ignored and its absence is not an error; only the SPS and PPS decide the status.
Answer run_h265(H265State* s) {
    const guint8* d = s->input->data();
    gsize size = s->input->size();
    GstH265NalUnit nalu;
    bool have_sps = false, have_pps = false;
    guint offset = 0;
    while (!(have_sps && have_pps)) {
        GstH265ParserResult r = gst_h265_parser_identify_nalu(s->parser, d, offset, size, &nalu);
        if (r == GST_H265_PARSER_BROKEN_DATA && nalu.offset > offset) {
            offset = nalu.offset;  // a unit too short to hold its header: scan on behind it
            continue;
        }
        if (r != GST_H265_PARSER_OK && r != GST_H265_PARSER_NO_NAL_END) break;
        if (nalu.type == GST_H265_NAL_VPS) {
            gst_h265_parser_parse_vps(s->parser, &nalu, &s->vps);
        } else if (nalu.type == GST_H265_NAL_SPS && !have_sps) {
            have_sps = gst_h265_parser_parse_sps(s->parser, &nalu, &s->sps, TRUE) == GST_H265_PARSER_OK;
        } else if (nalu.type == GST_H265_NAL_PPS && !have_pps) {
            have_pps = gst_h265_parser_parse_pps(s->parser, &nalu, &s->pps) == GST_H265_PARSER_OK;
        }
        if (r == GST_H265_PARSER_NO_NAL_END) break;
        offset = nalu.offset + nalu.size;
    }
    if (!(have_sps && have_pps)) return {1, 0, 0};
    const GstH265SPS& p = s->sps;
    // The conformance window plays the part of H.264's cropping: the coded size is a multiple of
    // the smallest coding block and may exceed the picture.
    return {0, static_cast<uint32_t>(p.conformance_window_flag ? p.crop_rect_width : p.width),
            static_cast<uint32_t>(p.conformance_window_flag ? p.crop_rect_height : p.height)};
}

struct Mpeg4State {
    std::shared_ptr<const Bytes> input;
    GstMpeg4VisualObjectSequence vos{};
    GstMpeg4VisualObject vo{};
    GstMpeg4VideoSignalType signal{};
    GstMpeg4VideoObjectLayer vol{};
};

// Stops at the first video object layer that parses, since it carries the size. The visual object
// parsed on the way is passed on to the layer parser; without such a packet the layer is parsed
// against what vo already holds, zeroes on the first call.
Answer run_mpeg4(Mpeg4State* s) {
    const guint8* d = s->input->data();
    gsize size = s->input->size();
    GstMpeg4Packet pkt;
    bool have_vol = false;
    guint offset = 0;
    while (!have_vol) {
        GstMpeg4ParseResult r = gst_mpeg4_parse(&pkt, FALSE, nullptr, d, offset, size);
        if (r != GST_MPEG4_PARSER_OK && r != GST_MPEG4_PARSER_NO_PACKET_END) break;
        // When no following start code was found, the packet's own size is not used and the
        // payload runs to the end of the input: 50 bytes with the payload at 20 leave 30.
        gsize len = r == GST_MPEG4_PARSER_OK ? pkt.size : size - pkt.offset;
        const guint8* payload = pkt.data + pkt.offset;
        if (pkt.type == GST_MPEG4_VISUAL_OBJ_SEQ_START) {
            gst_mpeg4_parse_visual_object_sequence(&s->vos, payload, len);
        } else if (pkt.type == GST_MPEG4_VISUAL_OBJ) {
            gst_mpeg4_parse_visual_object(&s->vo, &s->signal, payload, len);
        } else if (pkt.type >= GST_MPEG4_VIDEO_LAYER_FIRST && pkt.type <= GST_MPEG4_VIDEO_LAYER_LAST) {
            have_vol = gst_mpeg4_parse_video_object_layer(&s->vol, &s->vo, payload, len) == GST_MPEG4_PARSER_OK;
        }
        if (r == GST_MPEG4_PARSER_NO_PACKET_END) break;
        offset = pkt.offset + static_cast<guint>(pkt.size);
    }
    if (!have_vol) return {1, 0, 0};
    return {0, s->vol.width, s->vol.height};
}

struct Vc1State {
    std::shared_ptr<const Bytes> input;
    GstVC1SeqHdr seq{};
};

// Looks at the first unit only: an input that starts with anything but a sequence header is
// refused, even if one follows.
Answer run_vc1(Vc1State* s) {
    const guint8* d = s->input->data();
    gsize size = s->input->size();
    GstVC1BDU bdu;
    GstVC1ParserResult r = gst_vc1_identify_next_bdu(d, size, &bdu);
    if ((r != GST_VC1_PARSER_OK && r != GST_VC1_PARSER_NO_BDU_END) || bdu.type != GST_VC1_SEQUENCE) return {1, 0, 0};
    if (gst_vc1_parse_sequence_header(bdu.data + bdu.offset, bdu.size, &s->seq) != GST_VC1_PARSER_OK) return {1, 0, 0};
    return {0, s->seq.advanced.max_coded_width, s->seq.advanced.max_coded_height};
}

struct H263State {
    std::shared_ptr<const Bytes> input;
    GstMpeg4VideoPlaneShortHdr hdr{};
};

// There is no start code scan here; the input must begin with the short header itself.
Answer run_h263(H263State* s) {
    if (gst_mpeg4_parse_video_plane_short_header(&s->hdr, s->input->data(), s->input->size()) != GST_MPEG4_PARSER_OK)
        return {1, 0, 0};
    return {0, s->hdr.vop_width, s->hdr.vop_height};
}

// WMV9 simple/main: the RCV sequence layer (STRUCT_C, STRUCT_A, STRUCT_B).
struct Wmv3State {
    std::shared_ptr<const Bytes> input;
    GstVC1SeqLayer layer{};
};

Answer run_wmv3(Wmv3State* s) {
    if (gst_vc1_parse_sequence_layer(s->input->data(), s->input->size(), &s->layer) != GST_VC1_PARSER_OK)
        return {1, 0, 0};
    return {0, s->layer.struct_a.horiz_size, s->layer.struct_a.vert_size};
}

// The parser is embedded by value, so there is nothing to free, but it has to be initialised
// before the first run. gst_cases does that.
struct Vp8State {
    std::shared_ptr<const Bytes> input;
    GstVp8Parser parser{};
    GstVp8FrameHdr hdr{};
};

Answer run_vp8(Vp8State* s) {
    GstVp8ParserResult r = gst_vp8_parser_parse_frame_header(&s->parser, &s->hdr, s->input->data(), s->input->size());
    if (r != GST_VP8_PARSER_OK) return {1, 0, 0};
    return {0, s->hdr.width, s->hdr.height};
}

struct Vp9State {
    std::shared_ptr<const Bytes> input;
    GstVp9Parser* parser = gst_vp9_parser_new();
    GstVp9FrameHdr hdr{};
    ~Vp9State() { gst_vp9_parser_free(parser); }
};

Answer run_vp9(Vp9State* s) {
    GstVp9ParserResult r = gst_vp9_parser_parse_frame_header(s->parser, &s->hdr, s->input->data(), s->input->size());
    if (r != GST_VP9_PARSER_OK) return {1, 0, 0};
    return {0, s->hdr.width, s->hdr.height};
}

// The input is shared rather than copied, so all peers read the same bytes. State must be the type
// the run function takes, because make_case erases it to void.
template <typename State>
Case gst_case(const std::string& group, std::shared_ptr<const Bytes> input, Answer (*run)(State*)) {
    auto s = std::make_shared<State>();
    s->input = input;
    return make_case(group, kSubject, s, run, input->size());
}

}  // namespace

void peers_init() { gst_init(nullptr, nullptr); }

std::vector<Case> gst_cases(Codec codec, const std::string& group, std::shared_ptr<const Bytes> input) {
    switch (codec) {
    case Codec::H264: return {gst_case<H264State>(group, input, run_h264)};
    case Codec::Hevc: return {gst_case<H265State>(group, input, run_h265)};
    case Codec::Mpeg4: return {gst_case<Mpeg4State>(group, input, run_mpeg4)};
    case Codec::H263: return {gst_case<H263State>(group, input, run_h263)};
    case Codec::Vc1: return {gst_case<Vc1State>(group, input, run_vc1)};
    case Codec::Wmv3: return {gst_case<Wmv3State>(group, input, run_wmv3)};
    case Codec::Vp8: {
        Case c = gst_case<Vp8State>(group, input, run_vp8);
        // The case only exposes its state as void, and the cast is valid because gst_case created
        // exactly this type just above. The parser keeps its state from here on; it is not
        // initialised again between calls.
        gst_vp8_parser_init(&static_cast<Vp8State*>(c.state.get())->parser);
        return {c};
    }
    // VP9 is the one codec left for the default branch, so a codec added to the enum would
    // silently end up here.
    default: return {gst_case<Vp9State>(group, input, run_vp9)};
    }
}

}  // namespace svcp_bench
