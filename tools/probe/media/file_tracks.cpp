// SPDX-License-Identifier: Apache-2.0
#include "media/file_tracks.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "media/demuxer_allowlist.h"
#include "media/descriptor_input.h"
#include "media/media_file.h"
#include "media/names.h"
#include "media/weak_guess.h"
#include "probe_file.h"

namespace probe {
namespace {

// The most of a file libavformat's own probe reads before it settles on a
// format: a container is known by its opening bytes.
constexpr size_t kContentProbeBytes = 1 << 20;

bool read_raw(int fd, std::vector<uint8_t>& bytes, std::string& problem) {
    uint8_t chunk[65536];
    for (;;) {
        ssize_t n = pread(fd, chunk, sizeof chunk, static_cast<off_t>(bytes.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem = std::string("cannot read: ") + std::strerror(errno);
            return false;
        }
        if (n == 0) return true;
        bytes.insert(bytes.end(), chunk, chunk + n);
        if (bytes.size() > kMaxConfigBytes) return true;  // too large: the rest needs no reading
    }
}

// Opening bytes of containers: a file that starts so is media whatever
// libavformat's probe scores it (an MP3 behind an ID3 tag scores low).
struct Signature {
    size_t offset;
    const char* bytes;
    size_t size;
};
constexpr Signature kContainerSignatures[] = {
    {0, "ID3", 3},
    {0, "RIFF", 4},
    {4, "ftyp", 4},
    {0, "\x1A\x45\xDF\xA3", 4},
    {0, "OggS", 4},
    {0, "fLaC", 4},
    {0, "FLV", 3},
    {0, ".RMF", 4},
    {0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11", 8},
};

bool starts_with_container_signature(const std::vector<uint8_t>& head, size_t n) {
    for (const Signature& s : kContainerSignatures)
        if (n >= s.offset + s.size && std::memcmp(head.data() + s.offset, s.bytes, s.size) == 0) return true;
    return false;
}

// The codec of the first stream as the recognised demuxer reads it, when
// that codec read something of it (a picture header it accepts, a sampling
// rate); else none.
AVCodecID first_stream_codec(int fd, const std::string& path, const AVInputFormat* format) {
    AVFormatContext* fmt = nullptr;
    if (open_input({fd, path, format}, fmt) < 0) return AV_CODEC_ID_NONE;
    AVCodecID id = AV_CODEC_ID_NONE;
    if (fmt->nb_streams) {
        std::vector<AVDictionary*> options(fmt->nb_streams, nullptr);
        for (AVDictionary*& d : options) av_dict_set(&d, "skip_frame", "all", 0);  // the headers are enough
        if (avformat_find_stream_info(fmt, options.data()) >= 0 && read_by_its_codec(stream_facts(fmt->streams[0])))
            id = fmt->streams[0]->codecpar->codec_id;
        for (AVDictionary*& d : options) av_dict_free(&d);
    }
    close_input(fmt);
    return id;
}

}  // namespace

bool recognised_as_media(int fd, const std::string& path, uint32_t fourcc) {
    std::vector<uint8_t> head(kContentProbeBytes + AVPROBE_PADDING_SIZE, 0);
    ssize_t got;
    while ((got = pread(fd, head.data(), kContentProbeBytes, 0)) < 0 && errno == EINTR) {}
    if (got < 0) return false;
    size_t n = static_cast<size_t>(got);
    if (starts_with_container_signature(head, n)) return true;
    // No file name: the content decides, not the extension.
    AVProbeData pd{"", head.data(), static_cast<int>(n), nullptr};
    int score = 0;
    const AVInputFormat* format = av_probe_input_format3(&pd, 1, &score);
    if (!format || is_catch_all_demuxer(format->name) || score < AVPROBE_SCORE_RETRY) return false;
    if (score > AVPROBE_SCORE_EXTENSION) return true;
    // A weaker guess: a configuration of the FourCC's codec may well read as
    // that codec's elementary stream (an H.263 picture header, an RCV
    // header), and a guess its codec read nothing of is no media (a
    // WAVEFORMATEX whose fields look like an H.263 picture start code);
    // anything else (an MP3 named .mp4a) is media.
    AVCodecID guessed = first_stream_codec(fd, path, format);
    if (guessed == AV_CODEC_ID_NONE) return false;
    uint32_t read_as = default_fourcc_for_codec(avcodec_get_name(guessed));
    return read_as == 0 || chk_fcc2mt(read_as) != chk_fcc2mt(fourcc);
}

bool file_tracks(int fd, const std::string& path, uint32_t forced_fourcc, FileReport& report,
                 std::vector<TrackConfig>& tracks) {
    uint32_t raw = forced_fourcc;
    if (!raw) {
        raw = raw_fourcc_from_extension(path);
        if (raw && recognised_as_media(fd, path, raw)) raw = 0;
    }
    if (raw) {
        TrackConfig t;
        t.raw = true;
        t.fourcc = raw;
        t.codec = codec_for_fourcc(raw);
        if (!read_raw(fd, t.bytes, report.problem)) return false;
        tracks.push_back(std::move(t));
    } else {
        int err = 0;
        AVIOContext* pb = nullptr;  // the probe's reader, the demuxer's too
        const AVInputFormat* format = probe_demuxer(fd, path, err, &pb);
        std::string reason = format ? not_demuxed_reason(format->name) : "";
        if (!reason.empty()) {
            free_io(pb);
            report = whole_file_verdict(path, Verdict::NotChecked, reason);
            return false;
        }
        if (!read_media_tracks({fd, path, format, err, pb}, tracks, report.problem, &report.warnings)) return false;
    }
    return true;
}

}  // namespace probe
