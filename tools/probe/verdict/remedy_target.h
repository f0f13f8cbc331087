// SPDX-License-Identifier: Apache-2.0
// What a re-encode of a not-playable video stream aims at: the most this
// chipset plays of the stream's codec family (its bit depth where the
// decoder plays it, 4:2:0, a profile the header check and the capability
// check both pass), asked of the library itself.
#ifndef SVCP_TOOLS_PROBE_VERDICT_REMEDY_TARGET_H
#define SVCP_TOOLS_PROBE_VERDICT_REMEDY_TARGET_H

#include <cstdint>
#include <string>

#include "media/codec_table.h"  // RemedyTarget, the candidates of each family

namespace probe {

// What an encoder needs beside its target's options.  One row per encoder:
// the rate control that keeps the source's quality, and the smallest
// picture it takes (a smaller one is padded up to it).
struct EncoderNeeds {
    const char* encoder;  // the word after "-c:N" ("libx264")
    const char* rate;     // its options, '@' standing for N; "" where the target's hold them
    bool rate_of_source;  // "-b:N" and the source's bit rate as well
    uint32_t least_width, least_height;
    uint32_t multiple;  // of the width and height: 2 where 4:2:0 needs whole chroma samples
};

// The row of the encoder the target's options name; the last row (no rate
// control, any size) for an encoder not in the table.
const EncoderNeeds& encoder_needs(const RemedyTarget& target);

// The first candidate of the family's row of the codec table (best first)
// whose bit depth is no more than the source's and which the library plays; VC-1 and WMV9, which have
// no encoder at hand, take H.264's.  False when none is played.
bool remedy_target(int media_type, int source_bit_depth, RemedyTarget& out);

// What a target may lose of the source's picture.
struct SourcePicture {
    int bit_depth = 0;  // 0: unknown, taken as 8
    bool hdr = false;   // PQ or HLG
    uint32_t width = 0, height = 0;
};

// Whether a remedy may write another codec than the source's.
enum class CodecChange { Same, Any };

struct TargetChoice {
    RemedyTarget target{};
    std::string note;  // why the codec changes ("H.264 becomes HEVC to keep its HDR ..."), or ""
};

// The target of a stream of this family: its family's own (remedy_target)
// or, with CodecChange::Any, the first of H.264, HEVC and VP9 whose best
// candidate keeps more of the source where the family's own loses some: its
// HDR (the family plays only 8 bits: H.264 High 10 PQ becomes HEVC Main 10)
// or its full picture (larger than the family's limit: MPEG-4 Part 2
// 2048x1080 becomes H.264).  A family the chipset plays nothing of moves
// to the first that keeps most.  False when no target is played.
bool choose_target(int media_type, const SourcePicture& source, CodecChange change, TargetChoice& out);

// The capability check's answer for a stream of these facts, asked of the
// library as the dispatch asks it once a header check has filled the
// context: true when it refuses nothing.
bool capability_check_passes(int media_type, unsigned profile, int bit_depth);

}  // namespace probe

#endif
