#include "media_file.h"

#include <map>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include "config_builders.h"
#include "libav_messages.h"
#include "names.h"

namespace probe {
namespace {

// Packets read at most while looking for the first (key) frame of each stream
// that needs one: a damaged file must not be read to its end.
constexpr int kMaxPacketsScanned = 2000;

enum class Source {
    Extradata,          // the container's codec configuration as it stands
    AnnexB,             // H.264/HEVC parameter sets in Annex B form
    FirstPacket,        // MPEG-4 Part 2 without extradata, H.263
    FirstKeyFrame,      // VP8, VP9
    WaveFormatEx,       // WMA
    RcvHeader,          // WMV9 simple/main
    RealAudio,
    AudioSpecificConfig,
};

struct Wanted {
    Source source;
    const char* bsf;   // FFmpeg's converter for length-prefixed parameter sets
};

const std::map<AVCodecID, Wanted>& wanted_by_codec() {
    static const std::map<AVCodecID, Wanted> m = {
        {AV_CODEC_ID_H264, {Source::AnnexB, "h264_mp4toannexb"}},
        {AV_CODEC_ID_HEVC, {Source::AnnexB, "hevc_mp4toannexb"}},
        {AV_CODEC_ID_MPEG4, {Source::Extradata, nullptr}},
        {AV_CODEC_ID_H263, {Source::FirstPacket, nullptr}},
        {AV_CODEC_ID_VC1, {Source::Extradata, nullptr}},
        {AV_CODEC_ID_WMV3, {Source::RcvHeader, nullptr}},
        {AV_CODEC_ID_VP8, {Source::FirstKeyFrame, nullptr}},
        {AV_CODEC_ID_VP9, {Source::FirstKeyFrame, nullptr}},
        {AV_CODEC_ID_AAC, {Source::AudioSpecificConfig, nullptr}},
        {AV_CODEC_ID_WMAV1, {Source::WaveFormatEx, nullptr}},
        {AV_CODEC_ID_WMAV2, {Source::WaveFormatEx, nullptr}},
        {AV_CODEC_ID_WMAPRO, {Source::WaveFormatEx, nullptr}},
        {AV_CODEC_ID_COOK, {Source::RealAudio, nullptr}},
        {AV_CODEC_ID_ATRAC3, {Source::RealAudio, nullptr}},
        {AV_CODEC_ID_SIPR, {Source::RealAudio, nullptr}},
    };
    return m;
}

std::string av_error_text(int err) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, text, sizeof text);
    return text;
}

// libavformat's own account first ("moov atom not found"), then its code.
std::string failure_text(int err) {
    std::string said = take_media_library_message();
    return said.empty() ? av_error_text(err) : said + ": " + av_error_text(err);
}

Bytes extradata_of(const AVCodecParameters* par) {
    if (!par->extradata || par->extradata_size <= 0) return {};
    return Bytes(par->extradata, par->extradata + par->extradata_size);
}

// avcC / hvcC to Annex B through FFmpeg's own filter: at initialisation it
// rewrites the parameter sets of the output parameters' extradata.
bool parameter_sets_in_annexb(const AVStream* st, const char* bsf_name, Bytes& out, std::string& problem) {
    Bytes extradata = extradata_of(st->codecpar);
    if (extradata.empty()) return false;  // none stored: the first packet carries them
    if (starts_with_start_code(extradata)) {
        out = extradata;
        return true;
    }
    const AVBitStreamFilter* filter = av_bsf_get_by_name(bsf_name);
    AVBSFContext* bsf = nullptr;
    if (!filter || av_bsf_alloc(filter, &bsf) < 0) {
        problem = std::string("bitstream filter ") + bsf_name + " unavailable";
        return true;
    }
    int err = avcodec_parameters_copy(bsf->par_in, st->codecpar);
    bsf->time_base_in = st->time_base;
    if (err >= 0) err = av_bsf_init(bsf);
    if (err < 0) problem = std::string(bsf_name) + ": " + av_error_text(err);
    else out = extradata_of(bsf->par_out);
    av_bsf_free(&bsf);
    return true;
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
    if (tag == 0 || tag > 0xFFFF) {
        static const uint16_t kTags[] = {0x160, 0x161, 0x162};  // WMA v1, v2, Pro
        tag = kTags[par->codec_id == AV_CODEC_ID_WMAV1 ? 0 : par->codec_id == AV_CODEC_ID_WMAV2 ? 1 : 2];
    }
    WaveFormat w{static_cast<uint16_t>(tag), static_cast<uint16_t>(par->ch_layout.nb_channels),
                 static_cast<uint32_t>(par->sample_rate), static_cast<uint32_t>(par->bit_rate / 8),
                 static_cast<uint16_t>(par->block_align), static_cast<uint16_t>(par->bits_per_coded_sample)};
    return wave_format_ex(w, extradata_of(par));
}

Bytes aac_config(const AVCodecParameters* par) {
    Bytes asc = extradata_of(par);
    if (!asc.empty()) return asc;
    // ADTS carries no AudioSpecificConfig: build it from the header's fields,
    // as an extractor does.  FFmpeg's AAC profile is audioObjectType - 1.
    unsigned object_type = par->profile >= 0 ? static_cast<unsigned>(par->profile) + 1 : 2;
    return audio_specific_config(object_type, static_cast<uint32_t>(par->sample_rate),
                                 static_cast<unsigned>(par->ch_layout.nb_channels));
}

