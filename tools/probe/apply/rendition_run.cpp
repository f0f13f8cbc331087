// SPDX-License-Identifier: Apache-2.0
#include "apply/rendition_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "media/dash_manifest.h"
#include "media/hls_playlist.h"
#include "walk/ladders.h"

namespace probe {
namespace {

// Feeds a rendition's source segments to ffmpeg through a pipe, then checks what ffmpeg wrote
// before it is probed. start_feeder forks a child that copies the files in order, and
// feeder_result reaps it and turns its exit status and log into a message. Once the output is
// complete, new_rendition parses the playlist or manifest in the output folder, compares segment
// count and durations with the source's, and hands the initialisation and first segment to joined,
// which returns them as one memory file. Failures come back as text in `problem`.
constexpr int kFileFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

}  // namespace

// The files `pieces` of `folder` (plain names) joined in a memory file, at
// its start; the last one's name in `first`.
int joined(int folder, const std::vector<std::string>& pieces, std::string& first, std::string& problem);

namespace {

// A pipe may take only part of a chunk, so this loops until the whole of it is written. A write of
// 0 counts as failure, which keeps the loop from spinning.
bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Copies `fd` from `at` into `out`, at most `limit` bytes (-1: all of it).
bool copy_file(int fd, int out, int64_t limit, std::string& problem) {
    // Reads by offset, so the position of `fd` neither matters nor moves. With a limit of 100000
    // the passes ask for 65536, 34464 and then 0 bytes. Reaching the limit is success, so a longer
    // file is cut there without a `problem`.
    char chunk[65536];
    off_t at = 0;
    for (;;) {
        size_t want = sizeof chunk;
        if (limit >= 0) want = static_cast<size_t>(std::min<int64_t>(limit - at, static_cast<int64_t>(want)));
        if (want == 0) return true;
        ssize_t n = pread(fd, chunk, want, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem = std::string("cannot read: ") + std::strerror(errno);
            return false;
        }
        if (n == 0) return true;
        if (!write_all(out, chunk, static_cast<size_t>(n))) {
            problem = std::string("cannot write: ") + std::strerror(errno);
            return false;
        }
        at += n;
    }
}

// The feeder's work, in the child: nothing but opens, reads and writes,
// then _exit.
[[noreturn]] void feed(const std::vector<WalkEntry>& media, int fd, int log) {
    // Ends by _exit on every path, so the forked copy runs none of the parent's exit handlers and
    // flushes none of its stdio buffers.
    FolderCache cache;
    for (const WalkEntry& e : media) {
        OpenedFile f = open_walk_entry(e, cache);
        std::string problem = f.problem;
        // An entry whose device and inode are both 0 carries no identity, and is not compared.
        if (f.fd >= 0 && (e.dev || e.ino) && (f.dev != e.dev || f.ino != e.ino))
            problem = "the file is not the one audited any more (replaced since): not read";
        // Status 2 leaves the log empty, so feeder_result falls back to its general text. write
        // returns EPIPE only where SIGPIPE is ignored or blocked; otherwise the signal ends the
        // child, with the same text as result.
        if (problem.empty() && !copy_file(f.fd, fd, -1, problem) && errno == EPIPE) _exit(2);  // ffmpeg stopped
        if (!problem.empty()) {
            std::string line = e.path + ": " + problem;
            write_all(log, line.data(), line.size());
            _exit(1);
        }
        close(f.fd);
    }
    _exit(0);
}

// A name a playlist ffmpeg wrote gives its file in the folder: no folder
// of its own, nothing hidden, nothing above.
bool plain_name(const std::string& n) {
    // joined opens only names that pass here: "seg1.m4s" does, "../a", "sub/a", ".a" and "" do
    // not. The longest accepted is 255 bytes.
    return !n.empty() && n[0] != '.' && n.find('/') == std::string::npos && n.size() < 256;
}

bool read_small(int folder, const std::string& name, std::string& text, std::string& problem) {
    int fd = openat(folder, name.c_str(), kFileFlags);
    struct stat st;
    // The type and size are checked on the open descriptor, not on the name, so they hold for the
    // very file that is read next.
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(kMaxLadderBytes)) {
        problem = name + " is not a playlist the probe reads";
        if (fd >= 0) close(fd);
        return false;
    }
    bool ok = read_playlist(fd, text, problem);
    close(fd);
    if (!ok) problem = "cannot read " + name;
    return ok;
}

// The playlist with its EXT-X-TARGETDURATION line given `target`.
std::string with_target_duration(const std::string& text, int target) {
    const std::string tag = "#EXT-X-TARGETDURATION:";
    size_t at = text.find(tag);
    if (at == std::string::npos) return text;
    // The tail kept starts at the newline itself, so "#EXT-X-TARGETDURATION:4" given 6 changes in
    // that line alone. A text without the tag comes back unchanged.
    size_t end = text.find('\n', at);
    return text.substr(0, at) + tag + std::to_string(target) + (end == std::string::npos ? "" : text.substr(end));
}

// Replaces `name` in the hidden folder ffmpeg wrote in, which only this
// process and its ffmpeg know of.
bool rewrite(int folder, const std::string& name, const std::string& text, std::string& problem) {
    // Written whole under a second name and then renamed over the first, so a failed write leaves
    // the old playlist as it was.
    std::string temp = ".rewrite-" + name;
    int fd = openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    bool ok = fd >= 0 && write_all(fd, text.data(), text.size());
    if (fd >= 0) close(fd);
    ok = ok && renameat(folder, temp.c_str(), folder, name.c_str()) == 0;
    if (!ok) {
        problem = "cannot write " + name + ": " + std::strerror(errno);
        unlinkat(folder, temp.c_str(), 0);
    }
    return ok;
}

}  // namespace

