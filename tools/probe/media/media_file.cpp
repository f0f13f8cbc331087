// SPDX-License-Identifier: Apache-2.0
#include "media/media_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libavutil/dovi_meta.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mastering_display_metadata.h>
#include <libavutil/pixdesc.h>
}

#include <unistd.h>

#include <cerrno>

#include "media/aac_config_reader.h"
#include "media/annexb_converter.h"
#include "media/codec_table.h"
#include "media/config_builders.h"
#include "media/descriptor_input.h"
#include "media/in_band_parameter_sets.h"
#include "media/libav_messages.h"
#include "media/sample_entries.h"
#include "media/vc1_sequence_header.h"
#include "media/weak_guess.h"
#include "media/names.h"

namespace probe {
namespace {

// Packets read at most while looking for the first (key) frame of each stream
// that needs one: a damaged file must not be read to its end.
constexpr int kMaxPacketsScanned = 2000;

// Demuxers that take almost anything, or a lone picture: text as ANSI or
// binary art, one image.  A file they open holds no media for this probe.
constexpr const char* kCatchAllFormats[] = {"tty",    "bin",        "xbin",      "idf",        "adf",
                                            "image2", "image2pipe", "alias_pix", "brender_pix"};
constexpr const char kPipeSuffix[] = "_pipe";  // png_pipe, jpeg_pipe, webp_pipe, ...
// Demuxers of pictures that may be animated: one frame is a lone image.
constexpr const char* kAnimationFormats[] = {"gif", "apng"};

// Demuxers whose header gives every track's codec parameters (sample
// entries, CodecPrivate, strf, the ASF stream properties): their stream
// information needs only the first packets, not libavformat's default
// 5 MB and 5 s, nor its frame-rate estimate over 20 frames.  Any other
// demuxer (MPEG-TS and PS, FLV, raw streams) finds its tracks in the
// packets and keeps the default search.
constexpr const char* kHeaderDemuxers[] = {"mov,mp4,m4a,3gp,3g2,mj2", "matroska,webm", "avi", "asf"};
constexpr int64_t kHeaderProbeBytes = 64 * 1024;
constexpr int64_t kHeaderAnalyzeMicroseconds = 100 * 1000;

// libavformat's own account first ("moov atom not found"), then its code.
std::string failure_text(int err) {
    std::string said = take_media_library_message();
    return said.empty() ? av_error_text(err) : said + ": " + av_error_text(err);
}

Bytes extradata_of(const AVCodecParameters* par) {
    if (!par->extradata || par->extradata_size <= 0) return {};
    return Bytes(par->extradata, par->extradata + par->extradata_size);
}

// avcC / hvcC to Annex B through FFmpeg's own filter; Annex B extradata as
// it stands.
void parameter_sets_in_annexb(const AVStream* st, const char* bsf_name, Bytes& out, std::string& problem) {
    Bytes extradata = extradata_of(st->codecpar);
    if (extradata.empty() || starts_with_start_code(extradata)) {
        out = extradata;
        return;
    }
    AnnexBConverter converter(st, bsf_name);
    problem = converter.problem();
    out = converter.record_parameter_sets();
}

bool holds_sps_and_pps(NalSyntax syntax, const Bytes& annexb) {
    ParameterSets sets;
    sets.syntax = syntax;
    add_parameter_sets(sets, annexb.data(), annexb.size());
    return holds_sps_and_pps(sets);
}

uint32_t fourcc_for_stream(const AVCodecParameters* par, const char* codec) {
    // The container's own tag when the library maps it to the same codec
    // family (XVID in AVI, hev1 in MP4); else the codec's usual FourCC.
    uint32_t fallback = default_fourcc_for_codec(codec);
    uint32_t t = par->codec_tag;
    uint32_t tag = (t & 0xFF) << 24 | (t >> 8 & 0xFF) << 16 | (t >> 16 & 0xFF) << 8 | t >> 24;
    if (fallback && tag && chk_fcc2mt(tag) == chk_fcc2mt(fallback)) return tag;
    return fallback;
}

Bytes wma_config(const AVCodecParameters* par) {
    uint32_t tag = par->codec_tag;
    if (tag == 0 || tag > 0xFFFF) tag = wma_format_tag(avcodec_get_name(par->codec_id));
    WaveFormat w{static_cast<uint16_t>(tag),
                 static_cast<uint16_t>(par->ch_layout.nb_channels),
                 static_cast<uint32_t>(par->sample_rate),
                 static_cast<uint32_t>(par->bit_rate / 8),
                 static_cast<uint16_t>(par->block_align),
                 static_cast<uint16_t>(par->bits_per_coded_sample)};
    return wave_format_ex(w, extradata_of(par));
}

// channelConfiguration of a channel layout (ISO/IEC 14496-3 Table 1.19), as
// FFmpeg's AAC tables lay them out; 0 when none has it.
unsigned channel_configuration_of(const AVChannelLayout& layout) {
    static const struct {
        uint64_t mask;
        unsigned code;
    } kLayouts[] = {
        {AV_CH_LAYOUT_MONO, 1},
        {AV_CH_LAYOUT_STEREO, 2},
        {AV_CH_LAYOUT_SURROUND, 3},
        {AV_CH_LAYOUT_4POINT0, 4},
        {AV_CH_LAYOUT_5POINT0_BACK, 5},
        {AV_CH_LAYOUT_5POINT1_BACK, 6},
        {AV_CH_LAYOUT_7POINT1_WIDE_BACK, 7},
        {AV_CH_LAYOUT_6POINT1_BACK, 11},
        {AV_CH_LAYOUT_7POINT1, 12},
    };
    if (layout.order == AV_CHANNEL_ORDER_NATIVE)
        for (const auto& l : kLayouts)
            if (layout.u.mask == l.mask) return l.code;
    // A layout known by its count only: the usual code of that count.
    static const unsigned kByCount[] = {0, 1, 2, 3, 4, 5, 6, 11, 7};
    int n = layout.nb_channels;
    return n > 0 && n < 9 ? kByCount[n] : 0;
}

// ADTS carries no AudioSpecificConfig and a stream may lack its first
// frame's header: build one from the codec parameters, as an extractor does.
// FFmpeg's AAC profile is audioObjectType - 1.
Bytes aac_config_from_parameters(const AVCodecParameters* par) {
    unsigned object_type = par->profile >= 0 ? static_cast<unsigned>(par->profile) + 1 : 2;
    return audio_specific_config(object_type, static_cast<uint32_t>(par->sample_rate),
                                 channel_configuration_of(par->ch_layout));
}

// "4:2:0" from the chroma subsampling of a planar YUV format.
std::string chroma_format_of(const AVPixFmtDescriptor* d) {
    if (d->flags & AV_PIX_FMT_FLAG_RGB) return "4:4:4";
    if (d->nb_components < 3) return "4:0:0";
    if (d->log2_chroma_w == 1 && d->log2_chroma_h == 1) return "4:2:0";
    if (d->log2_chroma_w == 1 && d->log2_chroma_h == 0) return "4:2:2";
    if (d->log2_chroma_w == 0 && d->log2_chroma_h == 0) return "4:4:4";
    if (d->log2_chroma_w == 2 && d->log2_chroma_h == 0) return "4:1:1";
    return "";
}

// Bit depth, chroma format, colour description and the display matrix: a
// phone's rotation, a 10-bit 4:2:2 picture or PQ decide what the device does
// with a stream whose header it accepts.
void picture_facts(const AVStream* st, ContainerFacts& c) {
    const AVCodecParameters* par = st->codecpar;
    if (const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(par->format))) {
        c.bit_depth = d->comp[0].depth;
        c.chroma_format = chroma_format_of(d);
    }
    auto named = [](const char* name) { return name ? std::string(name) : std::string(); };
    if (par->color_trc != AVCOL_TRC_UNSPECIFIED) c.transfer = named(av_color_transfer_name(par->color_trc));
    if (par->color_primaries != AVCOL_PRI_UNSPECIFIED)
        c.primaries = named(av_color_primaries_name(par->color_primaries));
    if (par->color_space != AVCOL_SPC_UNSPECIFIED) c.matrix = named(av_color_space_name(par->color_space));
    size_t size = 0;
    if (const auto* dv = reinterpret_cast<const AVDOVIDecoderConfigurationRecord*>(
            av_stream_get_side_data(st, AV_PKT_DATA_DOVI_CONF, &size));
        dv && size >= sizeof *dv) {
        c.dolby_vision = {true, dv->dv_profile, dv->dv_level, dv->dv_bl_signal_compatibility_id,
                          dv->rpu_present_flag != 0, dv->el_present_flag != 0, dv->bl_present_flag != 0};
    }
    if (const auto* m = reinterpret_cast<const AVMasteringDisplayMetadata*>(
            av_stream_get_side_data(st, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, &size));
        m && size >= sizeof *m && (m->has_primaries || m->has_luminance)) {
        Hdr10Facts& h = c.hdr10;
        h.mastering = true;
        for (int i = 0; i < 3; ++i) {
            h.primaries[2 * i] = av_q2d(m->display_primaries[i][0]);
            h.primaries[2 * i + 1] = av_q2d(m->display_primaries[i][1]);
        }
        h.white_point[0] = av_q2d(m->white_point[0]);
        h.white_point[1] = av_q2d(m->white_point[1]);
        h.min_luminance = av_q2d(m->min_luminance);
        h.max_luminance = av_q2d(m->max_luminance);
    }
    if (const auto* l = reinterpret_cast<const AVContentLightMetadata*>(
            av_stream_get_side_data(st, AV_PKT_DATA_CONTENT_LIGHT_LEVEL, &size));
        l && size >= sizeof *l) {
        c.hdr10.light_level = true;
        c.hdr10.max_cll = l->MaxCLL;
        c.hdr10.max_fall = l->MaxFALL;
    }
    const uint8_t* matrix = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (matrix && size >= 9 * sizeof(int32_t)) {
        // av_display_rotation_get turns counter-clockwise; phones say clockwise.
        double ccw = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
        if (!std::isnan(ccw)) c.rotation = (static_cast<int>(-std::lround(ccw)) % 360 + 360) % 360;
    }
}

}  // namespace

