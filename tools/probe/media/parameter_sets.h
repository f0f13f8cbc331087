// SPDX-License-Identifier: Apache-2.0
// The H.264 and HEVC parameter sets a decoder needs before its first slice,
// gathered from Annex B bytes: the configuration record's, then those the
// stream carries in band (avc3 / hev1 sample entries, a byte stream cut
// between IDR pictures).
#ifndef SVCP_TOOLS_PROBE_MEDIA_PARAMETER_SETS_H
#define SVCP_TOOLS_PROBE_MEDIA_PARAMETER_SETS_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace probe {

enum class NalSyntax { H264, Hevc };

struct ParameterSets {
    NalSyntax syntax = NalSyntax::H264;
    std::vector<uint8_t> bytes;  // Annex B: each set behind 00 00 00 01
    bool sps = false, pps = false;
};

// The most the sets take: parameter sets are a few hundred bytes, and a
// stream that repeats large ones without ever completing them must not
// grow the configuration packet by packet.
inline constexpr size_t kMaxParameterSetBytes = 64 * 1024;

// Appends every parameter-set NAL unit of the Annex B bytes (H.264: SPS,
// PPS; HEVC: VPS, SPS, PPS), in their order, while they fit in
// kMaxParameterSetBytes, and passes over the rest (slices, SEI, access unit
// delimiters).
void add_parameter_sets(ParameterSets& sets, const uint8_t* annexb, size_t size);

// Both an SPS and a PPS are there: what the header checks read.
inline bool holds_sps_and_pps(const ParameterSets& sets) { return sets.sps && sets.pps; }

// The payload of the first SPS in Annex B bytes, its NAL unit header and
// emulation_prevention_three_byte removed; empty when there is none.
std::vector<uint8_t> first_sps_rbsp(NalSyntax syntax, const std::vector<uint8_t>& annexb);

}  // namespace probe

#endif
