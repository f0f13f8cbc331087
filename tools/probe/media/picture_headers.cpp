// SPDX-License-Identifier: Apache-2.0
#include "media/picture_headers.h"

#include "media/bit_source.h"
#include "media/parameter_sets.h"

namespace probe {
namespace {

// Pulls single header fields out of raw picture or parameter set bytes without decoding anything.
// The H.263 and VP9 readers consume the leading bits in order, so each read depends on the widths
// taken before it; the H.264 readers index bytes of the first SPS instead. A field that cannot be
// found gives -1, or false for the constraint flag.
constexpr const char* kSourceFormats[] = {"", "sub-QCIF", "QCIF", "CIF", "4CIF", "16CIF", "", "extended (H.263+)"};

constexpr uint32_t kPictureStartCode = 0x20;  // PSC, 22 bits: 0000 0000 0000 0000 1000 00

}  // namespace

int h263_source_format(const std::vector<uint8_t>& picture) {
    // 22 + 8 + 5 + 3 = 38 bits are read below, which takes 5 bytes.
    constexpr size_t kHeaderBytes = 5;  // PSC, TR, PTYPE up to the source format (bits 35..37)
    if (picture.size() < kHeaderBytes) return -1;
    BitSource source(picture);
    BitReader& br = source.reader;
    if (read_u(br, 22) != kPictureStartCode) return -1;
    skip_bits(br, 8 + 5);  // TR, PTYPE bits 1-5
    return static_cast<int>(read_u(br, 3));
}

std::string h263_source_format_name(int source_format) {
    if (source_format < 0 || source_format > 7) return "";
    return kSourceFormats[source_format];
}

int vp9_profile(const std::vector<uint8_t>& frame) {
    constexpr uint32_t kFrameMarker = 2;
    BitSource source(frame);
    BitReader& br = source.reader;
    if (read_u(br, 2) != kFrameMarker) return -1;
    // The low bit comes first in the stream, so bits 0 then 1 give profile 2.
    uint32_t profile_low_bit = read_u1(br), profile_high_bit = read_u1(br);
    return static_cast<int>(profile_high_bit << 1 | profile_low_bit);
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