ContainerFacts stream_facts(const AVStream* st) {
    const AVCodecParameters* par = st->codecpar;
    ContainerFacts c;
    c.present = true;
    c.attached_picture = (st->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
    const char* kind = av_get_media_type_string(par->codec_type);
    c.kind = kind ? kind : "unknown";
    c.width = par->width;
    c.height = par->height;
    c.profile = par->profile >= 0 ? par->profile : -1;
    const char* profile = avcodec_profile_name(par->codec_id, par->profile);
    c.profile_name = profile ? profile : "";
    c.level = par->level >= 0 ? par->level : -1;
    c.bit_rate = par->bit_rate > 0 ? par->bit_rate : 0;
    const char* pix_fmt =
        par->codec_type == AVMEDIA_TYPE_VIDEO ? av_get_pix_fmt_name(static_cast<AVPixelFormat>(par->format)) : nullptr;
    c.pix_fmt = pix_fmt ? pix_fmt : "";
    c.field_order_known = par->field_order != AV_FIELD_UNKNOWN;
    c.interlaced = c.field_order_known && par->field_order != AV_FIELD_PROGRESSIVE;
    c.sample_rate = par->sample_rate;
    c.channels = par->ch_layout.nb_channels;
    // The container's average rate (its sample timing), not a guess from
    // the timestamps of the first packets.
    if (par->codec_type == AVMEDIA_TYPE_VIDEO && st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0)
        c.frame_rate = av_q2d(st->avg_frame_rate);
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) picture_facts(st, c);
    return c;
}