Feeder::~Feeder() {
    if (pid > 0) {
        // SIGKILL also ends a child waiting on a full pipe, so the waitpid after it returns and
        // leaves no zombie. feeder_result sets pid to -1, which skips this for a child already
        // reaped.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (log >= 0) close(log);
}

int start_feeder(const std::vector<WalkEntry>& media, Feeder& f, std::string& problem) {
    int ends[2];
    f.log = memfd_create("svcp-feeder", MFD_CLOEXEC);
    // Close-on-exec keeps a program started later from inheriting the write end, which would hold
    // off end of file for the reader. On failure the log stays in `f`, and ~Feeder closes it.
    if (f.log < 0 || pipe2(ends, O_CLOEXEC) != 0) {
        problem = std::string("cannot feed the segments: ") + std::strerror(errno);
        return -1;
    }
    f.pid = fork();
    if (f.pid < 0) {
        problem = std::string("cannot feed the segments: ") + std::strerror(errno);
        close(ends[0]);
        close(ends[1]);
        return -1;
    }
    if (f.pid == 0) {
        close(ends[0]);  // ffmpeg alone reads: once it ends, a write fails (EPIPE) rather than waits
        feed(media, ends[1], f.log);
    }
    // The child must hold the only write end, or the reader would never see end of file after the
    // last segment.
    close(ends[1]);
    return ends[0];
}

// Call once, after start_feeder succeeded: with a pid of -1 waitpid would take any child. It
// blocks until the child ends, so the pipe must by then be drained or have its read ends closed.
std::string feeder_result(Feeder& f) {
    int status = 0;
    pid_t r;
    do r = waitpid(f.pid, &status, 0);
    while (r < 0 && errno == EINTR);
    f.pid = -1;
    if (r > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
    std::string why;
    char buf[1024];
    // The log's offset is shared with the child, whose write left it at the end; reading at offset
    // 0 gets the message regardless.
    ssize_t n = pread(f.log, buf, sizeof buf, 0);
    if (n > 0) why.assign(buf, static_cast<size_t>(n));
    if (why.empty()) why = "its segments were not all fed to ffmpeg";
    return why;
}

namespace {

// The files of `folder` a template's pattern names.
size_t count_matching(int folder, const SegmentPattern& pattern) {
    // A folder that cannot be listed counts as 0 files, which dash_pieces then refuses. closedir
    // closes the duplicate and leaves `folder` open for the caller.
    int listing = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    DIR* d = listing >= 0 ? fdopendir(listing) : nullptr;
    if (!d) {
        if (listing >= 0) close(listing);
        return 0;
    }
    rewinddir(d);  // a duplicate shares the folder's read position with `folder`
    size_t n = 0;
    while (dirent* e = readdir(d)) n += matches(pattern, e->d_name) ? 1 : 0;
    closedir(d);
    return n;
}

// A new DASH Representation's initialisation and first segment, once it
// holds what the source's does.
bool dash_pieces(int folder, const std::string& text, const RenditionMedia& source, double frame,
                 std::vector<std::string>& pieces, std::string& problem) {
    DashManifest m = parse_dash_manifest(text);
    if (!m.valid || m.representations.size() != 1 || m.representations[0].patterns.empty()) {
        problem = "its manifest is not one Representation of a SegmentTemplate";
        return false;
    }
    const DashRepresentation& r = m.representations[0];
    size_t made = count_matching(folder, r.patterns[0]);
    // The files present are what counts; the manifest's own number is compared as well only when
    // it is not negative.
    if (made != source.durations.size() || (r.listed_segments >= 0 && made != static_cast<size_t>(r.listed_segments))) {
        problem = "it holds " + std::to_string(made) + " segments, the source " + std::to_string(source.durations.size());
        return false;
    }
    // The manifest gives one duration, so it is held against the source's first. With a frame of
    // 0.04 s and a source of 6 s, 6.04 passes and 6.05 does not; the 1e-6 absorbs rounding at
    // exactly one frame.
    if (source.durations.empty() || std::fabs(r.segment_duration - source.durations[0]) > frame + 1e-6) {
        problem = "its segments last " + std::to_string(r.segment_duration) + " s, the source's " +
                  std::to_string(source.durations.empty() ? 0.0 : source.durations[0]) + " s";
        return false;
    }
    // Both names are required: an empty initialisation name fails plain_name in joined.
    pieces = {r.init.uri, r.first.uri};
    return true;
}

}  // namespace

int new_rendition(int folder, const std::string& muxer, const RenditionNames& names, const RenditionMedia& source,
                  double frame, bool finish, std::string& first, std::string& problem) {
    std::string text;
    if (!read_small(folder, names.playlist, text, problem)) return -1;
    std::vector<std::string> pieces;
    if (muxer == "dash") {
        if (!dash_pieces(folder, text, source, frame, pieces, problem)) return -1;
        return joined(folder, pieces, first, problem);
    }
    HlsPlaylist p = parse_hls_playlist(text);
    if (!p.valid || p.master) {
        problem = names.playlist + " is no media playlist";
        return -1;
    }
    // Equal counts are settled first, since the loop below indexes both lists with the same `i`.
    if (p.segments.size() != source.durations.size()) {
        problem = "it holds " + std::to_string(p.segments.size()) + " segments, the source " +
                  std::to_string(source.durations.size());
        return -1;
    }
    for (size_t i = 0; i < p.segments.size(); ++i)
        if (std::fabs(p.segments[i].duration - source.durations[i]) > frame + 1e-6) {
            problem = "its segment " + std::to_string(i + 1) + " lasts " + std::to_string(p.segments[i].duration) +
                      " s, the source's " + std::to_string(source.durations[i]) + " s";
            return -1;
        }
    // Done only after every check passed, and only to raise the value: a source of 6 over a new 5
    // is rewritten, a source of 5 over a new 6 is left. `p` was parsed before this and stays valid
    // for the names below.
    if (finish && source.target_duration > p.target_duration &&
        !rewrite(folder, names.playlist, with_target_duration(text, source.target_duration), problem))
        return -1;
    // The initialisation section goes before the segment that depends on it; without a map the
    // segment is joined alone.
    if (!p.maps.empty()) pieces.push_back(p.maps[0].uri);
    pieces.push_back(p.segments[0].uri);
    return joined(folder, pieces, first, problem);
}

int joined(int folder, const std::vector<std::string>& pieces, std::string& first, std::string& problem) {
    int out = memfd_create("svcp-new-rendition", MFD_CLOEXEC);
    if (out < 0) {
        problem = std::string("cannot join its segments: ") + std::strerror(errno);
        return -1;
    }
    for (size_t k = 0; k < pieces.size(); ++k) {
        const std::string& name = pieces[k];
        // O_NONBLOCK in the flags keeps the open from hanging on a FIFO, which the S_ISREG test
        // then refuses.
        int fd = plain_name(name) ? openat(folder, name.c_str(), kFileFlags) : -1;
        struct stat st;
        bool ok = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        if (!ok) problem = name + " is not a file of the rendition's folder";
        // Every piece but the last gets the initialisation limit, the last the segment limit; a
        // lone piece is the last.
        ok = ok && copy_file(fd, out, k + 1 < pieces.size() ? kMaxInitBytes : kMaxSegmentBytes, problem);
        if (fd >= 0) close(fd);
        if (!ok) {
            close(out);
            return -1;
        }
    }
    first = pieces.back();
    // The copies left the offset at the end, and a reader of the returned descriptor starts from
    // it. The caller owns that descriptor.
    if (lseek(out, 0, SEEK_SET) != 0) {
        problem = std::string("cannot join its segments: ") + std::strerror(errno);
        close(out);
        return -1;
    }
    return out;
}

}  // namespace probe
