// SPDX-License-Identifier: Apache-2.0
// FFmpeg's parsers (av_parser_parse2 with the codec's parser) on the same
// bytes, the parser and codec context kept between calls; the trailing call
// with no data flushes what the parser holds, as at the end of a stream.
extern "C" {
#include <libavcodec/avcodec.h>
}

#include "cases.h"

namespace svcp_bench {
namespace {

struct State {
    std::shared_ptr<const Bytes> input;
    AVCodecParserContext* parser = nullptr;
    AVCodecContext* avctx = nullptr;
    ~State() {
        av_parser_close(parser);
        avcodec_free_context(&avctx);
    }
};

Answer run(State* s) {
    const uint8_t* d = s->input->data();
    int left = static_cast<int>(s->input->size());
    uint8_t* out = nullptr;
    int out_size = 0;
    int frames = 0;
    while (left > 0) {
        int used = av_parser_parse2(s->parser, s->avctx, &out, &out_size, d, left, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        if (used <= 0) return {1, 0, 0};
        d += used;
        left -= used;
        frames += out_size > 0;
    }
    av_parser_parse2(s->parser, s->avctx, &out, &out_size, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    frames += out_size > 0;
    uint32_t w = static_cast<uint32_t>(s->parser->width > 0 ? s->parser->width : s->avctx->width);
    uint32_t h = static_cast<uint32_t>(s->parser->height > 0 ? s->parser->height : s->avctx->height);
    return {frames > 0 ? 0 : 1, w, h};
}

AVCodecID codec_id(Codec c) {
    switch (c) {
    case Codec::H264: return AV_CODEC_ID_H264;
    case Codec::Hevc: return AV_CODEC_ID_HEVC;
    case Codec::Mpeg4: return AV_CODEC_ID_MPEG4;
    case Codec::H263: return AV_CODEC_ID_H263;
    case Codec::Vc1: return AV_CODEC_ID_VC1;
    case Codec::Wmv3: return AV_CODEC_ID_WMV3;
    case Codec::Vp8: return AV_CODEC_ID_VP8;
    default: return AV_CODEC_ID_VP9;
    }
}

}  // namespace

std::vector<Case> ffmpeg_cases(Codec codec, const std::string& group, std::shared_ptr<const Bytes> input) {
    av_log_set_level(AV_LOG_QUIET);  // the parsers' notes on each call would be timed too
    auto s = std::make_shared<State>();
    s->input = input;
    s->parser = av_parser_init(codec_id(codec));
    s->avctx = avcodec_alloc_context3(nullptr);
    if (s->parser == nullptr || s->avctx == nullptr)
        return {unavailable_case(group, "FFmpeg", "no parser for the codec")};
    Case c = make_case(group, "FFmpeg", s, &run, input->size());
    // The parsers report a picture size only once a slice or picture header
    // follows the parameter sets; a configuration alone leaves it unset.
    c.check_size = false;
    return {c};
}

}  // namespace svcp_bench
