// SPDX-License-Identifier: Apache-2.0
#include "media/picture_format.h"

#include <algorithm>

#include "media/bit_reader.h"
#include "media/parameter_sets.h"

namespace probe {
namespace {

uint32_t ue(BitReader& br) {
    unsigned leading = 0;
    while (leading < 32 && br.read(1) == 0 && !br.overrun()) ++leading;
    if (leading >= 32) return 0;
    return (1u << leading) - 1 + br.read(leading);
}

int32_t se(BitReader& br) {
    uint32_t k = ue(br);
    return k & 1 ? static_cast<int32_t>((k + 1) / 2) : -static_cast<int32_t>(k / 2);
}

// The depths and chroma format an SPS codes; a chroma depth out of its range
// (0..max_minus8) is left unsaid, the luma depth kept.
PictureFormat format_of(unsigned bit_depth_luma_minus8, unsigned bit_depth_chroma_minus8, unsigned max_minus8,
                        unsigned chroma_format_idc) {
    PictureFormat f;
    f.bit_depth = static_cast<int>(bit_depth_luma_minus8 + 8);
    if (bit_depth_chroma_minus8 <= max_minus8) f.bit_depth_chroma = static_cast<int>(bit_depth_chroma_minus8 + 8);
    f.chroma_format = chroma_format_name(chroma_format_idc);
    return f;
}

// aspect_ratio_info, overscan_info and video_signal_type of vui_parameters()
// (H.264 E.1.1, H.265 E.2.1, alike up to the colour description).
void read_colour_description(BitReader& br, PictureFormat& f) {
    constexpr unsigned kExtendedSar = 255;
    if (br.read(1) && br.read(8) == kExtendedSar) br.skip(32);  // aspect_ratio_info_present_flag, sar_width/height
    if (br.read(1)) br.skip(1);                                 // overscan_info_present_flag, overscan_appropriate_flag
    if (!br.read(1)) return;                                    // video_signal_type_present_flag
    br.skip(4);                                                 // video_format, video_full_range_flag
    if (!br.read(1)) return;                                    // colour_description_present_flag
    int primaries = static_cast<int>(br.read(8)), transfer = static_cast<int>(br.read(8));
    int matrix = static_cast<int>(br.read(8));
    if (br.overrun()) return;
    f.colour_primaries = primaries;
    f.transfer_characteristics = transfer;
    f.matrix_coeffs = matrix;
}

// scaling_list() of H.264 7.3.2.1.1.1: only its length matters here.
void skip_h264_scaling_list(BitReader& br, int size) {
    int last = 8, next = 8;
    for (int j = 0; j < size && !br.overrun(); ++j) {
        if (next != 0) next = (last + se(br) + 256) % 256;
        last = next == 0 ? last : next;
    }
}

PictureFormat h264(const std::vector<uint8_t>& config) {
    std::vector<uint8_t> sps = first_sps_rbsp(NalSyntax::H264, config);
    if (sps.empty()) return {};
    BitReader br(sps);
    unsigned profile_idc = br.read(8);
    br.skip(16);  // constraint_set flags, reserved_zero_2bits, level_idc
    ue(br);       // seq_parameter_set_id
    // The profiles that code chroma_format_idc (7.3.2.1.1); others are 8-bit 4:2:0.
    constexpr unsigned kChromaProfiles[] = {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};
    unsigned chroma_format_idc = 1, bit_depth_luma_minus8 = 0, bit_depth_chroma_minus8 = 0;
    for (unsigned p : kChromaProfiles)
        if (p == profile_idc) {
            chroma_format_idc = ue(br);
            if (chroma_format_idc == 3) br.skip(1);  // separate_colour_plane_flag
            bit_depth_luma_minus8 = ue(br);
            bit_depth_chroma_minus8 = ue(br);
            br.skip(1);      // qpprime_y_zero_transform_bypass_flag
            if (br.read(1))  // seq_scaling_matrix_present_flag
                for (int i = 0; i < (chroma_format_idc != 3 ? 8 : 12); ++i)
                    if (br.read(1)) skip_h264_scaling_list(br, i < 6 ? 16 : 64);
        }
    if (br.overrun() || chroma_format_idc > 3 || bit_depth_luma_minus8 > 6) return {};
    PictureFormat f = format_of(bit_depth_luma_minus8, bit_depth_chroma_minus8, 6, chroma_format_idc);
    ue(br);  // log2_max_frame_num_minus4
    uint32_t pic_order_cnt_type = ue(br);
    if (pic_order_cnt_type == 0) {
        ue(br);  // log2_max_pic_order_cnt_lsb_minus4
    } else if (pic_order_cnt_type == 1) {
        br.skip(1);                                                     // delta_pic_order_always_zero_flag
        se(br);                                                         // offset_for_non_ref_pic
        se(br);                                                         // offset_for_top_to_bottom_field
        for (uint32_t i = ue(br); i > 0 && !br.overrun(); --i) se(br);  // offset_for_ref_frame
    }
    ue(br);                       // max_num_ref_frames
    br.skip(1);                   // gaps_in_frame_num_value_allowed_flag
    ue(br);                       // pic_width_in_mbs_minus1
    ue(br);                       // pic_height_in_map_units_minus1
    if (!br.read(1)) br.skip(1);  // frame_mbs_only_flag, mb_adaptive_frame_field_flag
    br.skip(1);                   // direct_8x8_inference_flag
    if (br.read(1))               // frame_cropping_flag
        for (int i = 0; i < 4; ++i) ue(br);
    if (br.read(1) && !br.overrun()) read_colour_description(br, f);  // vui_parameters_present_flag
    return f;
}

// scaling_list_data() of H.265 7.3.4.
void skip_hevc_scaling_list_data(BitReader& br) {
    for (int size_id = 0; size_id < 4; ++size_id)
        for (int matrix_id = 0; matrix_id < 6; matrix_id += size_id == 3 ? 3 : 1) {
            if (!br.read(1)) {  // scaling_list_pred_mode_flag
                ue(br);         // scaling_list_pred_matrix_id_delta
                continue;
            }
            int coefficients = std::min(64, 1 << (4 + (size_id << 1)));
            if (size_id > 1) se(br);                                         // scaling_list_dc_coef_minus8
            for (int i = 0; i < coefficients && !br.overrun(); ++i) se(br);  // scaling_list_delta_coef
        }
}

// st_ref_pic_set(idx) of H.265 7.3.7 in the SPS; returns NumDeltaPocs.
unsigned skip_st_ref_pic_set(BitReader& br, unsigned idx, const std::vector<unsigned>& num_delta_pocs) {
    if (idx != 0 && br.read(1)) {  // inter_ref_pic_set_prediction_flag
        br.skip(1);                // delta_rps_sign
        ue(br);                    // abs_delta_rps_minus1
        unsigned kept = 0;
        for (unsigned j = 0; j <= num_delta_pocs[idx - 1] && !br.overrun(); ++j) {
            bool used_by_curr_pic_flag = br.read(1);
            if (used_by_curr_pic_flag || br.read(1)) ++kept;  // use_delta_flag, inferred 1 when used
        }
        return kept;
    }
    constexpr uint32_t kMaxDeltaPocs = 16;  // no decoded picture buffer holds more
    uint32_t negative = ue(br), positive = ue(br);
    if (negative > kMaxDeltaPocs || positive > kMaxDeltaPocs) {
        br.skip(br.left() + 1);  // damaged: read no further
        return 0;
    }
    for (uint32_t i = 0; i < negative + positive; ++i) {
        ue(br);      // delta_poc_s0/s1_minus1
        br.skip(1);  // used_by_curr_pic_s0/s1_flag
    }
    return negative + positive;
}

PictureFormat hevc(const std::vector<uint8_t>& config) {
    std::vector<uint8_t> sps = first_sps_rbsp(NalSyntax::Hevc, config);
    if (sps.empty()) return {};
    BitReader br(sps);
    br.skip(4);  // sps_video_parameter_set_id
    unsigned sps_max_sub_layers_minus1 = br.read(3);
    if (sps_max_sub_layers_minus1 > 6) return {};  // 0..6: a damaged SPS says nothing after it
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
    unsigned bit_depth_chroma_minus8 = ue(br);
    PictureFormat f = format_of(bit_depth_luma_minus8, bit_depth_chroma_minus8, 8, chroma_format_idc);
    if (br.overrun()) f.bit_depth_chroma = 0;
    uint32_t log2_max_pic_order_cnt_lsb_minus4 = ue(br);
    bool sub_layer_ordering_info = br.read(1);
    for (unsigned i = sub_layer_ordering_info ? 0 : sps_max_sub_layers_minus1; i <= sps_max_sub_layers_minus1; ++i)
        for (int k = 0; k < 3; ++k) ue(br);  // max_dec_pic_buffering, max_num_reorder_pics, max_latency_increase
    for (int k = 0; k < 6; ++k) ue(br);      // coding and transform block sizes, hierarchy depths
    if (br.read(1) && br.read(1))            // scaling_list_enabled_flag, sps_scaling_list_data_present_flag
        skip_hevc_scaling_list_data(br);
    br.skip(2);        // amp_enabled_flag, sample_adaptive_offset_enabled_flag
    if (br.read(1)) {  // pcm_enabled_flag
        br.skip(8);    // pcm_sample_bit_depth_luma/chroma_minus1
        ue(br);        // log2_min_pcm_luma_coding_block_size_minus3
        ue(br);        // log2_diff_max_min_pcm_luma_coding_block_size
        br.skip(1);    // pcm_loop_filter_disabled_flag
    }
    constexpr uint32_t kMaxShortTermRefPicSets = 64;
    uint32_t num_short_term_ref_pic_sets = ue(br);
    if (num_short_term_ref_pic_sets > kMaxShortTermRefPicSets || log2_max_pic_order_cnt_lsb_minus4 > 12) return f;
    std::vector<unsigned> num_delta_pocs;
    for (unsigned i = 0; i < num_short_term_ref_pic_sets && !br.overrun(); ++i)
        num_delta_pocs.push_back(skip_st_ref_pic_set(br, i, num_delta_pocs));
    if (br.read(1))  // long_term_ref_pics_present_flag
        for (uint32_t i = ue(br); i > 0 && !br.overrun(); --i)
            br.skip(log2_max_pic_order_cnt_lsb_minus4 + 4 + 1);  // lt_ref_pic_poc_lsb_sps, used_by_curr_pic_lt_sps_flag
    br.skip(2);  // sps_temporal_mvp_enabled_flag, strong_intra_smoothing_enabled_flag
    if (br.read(1) && !br.overrun()) read_colour_description(br, f);  // vui_parameters_present_flag
    return f;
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
    PictureFormat f;
    f.bit_depth = f.bit_depth_chroma = bit_depth;
    f.chroma_format = chroma;
    return f;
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
