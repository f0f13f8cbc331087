// SPDX-License-Identifier: Apache-2.0
#include "media/picture_headers.h"

#include "media/parameter_sets.h"

namespace probe {
namespace {

constexpr const char* kSourceFormats[] = {"", "sub-QCIF", "QCIF", "CIF", "4CIF", "16CIF", "", "extended (H.263+)"};

// PSC (22 bits: 0000 0000 0000 0000 1000 00), TR (8 bits), PTYPE bits 1-5,
// then the source format: bits 35..37 from the start.
constexpr unsigned kSourceFormatBit = 22 + 8 + 5;

unsigned bit_at(const std::vector<uint8_t>& b, unsigned pos) { return b[pos / 8] >> (7 - pos % 8) & 1; }

}  // namespace

int h263_source_format(const std::vector<uint8_t>& picture) {
    if (picture.size() < (kSourceFormatBit + 3 + 7) / 8) return -1;
    if (picture[0] != 0 || picture[1] != 0 || (picture[2] & 0xFC) != 0x80) return -1;
    int format = 0;
    for (unsigned i = 0; i < 3; ++i) format = format << 1 | static_cast<int>(bit_at(picture, kSourceFormatBit + i));
    return format;
}

std::string h263_source_format_name(int source_format) {
    if (source_format < 0 || source_format > 7) return "";
    return kSourceFormats[source_format];
}

int vp9_profile(const std::vector<uint8_t>& frame) {
    constexpr unsigned kFrameMarker = 2;
    if (frame.empty() || frame[0] >> 6 != kFrameMarker) return -1;
    int profile_low_bit = frame[0] >> 5 & 1, profile_high_bit = frame[0] >> 4 & 1;
    return profile_high_bit << 1 | profile_low_bit;
}

int h264_profile_idc(const std::vector<uint8_t>& annexb) {
    std::vector<uint8_t> sps = first_sps_rbsp(NalSyntax::H264, annexb);
    return sps.empty() ? -1 : sps[0];
}

bool h264_constraint_set3(const std::vector<uint8_t>& annexb) {
    constexpr uint8_t kConstraintSet3 = 0x10;  // the fourth flag after profile_idc
    std::vector<uint8_t> sps = first_sps_rbsp(NalSyntax::H264, annexb);
    return sps.size() >= 2 && (sps[1] & kConstraintSet3) != 0;
}

}  // namespace probe
