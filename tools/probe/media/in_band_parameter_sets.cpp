// SPDX-License-Identifier: Apache-2.0
#include "media/in_band_parameter_sets.h"

namespace probe {

// One ParameterSets gathers the result: the constructor sets its syntax and adds the record's
// sets, then feed converts each packet through the same converter_ and adds what it carries.
InBandParameterSets::InBandParameterSets(const AVStream* stream, const char* bsf_name, NalSyntax syntax)
    : converter_(stream, bsf_name) {
    sets_.syntax = syntax;
    std::vector<uint8_t> record = converter_.record_parameter_sets();
    add_parameter_sets(sets_, record.data(), record.size());
}

void InBandParameterSets::feed(const AVPacket* pkt) {
    std::vector<uint8_t> annexb = converter_.packet(pkt);
    add_parameter_sets(sets_, annexb.data(), annexb.size());
}

}  // namespace probe