std::string no_fourcc_problem(const std::string& codec) {
    return "codec " + codec + " has no FourCC in the library's table";
}

bool unknown_codec(const TrackConfig& t) { return t.problem == no_fourcc_problem(t.codec); }

// The configuration bytes come from the container's header or the first
// packets, never from decoded pictures (one 8K frame is 50 MB): the decoders
// that avformat_find_stream_info opens skip every picture, and the parsers
// still give codec, profile and level.  The cost: where the container does
// not carry the picture size (MPEG-TS, Annex B) libavformat leaves it 0,
// and only the library's answer has it.
int find_stream_parameters(AVFormatContext* fmt) {
    std::vector<AVDictionary*> options(fmt->nb_streams, nullptr);
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        if (fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            av_dict_set(&options[i], "skip_frame", "all", 0);
    int err = avformat_find_stream_info(fmt, options.data());
    for (AVDictionary*& d : options) av_dict_free(&d);
    return err;
}

}  // namespace

bool read_media_tracks(const std::string& path, std::vector<TrackConfig>& tracks, std::string& problem) {
    AVFormatContext* fmt = nullptr;
    take_media_library_message();
    int err = avformat_open_input(&fmt, path.c_str(), nullptr, nullptr);
    if (err < 0) {
        problem = "not a media file libavformat can open (" + failure_text(err) + ")";
        return false;
    }
    err = find_stream_parameters(fmt);
    if (err < 0) {
        problem = "cannot read stream information (" + failure_text(err) + ")";
        avformat_close_input(&fmt);
        return false;
    }

    std::map<int, Source> need_packet;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream* st = fmt->streams[i];
        const AVCodecParameters* par = st->codecpar;
        if (par->codec_type != AVMEDIA_TYPE_VIDEO && par->codec_type != AVMEDIA_TYPE_AUDIO) continue;
        TrackConfig t;
        t.index = static_cast<int>(i);
        t.codec = avcodec_get_name(par->codec_id);
        t.fourcc = fourcc_for_stream(par, t.codec.c_str());
        auto w = wanted_by_codec().find(par->codec_id);
        if (w == wanted_by_codec().end() || t.fourcc == 0) {
            t.problem = no_fourcc_problem(t.codec);
            tracks.push_back(t);
            continue;
        }
        switch (w->second.source) {
        case Source::AnnexB:
            if (!parameter_sets_in_annexb(st, w->second.bsf, t.bytes, t.problem))
                need_packet[t.index] = Source::FirstPacket;
            break;
        case Source::Extradata:
            t.bytes = extradata_of(par);
            if (t.bytes.empty()) need_packet[t.index] = Source::FirstPacket;
            break;
        case Source::FirstPacket:
        case Source::FirstKeyFrame: need_packet[t.index] = w->second.source; break;
        case Source::WaveFormatEx: t.bytes = wma_config(par); break;
        case Source::RcvHeader:
            t.bytes = rcv_sequence_header(extradata_of(par), static_cast<uint32_t>(par->width),
                                          static_cast<uint32_t>(par->height));
            if (t.bytes.empty()) t.problem = "no STRUCT_C in the container";
            break;
        case Source::RealAudio:
            t.bytes = realaudio_config(static_cast<uint16_t>(par->ch_layout.nb_channels),
                                       static_cast<uint32_t>(par->sample_rate), extradata_of(par));
            break;
        case Source::AudioSpecificConfig:
            t.bytes = aac_config(par);
            if (t.bytes.empty()) t.problem = "no AudioSpecificConfig";
            break;
        }
        tracks.push_back(t);
    }

    if (!need_packet.empty()) {
        AVPacket* pkt = av_packet_alloc();
        for (int n = 0; pkt && !need_packet.empty() && n < kMaxPacketsScanned; ++n) {
            if (av_read_frame(fmt, pkt) < 0) break;
            auto it = need_packet.find(pkt->stream_index);
            bool usable = it != need_packet.end() && pkt->size > 0 &&
                          (it->second != Source::FirstKeyFrame || (pkt->flags & AV_PKT_FLAG_KEY));
            if (usable) {
                for (TrackConfig& t : tracks)
                    if (t.index == pkt->stream_index) t.bytes.assign(pkt->data, pkt->data + pkt->size);
                need_packet.erase(it);
            }
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
        for (TrackConfig& t : tracks)
            if (need_packet.count(t.index)) t.problem = "no frame to take the configuration from";
    }
    avformat_close_input(&fmt);
    if (tracks.empty()) {
        problem = "no audio or video stream";
        return false;
    }
    // libavformat opens more than media (a .txt file as ANSI art): a file with
    // no stream of a codec the library checks is not a file for this probe.
    std::string found;
    for (const TrackConfig& t : tracks) {
        if (!unknown_codec(t)) return true;
        found += (found.empty() ? "" : ", ") + t.codec;
    }
    problem = "no stream of a codec the library checks (found " + found + ")";
    return false;
}

}  // namespace probe
