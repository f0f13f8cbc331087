// SPDX-License-Identifier: Apache-2.0
#include "verdict/nothing_usable.h"

#include "media/codec_table.h"
#include "media/names.h"

namespace probe {
bool is_nothing_usable(int result) { return result > 0; }

std::string nothing_usable_reason(const StreamReport& s) {
    // Without a codec entry, or one that names its header, the wording falls back to the codec
    // family.
    const StreamCodec* c = stream_codec(s.media_type, s.track.codec);
    std::string what =
        c && c->header_read ? c->header_read : "header the " + codec_family(s.media_type) + " check reads";
    std::string where = s.track.raw ? "the file" : "the container's configuration";
    // A raw file has no packets to mention; otherwise the place reads "the container's
    // configuration or the stream's first packets".
    if (s.track.from_packets) where += s.track.raw ? "" : " or the stream's first packets";
    return "no " + what + " in " + where + (s.track.bytes.empty() ? " (no bytes to check)" : "");
}

}  // namespace probe
