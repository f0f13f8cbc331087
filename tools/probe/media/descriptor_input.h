// SPDX-License-Identifier: Apache-2.0
// libavformat on a file the probe opened itself: an AVIOContext of the
// probe's own over the descriptor, so no name is ever taken for a URL, no
// protocol is ever opened (the whitelist is empty for nested opens too) and
// every open gives up at the audit's deadline.
#ifndef SVCP_TOOLS_PROBE_MEDIA_DESCRIPTOR_INPUT_H
#define SVCP_TOOLS_PROBE_MEDIA_DESCRIPTOR_INPUT_H

#include <chrono>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

namespace probe {

// A media file as the readers get it: the descriptor, the name (for the
// extension libavformat's probe weighs, and the messages) and the demuxer
// chosen for it with the score its probe gave, or null to let libavformat's
// probe choose.  An open on a given demuxer skips the probe, so the score is
// carried into the context's probe_score, where weak guesses are told apart.
// `pb`, when set, is the reader the probe read through, rewound with the
// bytes it read: the open takes it over (and frees it on failure), so the
// head of the file is read once.
struct MediaInput {
    int fd = -1;
    std::string name;
    const AVInputFormat* format = nullptr;
    int probe_score = AVPROBE_SCORE_MAX;
    AVIOContext* pb = nullptr;
};

// The demuxer libavformat's probe picks for the content (and the name's
// extension), `err` its score; null with `err` the error when it picks none.
// With `keep`, the reader is handed back in it for the open (see MediaInput).
const AVInputFormat* probe_demuxer(int fd, const std::string& name, int& err, AVIOContext** keep = nullptr);

// The reader probe_demuxer kept, when no open takes it over.
void free_io(AVIOContext*& pb);

// avformat_open_input on the descriptor; on success `fmt` is to be closed
// with close_input.  A demuxer off the allowlist is refused (EPERM).
int open_input(const MediaInput& in, AVFormatContext*& fmt);
void close_input(AVFormatContext*& fmt);

// The deadline every read and libavformat's interrupt callback of this
// thread's opens keep; none by default.
void set_read_deadline(std::chrono::steady_clock::time_point deadline);
void clear_read_deadline();
bool read_deadline_passed();

}  // namespace probe

#endif
