// SPDX-License-Identifier: Apache-2.0
#include "media/hevc_sps_format.h"

#include "bit_reader.h"
#include "media/parameter_sets.h"

namespace probe {
namespace {

// ue(v) (H.265 9.2); a code of more than 31 leading zeros is no value the
// SPS fields read here take.
bool read_ue(BitReader& r, uint32_t& value) {
    unsigned zeros = 0;
    while (r.read(1) == 0) {
        if (++zeros > 31 || r.overrun()) return false;
    }
    // The loop has already consumed the 1 that ends the prefix, so only the suffix is left: 00101
    // has two zeros, the suffix 01 is 1, and 1 + 3 gives 4. With at most 31 zeros the largest sum
    // is 2^32 - 2, which still fits.
    value = (zeros ? r.read(zeros) : 0) + ((1u << zeros) - 1);
    return !r.overrun();
}

// profile_tier_level(1, sps_max_sub_layers_minus1) (H.265 7.3.3): skipped.
void skip_profile_tier_level(BitReader& r, unsigned max_sub_layers_minus1) {
    constexpr unsigned kGeneralBits = 96;          // general_profile_space .. general_level_idc
    constexpr unsigned kSubLayerProfileBits = 88;  // sub_layer_profile_space .. sub_layer_inbld_flag
    constexpr unsigned kSubLayerLevelBits = 8;     // sub_layer_level_idc
    r.skip(kGeneralBits);
    bool profile_present[8] = {}, level_present[8] = {};
    for (unsigned i = 0; i < max_sub_layers_minus1; ++i) {
        profile_present[i] = r.read(1) != 0;
        level_present[i] = r.read(1) != 0;
    }
    // The flag pairs are padded to eight once there is a sub-layer: with 2 of them, 4 bits are
    // read above and 12 skipped here, 16 in all. With none, no padding is coded.
    if (max_sub_layers_minus1 > 0) r.skip(2 * (8 - max_sub_layers_minus1));  // reserved_zero_2bits
    for (unsigned i = 0; i < max_sub_layers_minus1; ++i) {
        if (profile_present[i]) r.skip(kSubLayerProfileBits);
        if (level_present[i]) r.skip(kSubLayerLevelBits);
    }
}

// Chroma sampling by chroma_format_idc (H.265 Table 6-1).
constexpr const char* kChromaFormats[] = {"4:0:0", "4:2:0", "4:2:2", "4:4:4"};

}  // namespace

bool read_hevc_sps_format(const std::vector<uint8_t>& annexb, SpsFormat& out) {
    std::vector<uint8_t> rbsp = first_sps_rbsp(NalSyntax::Hevc, annexb);
    if (rbsp.empty()) return false;
    BitReader r(rbsp);
    r.skip(4);  // sps_video_parameter_set_id
    unsigned max_sub_layers_minus1 = r.read(3);
    // The 3-bit field can also hold 7, which is refused before it sizes the skip below.
    if (max_sub_layers_minus1 > 6) return false;  // sps_max_sub_layers_minus1 is 0..6
    r.skip(1);                                    // sps_temporal_id_nesting_flag
    skip_profile_tier_level(r, max_sub_layers_minus1);
    uint32_t sps_id, width, height, offset, luma_minus8, chroma_minus8;
    // sps_id is read only to move past its variable-length code. out.chroma_format_idc is written
    // before the later checks, so a false return can leave out partly filled.
    if (!read_ue(r, sps_id) || !read_ue(r, out.chroma_format_idc) || out.chroma_format_idc > 3) return false;
    if (out.chroma_format_idc == 3) r.skip(1);  // separate_colour_plane_flag
    if (!read_ue(r, width) || !read_ue(r, height)) return false;
    if (r.read(1))  // conformance_window_flag: four offsets
        for (int i = 0; i < 4; ++i)
            if (!read_ue(r, offset)) return false;
    if (!read_ue(r, luma_minus8) || !read_ue(r, chroma_minus8) || luma_minus8 > 8 || chroma_minus8 > 8) return false;
    out.bit_depth_luma = luma_minus8 + 8;  // bit_depth_luma_minus8 is 0..8
    out.bit_depth_chroma = chroma_minus8 + 8;
    return true;
}

std::string sps_format_text(const SpsFormat& f) {
    std::string depth = std::to_string(f.bit_depth_luma);
    // Monochrome has no chroma planes, so its chroma depth is not shown.
    if (f.chroma_format_idc != 0 && f.bit_depth_chroma != f.bit_depth_luma)
        depth += "/" + std::to_string(f.bit_depth_chroma);
    // The mask keeps the index inside the four-entry table for an SpsFormat that
    // read_hevc_sps_format did not fill.
    return std::string(kChromaFormats[f.chroma_format_idc & 3]) + " " + depth + "-bit";
}

}  // namespace probe
