// SPDX-License-Identifier: Apache-2.0
// What a re-encode of a not-playable video stream aims at: the most this
// chipset plays of the stream's codec family (its bit depth where the
// decoder plays it, 4:2:0, a profile the header check and the capability
// check both pass), asked of the library itself.
#ifndef SVCP_TOOLS_PROBE_VERDICT_REMEDY_TARGET_H
#define SVCP_TOOLS_PROBE_VERDICT_REMEDY_TARGET_H

namespace probe {

struct RemedyTarget {
    const char* codec;    // FFmpeg's name of the codec written ("hevc")
    const char* fourcc;   // the FourCC it goes to the library with, for query 101
    const char* options;  // after "-c:N ", '@' standing for N
    int bit_depth;
};

// The first candidate of the family (best first) whose bit depth is no more
// than the source's and which the library plays; VC-1 and WMV9, which have
// no encoder at hand, take H.264's.  False when none is played.
bool remedy_target(int media_type, int source_bit_depth, RemedyTarget& out);

// The capability check's answer for a stream of these facts, asked of the
// library as the dispatch asks it once a header check has filled the
// context: true when it refuses nothing.
bool capability_check_passes(int media_type, unsigned profile, int bit_depth);

}  // namespace probe

#endif