namespace {

// SBR or PS that the decoder found in the frames while the configuration
// does not signal it (implicit signalling): libavformat shows the HE profile.
AacFacts implicit_sbr(const AVCodecParameters* par) {
    AacFacts a;
    if (par->profile != FF_PROFILE_AAC_HE && par->profile != FF_PROFILE_AAC_HE_V2) return a;
    a.sbr = true;
    a.ps = par->profile == FF_PROFILE_AAC_HE_V2;
    a.implicit = true;
    a.output_rate = static_cast<unsigned>(par->sample_rate);
    return a;
}

// What the default search finds of a track and a budgeted one may miss:
// the size and pixel format of a picture, the rate and channels of sound.
bool parameters_complete(const AVFormatContext* fmt) {
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVCodecParameters* par = fmt->streams[i]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && (par->width <= 0 || par->height <= 0 || par->format < 0))
            return false;
        if (par->codec_type == AVMEDIA_TYPE_AUDIO && (par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0))
            return false;
    }
    return true;
}

// The configuration bytes come from the container's header or the first
// packets, never from decoded pictures (one 8K frame is 50 MB, and a frame-
// threaded decoder holds one per thread).  The decoders that
// avformat_find_stream_info opens skip every picture; those that ignore
// skip_frame (VP9) decode only while a stream lacks its size or pixel
// format, so a stream whose container gives its size is handed a stand-in
// pixel format, taken back afterwards.  A stream whose size the container
// lacks (MPEG-TS, Annex B) has it from the codec's parser (size_from_parser).
int find_stream_parameters(AVFormatContext* fmt, bool budgeted, bool& complete) {
    std::vector<AVDictionary*> options(fmt->nb_streams, nullptr);
    std::vector<bool> stand_in(fmt->nb_streams, false);
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        AVCodecParameters* par = fmt->streams[i]->codecpar;
        if (par->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        av_dict_set(&options[i], "skip_frame", "all", 0);
        stand_in[i] = par->width > 0 && par->height > 0 && par->format == AV_PIX_FMT_NONE;
        if (stand_in[i]) par->format = AV_PIX_FMT_YUV420P;
    }
    if (budgeted) {
        fmt->probesize = kHeaderProbeBytes;
        fmt->max_analyze_duration = kHeaderAnalyzeMicroseconds;
        fmt->fps_probe_size = 0;
    }
    int err = avformat_find_stream_info(fmt, options.data());
    complete = err >= 0 && parameters_complete(fmt);
    for (AVDictionary*& d : options) av_dict_free(&d);
    for (unsigned i = 0; i < stand_in.size(); ++i)
        if (stand_in[i]) fmt->streams[i]->codecpar->format = AV_PIX_FMT_NONE;
    return err;
}

