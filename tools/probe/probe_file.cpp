#include "probe_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

extern "C" {
#include <libavformat/avformat.h>
}

#include "library_call.h"
#include "media_file.h"
#include "names.h"
#include "remedy.h"

namespace probe {
namespace {

// A track configuration is a few hundred bytes; a raw file this large is a
// mistake, not a configuration.
constexpr long kMaxRawBytes = 64L << 20;

// The most of a file libavformat's own probe reads before it settles on a
// format: a container is known by its opening bytes.
constexpr size_t kContentProbeBytes = 1 << 20;

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

bool read_raw(const std::string& path, std::vector<uint8_t>& bytes, std::string& problem) {
    std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        problem = std::string("cannot read: ") + std::strerror(errno);
        return false;
    }
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) {
        if (bytes.size() + n > static_cast<size_t>(kMaxRawBytes)) {
            problem = "too large for a track configuration";
            return false;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    if (std::ferror(f.get())) {
        problem = std::string("cannot read: ") + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

uint32_t raw_fourcc_from_extension(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return 0;
    uint32_t fourcc = fourcc_from_text(path.substr(dot + 1));
    if (fourcc == 0 || chk_fcc2mt(fourcc) == 0) return 0;
    return fourcc;
}

bool recognised_as_media(const std::string& path) {
    std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) return false;
    std::vector<uint8_t> head(kContentProbeBytes + AVPROBE_PADDING_SIZE, 0);
    size_t n = std::fread(head.data(), 1, kContentProbeBytes, f.get());
    // No file name: the content decides, not the extension.
    AVProbeData pd{"", head.data(), static_cast<int>(n), nullptr};
    int score = 0;
    return av_probe_input_format3(&pd, 1, &score) != nullptr && score > AVPROBE_SCORE_EXTENSION;
}

FileReport probe_file(const std::string& path, uint32_t forced_fourcc) {
    FileReport report;
    report.path = path;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        report.problem = std::string("cannot open: ") + std::strerror(errno);
        return report;
    }
    if (S_ISDIR(st.st_mode)) {
        report.problem = "is a directory (--recursive walks folders)";
        return report;
    }
    if (!S_ISREG(st.st_mode)) {
        report.problem = "not a regular file";
        return report;
    }
    {
        std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
        if (!f) {
            report.problem = std::string("cannot read: ") + std::strerror(errno);
            return report;
        }
    }
    if (st.st_size == 0) {
        report.problem = "empty file";
        return report;
    }

    std::vector<TrackConfig> tracks;
    uint32_t raw = forced_fourcc;
    if (!raw) {
        raw = raw_fourcc_from_extension(path);
        if (raw && recognised_as_media(path)) raw = 0;
    }
    if (raw) {
        TrackConfig t;
        t.raw = true;
        t.fourcc = raw;
        t.codec = codec_for_fourcc(raw);
        if (!read_raw(path, t.bytes, report.problem)) return report;
        tracks.push_back(std::move(t));
    } else if (!read_media_tracks(path, tracks, report.problem)) {
        return report;
    }
    report.readable = true;
    for (TrackConfig& t : tracks) {
        report.streams.push_back(check_track(std::move(t)));
        report.streams.back().remedy = remedy_command(path, report.streams.back());
    }
    return report;
}

int exit_status(const std::vector<FileReport>& files) {
    int status = 0;
    for (const FileReport& f : files) {
        if (!f.readable) return 2;
        for (const StreamReport& s : f.streams)
            if (s.verdict == Verdict::NotPlayable || s.verdict == Verdict::Error) status = 1;
    }
    return status;
}

}  // namespace probe
