// SPDX-License-Identifier: Apache-2.0
#include "media/picture_format.h"

#include "bit_reader.h"

namespace probe {
namespace {

constexpr unsigned kH264NalSps = 7, kHevcNalSps = 33;

// The RBSP of the first NAL unit of the type in Annex B bytes, past its
// header (one byte for H.264, two for HEVC), emulation_prevention_three_byte
// removed; empty when there is none.
std::vector<uint8_t> first_rbsp(const std::vector<uint8_t>& annexb, bool hevc, unsigned type) {
    const size_t header = hevc ? 2 : 1;
    for (size_t i = 0; i + 3 + header < annexb.size(); ++i) {
        if (annexb[i] != 0 || annexb[i + 1] != 0 || annexb[i + 2] != 1) continue;
        unsigned nal_unit_type = hevc ? annexb[i + 3] >> 1 & 0x3F : annexb[i + 3] & 0x1F;
        if (nal_unit_type != type) continue;
        std::vector<uint8_t> rbsp;
        unsigned zeros = 0;
        for (size_t k = i + 3 + header; k < annexb.size(); ++k) {
            if (zeros >= 2 && annexb[k] == 3) {
                zeros = 0;
                continue;
            }
            if (zeros >= 2 && annexb[k] <= 1) break;  // the next start code
            zeros = annexb[k] == 0 ? zeros + 1 : 0;
            rbsp.push_back(annexb[k]);
        }
        return rbsp;
    }
    return {};
}

uint32_t ue(BitReader& br) {
    unsigned leading = 0;
    while (leading < 32 && br.read(1) == 0 && !br.overrun()) ++leading;
    if (leading >= 32) return 0;
    return (1u << leading) - 1 + br.read(leading);
}

PictureFormat h264(const std::vector<uint8_t>& config) {
    std::vector<uint8_t> sps = first_rbsp(config, false, kH264NalSps);
    if (sps.empty()) return {};
    BitReader br(sps);
    unsigned profile_idc = br.read(8);
    br.skip(16);  // constraint_set flags, reserved_zero_2bits, level_idc
    ue(br);       // seq_parameter_set_id
    // The profiles that code chroma_format_idc (7.3.2.1.1); others are 8-bit 4:2:0.
    constexpr unsigned kChromaProfiles[] = {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};
    unsigned chroma_format_idc = 1, bit_depth_luma_minus8 = 0;
    for (unsigned p : kChromaProfiles)
        if (p == profile_idc) {
            chroma_format_idc = ue(br);
            if (chroma_format_idc == 3) br.skip(1);  // separate_colour_plane_flag
            bit_depth_luma_minus8 = ue(br);
        }
    if (br.overrun() || chroma_format_idc > 3 || bit_depth_luma_minus8 > 6) return {};
    return {static_cast<int>(bit_depth_luma_minus8 + 8), chroma_format_name(chroma_format_idc)};
}

PictureFormat hevc(const std::vector<uint8_t>& config) {
    std::vector<uint8_t> sps = first_rbsp(config, true, kHevcNalSps);
    if (sps.empty()) return {};
    BitReader br(sps);
    br.skip(4);  // sps_video_parameter_set_id
    unsigned sps_max_sub_layers_minus1 = br.read(3);
    br.skip(1);   // sps_temporal_id_nesting_flag
    br.skip(96);  // profile_tier_level: the general profile (88 bits) and general_level_idc
    bool profile_present[8] = {}, level_present[8] = {};
    for (unsigned i = 0; i < sps_max_sub_layers_minus1; ++i) {
        profile_present[i] = br.read(1);
        level_present[i] = br.read(1);
    }
    if (sps_max_sub_layers_minus1 > 0) br.skip(2 * (8 - sps_max_sub_layers_minus1));  // reserved_zero_2bits
    for (unsigned i = 0; i < sps_max_sub_layers_minus1; ++i)
        br.skip((profile_present[i] ? 88 : 0) + (level_present[i] ? 8 : 0));
    ue(br);  // sps_seq_parameter_set_id
    unsigned chroma_format_idc = ue(br);
    if (chroma_format_idc == 3) br.skip(1);  // separate_colour_plane_flag
    ue(br);                                  // pic_width_in_luma_samples
    ue(br);                                  // pic_height_in_luma_samples
    if (br.read(1))                          // conformance_window_flag
        for (int i = 0; i < 4; ++i) ue(br);
    unsigned bit_depth_luma_minus8 = ue(br);
    if (br.overrun() || chroma_format_idc > 3 || bit_depth_luma_minus8 > 8) return {};
    return {static_cast<int>(bit_depth_luma_minus8 + 8), chroma_format_name(chroma_format_idc)};
}

PictureFormat vp9(const std::vector<uint8_t>& frame) {
    constexpr unsigned kFrameMarker = 2, kFrameSyncCode = 0x498342, kCsRgb = 7;
    BitReader br(frame);
    if (br.read(2) != kFrameMarker) return {};
    unsigned profile_low_bit = br.read(1), profile_high_bit = br.read(1);
    unsigned profile = profile_high_bit << 1 | profile_low_bit;
    if (profile == 3) br.skip(1);    // reserved_zero
    if (br.read(1)) return {};       // show_existing_frame
    if (br.read(1) != 0) return {};  // frame_type: only a key frame carries color_config
    br.skip(2);                      // show_frame, error_resilient_mode
    if (br.read(24) != kFrameSyncCode) return {};
    int bit_depth = profile >= 2 ? (br.read(1) ? 12 : 10) : 8;  // ten_or_twelve_bit
    unsigned color_space = br.read(3);
    std::string chroma = "4:2:0";
    if (color_space != kCsRgb) {
        br.skip(1);  // color_range
        if (profile == 1 || profile == 3) {
            unsigned subsampling_x = br.read(1), subsampling_y = br.read(1);
            chroma = subsampling_x ? (subsampling_y ? "4:2:0" : "4:2:2") : (subsampling_y ? "4:4:0" : "4:4:4");
        }
    } else {
        chroma = "4:4:4";
    }
    if (br.overrun()) return {};
    return {bit_depth, chroma};
}

}  // namespace

std::string chroma_format_name(unsigned chroma_format_idc) {
    static const char* const kNames[] = {"4:0:0", "4:2:0", "4:2:2", "4:4:4"};
    return chroma_format_idc < 4 ? kNames[chroma_format_idc] : "";
}

PictureFormat picture_format(const std::string& codec, const std::vector<uint8_t>& config) {
    if (codec == "h264") return h264(config);
    if (codec == "hevc") return hevc(config);
    if (codec == "vp9") return vp9(config);
    return {};
}

}  // namespace probe