template <size_t N>
bool named_in(const char* name, const char* const (&list)[N]) {
    for (const char* c : list)
        if (std::strcmp(name, c) == 0) return true;
    return false;
}

bool at_most_one_packet(AVFormatContext* fmt) {
    AVPacket* pkt = av_packet_alloc();
    int packets = 0;
    while (pkt && packets < 2 && av_read_frame(fmt, pkt) >= 0) {
        ++packets;
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    return packets < 2;
}

// An index that names samples, or a packet to read: an initialization
// segment alone (a CMAF or DASH init, a WebM header) has neither.  Asked
// only when no packet was read for the configurations.
bool holds_samples(AVFormatContext* fmt) {
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        if (avformat_index_get_entries_count(fmt->streams[i]) > 0) return true;
    AVPacket* pkt = av_packet_alloc();
    bool one = pkt && av_read_frame(fmt, pkt) >= 0;
    av_packet_free(&pkt);
    return one;
}

// Called once the configurations are taken: it may read on to count frames.
bool is_catch_all(AVFormatContext* fmt) {
    const char* name = fmt->iformat->name;
    return is_catch_all_demuxer(name) || (named_in(name, kAnimationFormats) && at_most_one_packet(fmt));
}

// avformat_open_input and the stream information, with libavformat's own
// words for a failure.  `stored` gets each stream's picture size as the
// header states it, before a codec reads the stream and sets its own.
bool open_media(const MediaInput& in, AVFormatContext*& fmt, std::vector<std::pair<int, int>>& stored,
                std::string& problem) {
    take_media_library_message();
    int err = open_input(in, fmt);
    if (err < 0) {
        problem = "not a media file libavformat can open (" + failure_text(err) + ")";
        return false;
    }
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        stored.emplace_back(fmt->streams[i]->codecpar->width, fmt->streams[i]->codecpar->height);
    bool budgeted = named_in(fmt->iformat->name, kHeaderDemuxers);
    bool complete = false;
    err = find_stream_parameters(fmt, budgeted, complete);
    if (budgeted && !complete) {  // the default search, on a fresh open
        close_input(fmt);
        MediaInput again = in;
        again.pb = nullptr;  // the first open took it over
        err = open_input(again, fmt);
        if (err < 0) {
            problem = "not a media file libavformat can open (" + failure_text(err) + ")";
            return false;
        }
        err = find_stream_parameters(fmt, false, complete);
    }
    if (err < 0) {
        problem = "cannot read stream information (" + failure_text(err) + ")";
        close_input(fmt);
        return false;
    }
    return true;
}

// The track for one stream: its configuration bytes where the container
// holds them, else the source to take them from in the packets.
TrackConfig track_for_stream(const AVStream* st, unsigned index, std::map<int, ConfigSource>& need_packet) {
    const AVCodecParameters* par = st->codecpar;
    TrackConfig t;
    t.index = static_cast<int>(index);
    t.codec = par->codec_id == AV_CODEC_ID_NONE ? "unknown codec" : avcodec_get_name(par->codec_id);
    t.container = stream_facts(st);
    const StreamCodec* w = par->codec_id == AV_CODEC_ID_NONE ? nullptr : stream_codec(t.codec);
    bool media = par->codec_type == AVMEDIA_TYPE_VIDEO || par->codec_type == AVMEDIA_TYPE_AUDIO;
    if (w) t.fourcc = fourcc_for_stream(par, t.codec.c_str());
    if (!media || t.container.attached_picture || !w || t.fourcc == 0) {
        t.checked = false;
        return t;
    }
    switch (w->source) {
    case ConfigSource::AnnexB:
        parameter_sets_in_annexb(st, w->bsf, t.bytes, t.problem);
        if (t.problem.empty() && !holds_sps_and_pps(w->nal_syntax, t.bytes))
            need_packet[t.index] = ConfigSource::InBandParameterSets;
        break;
    case ConfigSource::Extradata:
        t.bytes = extradata_of(par);
        if (t.bytes.empty()) need_packet[t.index] = ConfigSource::FirstPacket;
        break;
    case ConfigSource::FirstPacket:
    case ConfigSource::FirstKeyFrame:
    case ConfigSource::LatmMuxConfig:
    case ConfigSource::InBandParameterSets: need_packet[t.index] = w->source; break;
    case ConfigSource::WaveFormatEx: t.bytes = wma_config(par); break;
    case ConfigSource::RcvHeader:
        t.bytes = rcv_sequence_header(extradata_of(par), static_cast<uint32_t>(par->width),
                                      static_cast<uint32_t>(par->height));
        if (t.bytes.empty()) t.problem = "no STRUCT_C in the container";
        break;
    case ConfigSource::RealAudio:
        t.bytes = realaudio_config(static_cast<uint16_t>(par->ch_layout.nb_channels),
                                   static_cast<uint32_t>(par->sample_rate), extradata_of(par));
        break;
    case ConfigSource::AudioSpecificConfig:
    case ConfigSource::AdtsHeader:
        t.bytes = extradata_of(par);
        if (t.bytes.empty()) need_packet[t.index] = ConfigSource::AdtsHeader;
        break;
    }
    if (codec_row_of_codec(t.codec)->audio_facts) t.aac = implicit_sbr(par);  // AAC, LATM
    return t;
}

// The configuration one packet gives a track that waits for it; false when
// the packet is not the one to take (not a key frame).
bool take_from_packet(const AVPacket* pkt, ConfigSource source, const AVCodecParameters* par, TrackConfig& t) {
    if (pkt->size <= 0) return false;
    Bytes data(pkt->data, pkt->data + pkt->size);
    switch (source) {
    case ConfigSource::FirstKeyFrame:
        if (!(pkt->flags & AV_PKT_FLAG_KEY)) return false;
        t.bytes = std::move(data);
        return true;
    case ConfigSource::AdtsHeader:
        t.bytes = adts_audio_specific_config(data);
        if (t.bytes.empty()) t.bytes = aac_config_from_parameters(par);
        if (t.bytes.empty()) t.problem = "no AudioSpecificConfig (neither in the container nor an ADTS header)";
        return true;
    case ConfigSource::LatmMuxConfig:
        if (!latm_carries_stream_mux_config(data)) return false;
        t.problem = latm_audio_specific_config(data, t.bytes);
        return true;
    default: t.bytes = std::move(data); return true;
    }
}

// The codec's parser on a stream's packets, for the picture size that
// libavformat leaves unknown when the container has none and no picture is
// decoded: the parsers read it from the sequence parameter set.
class SizeParser {
public:
    explicit SizeParser(AVCodecID codec) : parser_(av_parser_init(codec)), context_(avcodec_alloc_context3(nullptr)) {
        if (parser_) parser_->flags |= PARSER_FLAG_COMPLETE_FRAMES;  // a demuxed packet is one whole frame
    }
    ~SizeParser() {
        if (parser_) av_parser_close(parser_);
        avcodec_free_context(&context_);
    }
    SizeParser(const SizeParser&) = delete;
    SizeParser& operator=(const SizeParser&) = delete;

    // True once the size is known.
    bool feed(const AVPacket* pkt, ContainerFacts& c) {
        if (!parser_ || !context_) return true;  // no parser for the codec: nothing to wait for
        uint8_t* out = nullptr;
        int out_size = 0;
        av_parser_parse2(parser_, context_, &out, &out_size, pkt->data, pkt->size, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        if (parser_->width <= 0 || parser_->height <= 0) return false;
        c.width = parser_->width;
        c.height = parser_->height;
        return true;
    }

private:
    AVCodecParserContext* parser_;
    AVCodecContext* context_;
};

// Reads packets until every waiting track has its configuration and every
// video track its size, or the scan limit is reached.
int take_configs_from_packets(AVFormatContext* fmt, std::map<int, ConfigSource>& need_packet,
                              std::vector<TrackConfig>& tracks) {
    int read = 0;
    std::map<int, std::unique_ptr<SizeParser>> need_size;
    for (const TrackConfig& t : tracks)
        if (t.checked && t.container.kind == "video" && (t.container.width <= 0 || t.container.height <= 0))
            need_size[t.index] = std::make_unique<SizeParser>(fmt->streams[t.index]->codecpar->codec_id);
    auto track_of = [&tracks](int index) -> TrackConfig* {
        for (TrackConfig& t : tracks)
            if (t.index == index) return &t;
        return nullptr;
    };
    std::map<int, std::unique_ptr<InBandParameterSets>> need_sets;
    for (const auto& [index, source] : need_packet) {
        track_of(index)->from_packets = true;
        if (source != ConfigSource::InBandParameterSets) continue;
        const AVStream* st = fmt->streams[index];
        const StreamCodec* c = stream_codec(track_of(index)->codec);
        need_sets[index] = std::make_unique<InBandParameterSets>(st, c->bsf, c->nal_syntax);
    }
    AVPacket* pkt = av_packet_alloc();
    for (int n = 0; pkt && (!need_packet.empty() || !need_size.empty()) && n < kMaxPacketsScanned; ++n) {
        if (av_read_frame(fmt, pkt) < 0) break;
        ++read;
        TrackConfig* t = track_of(pkt->stream_index);
        auto it = need_packet.find(pkt->stream_index);
        auto sets = need_sets.find(pkt->stream_index);
        if (t && sets != need_sets.end()) {
            sets->second->feed(pkt);
            if (sets->second->complete()) {
                t->bytes = sets->second->bytes();
                need_sets.erase(sets);
                need_packet.erase(it);
            }
        } else if (t && it != need_packet.end() &&
                   take_from_packet(pkt, it->second, fmt->streams[pkt->stream_index]->codecpar, *t)) {
            need_packet.erase(it);
        }
        auto size = need_size.find(pkt->stream_index);
        if (t && size != need_size.end() && size->second->feed(pkt, t->container)) need_size.erase(size);
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    for (TrackConfig& t : tracks) {
        auto sets = need_sets.find(t.index);
        if (sets != need_sets.end())  // what the record and the scanned packets hold, for the check to judge
            t.bytes = sets->second->bytes();
        else if (need_packet.count(t.index))
            t.problem = "no frame to take the configuration from";
    }
    return read;
}

uint32_t byte_swapped(uint32_t t) {
    return (t & 0xFF) << 24 | (t >> 8 & 0xFF) << 16 | (t >> 16 & 0xFF) << 8 | t >> 24;
}

bool is_mp4_family(const AVFormatContext* fmt) { return std::strcmp(fmt->iformat->name, "mov,mp4,m4a,3gp,3g2,mj2") == 0; }

// The sample entries as stored, which libavformat replaces by the original
// format of a protected one (encv -> avc1).
std::vector<StoredSampleEntry> stored_sample_entries(int fd, const AVFormatContext* fmt) {
    int64_t size = fmt->pb ? avio_size(fmt->pb) : -1;  // the reader's size: a worker has no stat call
    if (!is_mp4_family(fmt) || size <= 0) return {};
    ReadAt read = [fd](uint64_t offset, size_t n_bytes, uint8_t* out) {
        size_t got = 0;
        while (got < n_bytes) {
            ssize_t n = pread(fd, out + got, n_bytes - got, static_cast<off_t>(offset + got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            got += static_cast<size_t>(n);
        }
        return true;
    };
    return read_sample_entries(read, static_cast<uint64_t>(size));
}

// A FourCC of printable characters, as text; "" for none.
std::string tag_text(uint32_t tag) {
    if (tag == 0) return "";
    std::string t;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = static_cast<char>(tag >> shift & 0xFF);
        if (c < 0x20 || c > 0x7E) return "";
        t += c;
    }
    return t;
}

std::string scheme_text(uint32_t scheme) {
    std::string t = tag_text(scheme);
    return t.empty() ? "unknown scheme" : t;
}

// The sample entry types of AVC-Intra (SMPTE RP 2027): 'ai1' or 'ai5' and a
// format letter or digit, and Avid's 'AVin'.
bool is_avc_intra_tag(uint32_t type) {
    uint32_t head = type >> 8;
    return head == 0x616931 || head == 0x616935 || type == 0x4156696E;  // "ai1", "ai5", "AVin"
}

void stored_facts(const AVStream* st, const std::vector<StoredSampleEntry>& entries, std::pair<int, int> size,
                  ContainerFacts& c) {
    c.stored_width = size.first > 0 ? size.first : 0;
    c.stored_height = size.second > 0 ? size.second : 0;
    c.container_tag = tag_text(byte_swapped(st->codecpar->codec_tag));
    for (const StoredSampleEntry& e : entries) {
        if (e.track_id != static_cast<uint32_t>(st->id) || e.type == 0) continue;
        c.container_tag = tag_text(e.type);
        // encv / enca with a scheme (ISO/IEC 23001-7), or a scheme alone
        if (e.scheme || e.type == 0x656E6376 || e.type == 0x656E6361) c.encryption = scheme_text(e.scheme);
        c.stand_in_configuration = is_avc_intra_tag(e.type) && !e.avc_configuration;
        break;
    }
}

// The bytes the index names past the end of the file: a copy cut short,
// whose last samples a player never gets.
std::string ends_before_its_media(AVFormatContext* fmt) {
    int64_t file_size = fmt->pb ? avio_size(fmt->pb) : -1;
    if (file_size <= 0) return "";
    int64_t last = 0;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        AVStream* s = fmt->streams[i];
        int n = avformat_index_get_entries_count(s);
        for (int k = 0; k < n; ++k)
            if (const AVIndexEntry* e = avformat_index_get_entry(s, k)) last = std::max(last, e->pos + e->size);
    }
    if (last <= file_size) return "";
    long long size = static_cast<long long>(file_size), named = static_cast<long long>(last);
    return "the file ends at byte " + std::to_string(size) + " but its index names media up to byte " +
           std::to_string(named) + " (" + std::to_string((named - size) * 100 / named) +
           "% of it missing): the copy is cut short";
}

}  // namespace

bool is_catch_all_demuxer(const char* name) {
    if (named_in(name, kCatchAllFormats)) return true;
    size_t n = std::strlen(name), k = std::strlen(kPipeSuffix);
    return n > k && std::strcmp(name + n - k, kPipeSuffix) == 0;
}

bool read_media_tracks(const MediaInput& in, std::vector<TrackConfig>& tracks, std::string& problem,
                       std::vector<std::string>* warnings) {
    AVFormatContext* fmt = nullptr;
    std::vector<std::pair<int, int>> stored;
    if (!open_media(in, fmt, stored, problem)) return false;
    std::map<int, ConfigSource> need_packet;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) tracks.push_back(track_for_stream(fmt->streams[i], i, need_packet));
    std::vector<StoredSampleEntry> entries = stored_sample_entries(in.fd, fmt);
    for (TrackConfig& t : tracks) {
        t.container.format = fmt->iformat->name;
        t.container.format_name = fmt->iformat->long_name ? fmt->iformat->long_name : "";
        const AVStream* st = fmt->streams[t.index];
        // A stream found only in the packets (MPEG-TS) had no size in the header.
        size_t i = static_cast<size_t>(t.index);
        stored_facts(st, entries, i < stored.size() ? stored[i] : std::pair<int, int>(0, 0), t.container);
        if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0)
            t.container.duration = static_cast<double>(fmt->duration) / AV_TIME_BASE;
    }
    if (warnings) {
        std::string cut = ends_before_its_media(fmt);
        if (!cut.empty()) warnings->push_back(cut);
    }
    int packets = take_configs_from_packets(fmt, need_packet, tracks);
    if (warnings && packets == 0 && !holds_samples(fmt)) warnings->push_back(kNoSamples);
    bool any_checked = false;
    std::vector<ContainerFacts> streams;
    for (TrackConfig& t : tracks) {
        any_checked = any_checked || t.checked;
        streams.push_back(t.container);
        if (t.codec == "vc1") t.bytes = from_vc1_sequence_header(t.bytes);
    }
    // libavformat opens more than media (a .txt file as ANSI art, a lone
    // picture, binary data that raw H.263's probe takes): a file of no stream
    // the library checks that only such a guess opened is not media, nor is
    // one a weak guess opened whose codec read nothing of it.
    bool catch_all = (!any_checked && is_catch_all(fmt)) || guess_without_media(fmt->probe_score, streams);
    close_input(fmt);

    if (tracks.empty()) {
        problem = "no streams";
        return false;
    }
    if (catch_all) {
        problem = "not media";
        return false;
    }
    return true;
}

}  // namespace probe
