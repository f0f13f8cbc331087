// SPDX-License-Identifier: Apache-2.0
// One remedy's encode: ffmpeg started with the source and the output as
// descriptors it inherits, never as names it could be pointed elsewhere by.
#ifndef SVCP_TOOLS_PROBE_APPLY_RUN_FFMPEG_H
#define SVCP_TOOLS_PROBE_APPLY_RUN_FFMPEG_H

#include <sys/types.h>

#include <string>
#include <vector>

namespace probe {

// The descriptors ffmpeg finds its source and its output on, named to it
// as "file:/proc/self/fd/N": the open file itself, seekable, whatever
// becomes of the names meanwhile.
constexpr int kSourceFd = 3;
constexpr int kOutputFd = 4;
std::string descriptor_url(int fd);

struct Encode {
    pid_t pid = -1;
    int log = -1;  // its stderr, kept for the error it ends with
    Encode() = default;
    Encode(const Encode&) = delete;
    Encode& operator=(const Encode&) = delete;
    ~Encode();
};

// Starts `words` (words[0] looked up in PATH) with `source` on kSourceFd,
// `output` on kOutputFd, stdin and stdout on /dev/null, stderr to a file
// of its own, every signal at its default and none blocked.
bool start_ffmpeg(const std::vector<std::string>& words, int source, int output, Encode& e, std::string& problem);

// Whether it has ended (waitpid without waiting); `ok` when it exited 0,
// else `problem` holds how it ended and its last error line.
bool ffmpeg_ended(Encode& e, bool& ok, std::string& problem);

// Stops it (SIGTERM, then SIGKILL after a second) and reaps it.
void stop_ffmpeg(Encode& e);

}  // namespace probe

#endif
