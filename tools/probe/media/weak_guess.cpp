// SPDX-License-Identifier: Apache-2.0
#include "media/weak_guess.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace probe {
namespace {

// A probe score at or below AVPROBE_SCORE_RETRY.
bool is_weak_guess(int probe_score) { return probe_score <= AVPROBE_SCORE_RETRY; }

}  // namespace

// A stream of any other kind never counts as read, and a picture size needs both dimensions above
// zero.
bool read_by_its_codec(const ContainerFacts& stream) {
    if (stream.kind == "video") return stream.width > 0 && stream.height > 0;
    if (stream.kind == "audio") return stream.sample_rate > 0;
    return false;
}

// One stream that was read is enough to keep a weak guess; an empty stream list gives true for it.
bool guess_without_media(int probe_score, const std::vector<ContainerFacts>& streams) {
    if (!is_weak_guess(probe_score)) return false;
    for (const ContainerFacts& s : streams)
        if (read_by_its_codec(s)) return false;
    return true;
}

}  // namespace probe
