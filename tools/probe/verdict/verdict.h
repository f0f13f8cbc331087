// SPDX-License-Identifier: Apache-2.0
// The verdict stage (verdict/): the library asked about each track, its answer in words, remedies.
// The verdict of one stream from the library's answer, in words a person
// reads: who refused it and why.
#ifndef SVCP_TOOLS_PROBE_VERDICT_VERDICT_H
#define SVCP_TOOLS_PROBE_VERDICT_VERDICT_H

#include <cstdint>
#include <string>

#include "probe.h"

namespace probe {

struct LargestPicture {
    uint32_t width = 0, height = 0;  // query 101's first pair
    uint32_t exchanged_width = 0, exchanged_height = 0;
};

// Query 101 for a FourCC, as a framework asks it before it opens a track.
// False when the library gives no answer.
bool largest_picture(uint32_t fourcc, LargestPicture& out);

// The picture fits the limit or its exchanged (portrait) form.
bool fits(const LargestPicture& limit, uint32_t width, uint32_t height);

// "7680x4320 is larger than the chipset's 4096x2160"
std::string larger_than_reason(const LargestPicture& limit, uint32_t width, uint32_t height);

// A result code of the header checks that means the stream is not for this
// decoder, rather than a fault of the probe or the call.
bool is_header_rejection(int result);

// What made the header check reject a stream when a profile (or H.263+, an
// AAC object type, a WMA format tag) the decoder does not play explains it, from the bytes
// the library saw or else from libavformat: "H.264 profile 244 (High 4:4:4
// Predictive)"; "" when none does (damaged data, say).
std::string rejected_profile(const StreamReport& s);

// The profile (VP9: profile; H.264: profile_idc; HEVC: general_profile_idc;
// AAC: audioObjectType; WMA: wFormatTag) is one the header check passes to
// the decoder, as the codec table's row lists them; true for codecs whose
// check refuses no profile.
bool header_check_plays(int media_type, long profile);

// "H.264 profile 244 (High 4:4:4 Predictive) is rejected by the header check",
// from the library's record where it holds the fact, else libavformat's.
std::string header_rejection_reason(const StreamReport& s);

// Sets verdict, refused_by and why from the library's answer.
void decide_verdict(StreamReport& s);

}  // namespace probe

#endif
