// SPDX-License-Identifier: Apache-2.0
#include "media/descriptor_input.h"

#include <unistd.h>

#include <cerrno>

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

#include "media/demuxer_allowlist.h"

namespace probe {
namespace {

// The buffer libavformat's file protocol reads through.
constexpr int kBufferSize = 32768;

using Clock = std::chrono::steady_clock;
thread_local bool has_deadline = false;
thread_local Clock::time_point deadline_at;

struct Source {
    int fd;
    int64_t pos;
    int64_t size;  // taken once a file; the probe reads what was there when it opened it
};

int read_source(void* opaque, uint8_t* buf, int size) {
    Source* s = static_cast<Source*>(opaque);
    if (read_deadline_passed()) return AVERROR_EXIT;
    for (;;) {
        ssize_t n = pread(s->fd, buf, static_cast<size_t>(size), s->pos);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return AVERROR(errno);
        if (n == 0) return AVERROR_EOF;
        s->pos += n;
        return static_cast<int>(n);
    }
}

int64_t seek_source(void* opaque, int64_t offset, int whence) {
    Source* s = static_cast<Source*>(opaque);
    if (whence & AVSEEK_SIZE) return s->size;
    whence &= ~AVSEEK_FORCE;
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s->pos : whence == SEEK_END ? s->size : -1;
    if (base < 0 || offset < -base) return AVERROR(EINVAL);
    s->pos = base + offset;
    return s->pos;
}

int interrupted(void*) { return read_deadline_passed() ? 1 : 0; }

// Every URL a demuxer asks for is refused: the probe reads the file it was
// given and nothing it names.
int refuse_nested_open(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

AVIOContext* descriptor_io(int fd) {
    // The size from lseek, not fstat: a worker's seccomp filter has no stat
    // call, since newfstatat would look up a name as well.  Reads go by
    // pread, so the descriptor's offset means nothing.
    off_t size = lseek(fd, 0, SEEK_END);
    if (size < 0) return nullptr;
    Source* source = static_cast<Source*>(av_malloc(sizeof(Source)));
    uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
    AVIOContext* pb = source && buffer ? avio_alloc_context(buffer, kBufferSize, 0, source, read_source, nullptr,
                                                            seek_source)
                                       : nullptr;
    if (!pb) {
        av_free(source);
        av_free(buffer);
        return nullptr;
    }
    *source = {fd, 0, static_cast<int64_t>(size)};
    pb->seekable = AVIO_SEEKABLE_NORMAL;
    return pb;
}

}  // namespace

void free_io(AVIOContext*& pb) {
    if (!pb) return;
    av_freep(&pb->opaque);
    av_freep(&pb->buffer);
    avio_context_free(&pb);
}

void set_read_deadline(Clock::time_point deadline) {
    has_deadline = true;
    deadline_at = deadline;
}

void clear_read_deadline() { has_deadline = false; }

bool read_deadline_passed() { return has_deadline && Clock::now() >= deadline_at; }

const AVInputFormat* probe_demuxer(int fd, const std::string& name, int& err, AVIOContext** keep) {
    AVIOContext* pb = descriptor_io(fd);
    if (!pb) {
        err = AVERROR(ENOMEM);
        return nullptr;
    }
    const AVInputFormat* format = nullptr;
    err = av_probe_input_buffer2(pb, &format, name.c_str(), nullptr, 0, 0);
    if (keep && err >= 0)
        *keep = pb;
    else
        free_io(pb);
    return err < 0 ? nullptr : format;
}

int open_input(const MediaInput& in, AVFormatContext*& fmt) {
    fmt = nullptr;
    int err = 0;
    const AVInputFormat* format = in.format ? in.format : probe_demuxer(in.fd, in.name, err);
    if (!format) return err;
    int score = in.format ? in.probe_score : err;
    AVIOContext* pb = in.pb;
    if (!not_demuxed_reason(format->name).empty()) {
        free_io(pb);
        return AVERROR(EPERM);
    }
    if (!pb) pb = descriptor_io(in.fd);
    AVFormatContext* s = pb ? avformat_alloc_context() : nullptr;
    if (!s) {
        free_io(pb);
        return AVERROR(ENOMEM);
    }
    s->pb = pb;
    s->flags |= AVFMT_FLAG_CUSTOM_IO;
    s->io_open = refuse_nested_open;
    s->interrupt_callback = {interrupted, nullptr};
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "", 0);
    err = avformat_open_input(&s, in.name.c_str(), format, &options);
    av_dict_free(&options);
    if (err < 0) {  // s is freed, the custom pb is not
        free_io(pb);
        return err;
    }
    s->probe_score = score;
    fmt = s;
    return 0;
}

void close_input(AVFormatContext*& fmt) {
    if (!fmt) return;
    AVIOContext* pb = fmt->pb;
    avformat_close_input(&fmt);
    free_io(pb);
}

}  // namespace probe
