// SPDX-License-Identifier: Apache-2.0
// An H.264 or HEVC stream whose configuration record lacks its SPS or PPS
// (an avc3 / hev1 record that holds none, a byte stream without them in
// front): the sets the record has, then those of the first packets, until
// both an SPS and a PPS are there, as a decoder would have them when it
// reaches its first slice.
#ifndef SVCP_TOOLS_PROBE_MEDIA_IN_BAND_PARAMETER_SETS_H
#define SVCP_TOOLS_PROBE_MEDIA_IN_BAND_PARAMETER_SETS_H

#include "media/annexb_converter.h"
#include "media/parameter_sets.h"

namespace probe {

class InBandParameterSets {
public:
    // bsf_name: the stream's Annex B converter (h264_mp4toannexb, ...).
    InBandParameterSets(const AVStream* stream, const char* bsf_name, NalSyntax syntax);

    // True once the sets hold an SPS and a PPS.
    bool complete() const { return holds_sps_and_pps(sets_); }
    // Takes the parameter sets of one of the stream's packets.
    void feed(const AVPacket* pkt);
    // The record's sets, then the packets'.
    const std::vector<uint8_t>& bytes() const { return sets_.bytes; }

private:
    AnnexBConverter converter_;
    ParameterSets sets_;
};

}  // namespace probe

#endif
