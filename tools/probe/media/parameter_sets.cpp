// SPDX-License-Identifier: Apache-2.0
#include "media/parameter_sets.h"

namespace probe {
namespace {

enum class SetKind { None, Vps, Sps, Pps };

struct NalType {
    NalSyntax syntax;
    unsigned nal_unit_type;
    SetKind kind;
};
// nal_unit_type of the parameter sets (H.264 Table 7-1, H.265 Table 7-1).
constexpr NalType kParameterSetTypes[] = {
    {NalSyntax::H264, 7, SetKind::Sps},  {NalSyntax::H264, 8, SetKind::Pps},  {NalSyntax::Hevc, 32, SetKind::Vps},
    {NalSyntax::Hevc, 33, SetKind::Sps}, {NalSyntax::Hevc, 34, SetKind::Pps},
};

// nal_unit_type from the first byte of nal_unit_header(): its low five bits
// in H.264, bits 6..1 in HEVC.
SetKind kind_of(NalSyntax syntax, uint8_t first_header_byte) {
    unsigned type = syntax == NalSyntax::H264 ? first_header_byte & 0x1Fu : first_header_byte >> 1 & 0x3Fu;
    for (const NalType& t : kParameterSetTypes)
        if (t.syntax == syntax && t.nal_unit_type == type) return t.kind;
    return SetKind::None;
}

// Offset of the next start code prefix 00 00 01 at or after `from`, or `size`.
size_t next_start_code(const uint8_t* b, size_t size, size_t from) {
    for (size_t i = from; i + 3 <= size; ++i)
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1) return i;
    return size;
}

// Calls on(begin, end) for each non-empty NAL unit of Annex B bytes, its
// header included, until on returns false.
template <typename On>
void for_each_nal_unit(const uint8_t* annexb, size_t size, On on) {
    size_t start = next_start_code(annexb, size, 0);
    while (start < size) {
        const size_t nal = start + 3;
        const size_t next = next_start_code(annexb, size, nal);
        size_t end = next;
        while (end > nal && annexb[end - 1] == 0) --end;  // trailing_zero_8bits and a four-byte prefix's zero
        if (end > nal && !on(annexb + nal, annexb + end)) return;
        start = next;
    }
}

// Bytes of nal_unit_header(): H.264 7.3.1 (without the SVC and MVC
// extensions, which parameter sets do not carry), H.265 7.3.1.2.
size_t nal_unit_header_bytes(NalSyntax syntax) { return syntax == NalSyntax::H264 ? 1 : 2; }

}  // namespace

void add_parameter_sets(ParameterSets& sets, const uint8_t* annexb, size_t size) {
    static constexpr uint8_t kStartCode[] = {0, 0, 0, 1};
    for_each_nal_unit(annexb, size, [&sets](const uint8_t* begin, const uint8_t* end) {
        SetKind kind = kind_of(sets.syntax, *begin);
        size_t grown = sets.bytes.size() + sizeof kStartCode + static_cast<size_t>(end - begin);
        if (kind != SetKind::None && grown <= kMaxParameterSetBytes) {
            sets.bytes.insert(sets.bytes.end(), kStartCode, kStartCode + sizeof kStartCode);
            sets.bytes.insert(sets.bytes.end(), begin, end);
            sets.sps = sets.sps || kind == SetKind::Sps;
            sets.pps = sets.pps || kind == SetKind::Pps;
        }
        return true;
    });
}

std::vector<uint8_t> first_sps_rbsp(NalSyntax syntax, const std::vector<uint8_t>& annexb) {
    std::vector<uint8_t> rbsp;
    for_each_nal_unit(annexb.data(), annexb.size(), [&](const uint8_t* begin, const uint8_t* end) {
        if (kind_of(syntax, *begin) != SetKind::Sps) return true;
        size_t zeros = 0;
        for (const uint8_t* b = begin + nal_unit_header_bytes(syntax); b < end; ++b) {
            if (zeros >= 2 && *b == 3) {  // emulation_prevention_three_byte
                zeros = 0;
                continue;
            }
            zeros = *b == 0 ? zeros + 1 : 0;
            rbsp.push_back(*b);
        }
        return false;
    });
    return rbsp;
}

}  // namespace probe
