// SPDX-License-Identifier: Apache-2.0
#include "media/picture_format.h"

#include <algorithm>
#include <iterator>

#include "bitstream/syntax_read.h"
#include "media/bit_source.h"
#include "media/codec_table.h"
#include "media/parameter_sets.h"

namespace probe {
namespace {

// The depths and chroma format an SPS codes; a chroma depth out of its range
// (0..max_minus8) is left unsaid, the luma depth kept.
PictureFormat format_of(unsigned bit_depth_luma_minus8, unsigned bit_depth_chroma_minus8, unsigned max_minus8,
                        unsigned chroma_format_idc) {
    // A coded 2 gives 10 bits. With max_minus8 of 6, a chroma value of 7 leaves bit_depth_chroma
    // at 0, while the luma depth is stored without a test: callers must have checked its range
    // first.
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
    // The short circuit keeps the reader aligned: the 8-bit aspect ratio code is read when its
    // flag is set, and the two 16-bit sizes follow for code 255 alone.
    if (read_u1(br) && read_u(br, 8) == kExtendedSar)
        skip_bits(br, 32);                   // aspect_ratio_info_present_flag, sar_width/height
    if (read_u1(br)) skip_bits(br, 1);       // overscan_info_present_flag, overscan_appropriate_flag
    if (!read_u1(br) || br.overrun) return;  // video_signal_type_present_flag
    skip_bits(br, 4);                        // video_format, video_full_range_flag
    if (!read_u1(br) || br.overrun) return;  // colour_description_present_flag
    int primaries = static_cast<int>(read_u(br, 8)), transfer = static_cast<int>(read_u(br, 8));
    int matrix = static_cast<int>(read_u(br, 8));
    // The three codes are stored together or not at all, so a VUI cut off in the middle leaves all
    // of them at -1 instead of mixing real values with bits from past the end.
    if (br.overrun) return;
    f.colour_primaries = primaries;
    f.transfer_characteristics = transfer;
    f.matrix_coeffs = matrix;
}

// scaling_list() of H.264 7.3.2.1.1.1: only its length matters here.  A
// delta_scale outside -128..127 (a damaged list) is summed in 64 bits: it
// must not overflow, and where it could not the sum is the same.
void skip_h264_scaling_list(BitReader& br, int size) {
    int64_t last = 8, next = 8;
    // Once next is 0 the list codes no more deltas and the remaining turns read nothing. A first
    // delta of -8 gives (8 - 8 + 256) % 256 = 0, so a list of 16 takes a single value from the
    // stream.
    for (int j = 0; j < size && !br.overrun; ++j) {
        if (next != 0) next = (last + read_se(br) + 256) % 256;
        last = next == 0 ? last : next;
    }
}

// The profiles that code chroma_format_idc (7.3.2.1.1); others are 8-bit 4:2:0.
bool codes_chroma_format(unsigned profile_idc) {
    constexpr unsigned kChromaProfiles[] = {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};
    return std::find(std::begin(kChromaProfiles), std::end(kChromaProfiles), profile_idc) != std::end(kChromaProfiles);
}

}  // namespace

// Walks the SPS field by field, since most fields have variable length and each must be consumed
// to find the next. Damage before the depths are known gives an empty result; after that, the
// depths and chroma format are kept and just the colour description may stay unset.
PictureFormat h264_picture_format(const std::vector<uint8_t>& config) {
    std::vector<uint8_t> sps = first_sps_rbsp(NalSyntax::H264, config);
    if (sps.empty()) return {};
    BitSource source(sps);
    BitReader& br = source.reader;
    unsigned profile_idc = read_u(br, 8);
    skip_bits(br, 16);  // constraint_set flags, reserved_zero_2bits, level_idc
    read_ue(br);        // seq_parameter_set_id
    // These defaults stand for the profiles that do not code the fields: 4:2:0 with 8 bits for
    // luma and chroma.
    unsigned chroma_format_idc = 1, bit_depth_luma_minus8 = 0, bit_depth_chroma_minus8 = 0;
    if (codes_chroma_format(profile_idc)) {
        if (!syntax::ue(br, chroma_format_idc, 0, 3)) return {};
        if (chroma_format_idc == 3) skip_bits(br, 1);  // separate_colour_plane_flag
        if (!syntax::ue(br, bit_depth_luma_minus8, 0, 6)) return {};
        // Read without a range, unlike the luma depth, because format_of drops a bad chroma depth
        // and the rest of the SPS is still worth reading.
        bit_depth_chroma_minus8 = read_ue(br);
        skip_bits(br, 1);   // qpprime_y_zero_transform_bypass_flag
        if (read_u1(br)) {  // seq_scaling_matrix_present_flag
            // Twelve lists for 4:4:4 (7.3.2.1.1), to find the fields after
            // them; the device reads eight whatever chroma_format_idc is.
            int lists = chroma_format_idc != 3 ? 8 : 12;
            // The first six lists are 4x4 with 16 coefficients, the others 8x8 with 64. Each has
            // its own presence flag, and an absent list takes up no further bits.
            for (int i = 0; i < lists && !br.overrun; ++i)
                if (read_u1(br)) skip_h264_scaling_list(br, i < 6 ? 16 : 64);
        }
    }
    // Must come before format_of, so that depths read past the end of a short SPS are never
    // reported.
    if (br.overrun) return {};
    PictureFormat f = format_of(bit_depth_luma_minus8, bit_depth_chroma_minus8, 6, chroma_format_idc);
    read_ue(br);  // log2_max_frame_num_minus4
    uint32_t pic_order_cnt_type = read_ue(br);
    // Type 2 has no fields of its own, so it needs no branch.
    if (pic_order_cnt_type == 0) {
        read_ue(br);  // log2_max_pic_order_cnt_lsb_minus4
    } else if (pic_order_cnt_type == 1) {
        skip_bits(br, 1);                                                       // delta_pic_order_always_zero_flag
        read_se(br);                                                            // offset_for_non_ref_pic
        read_se(br);                                                            // offset_for_top_to_bottom_field
        // The count comes straight from the stream and may be huge in a damaged SPS; the overrun
        // test ends the loop when the bits run out.
        for (uint32_t i = read_ue(br); i > 0 && !br.overrun; --i) read_se(br);  // offset_for_ref_frame
    }
    read_ue(br);                         // max_num_ref_frames
    skip_bits(br, 1);                    // gaps_in_frame_num_value_allowed_flag
    read_ue(br);                         // pic_width_in_mbs_minus1
    read_ue(br);                         // pic_height_in_map_units_minus1
    if (!read_u1(br)) skip_bits(br, 1);  // frame_mbs_only_flag, mb_adaptive_frame_field_flag
    skip_bits(br, 1);                    // direct_8x8_inference_flag
    if (read_u1(br))                     // frame_cropping_flag
        for (int i = 0; i < 4; ++i) read_ue(br);
    // The overrun test follows the flag read on purpose: a flag taken from beyond the data must
    // not start a VUI.
    if (read_u1(br) && !br.overrun) read_colour_description(br, f);  // vui_parameters_present_flag
    return f;
}

namespace {

// scaling_list_data() of H.265 7.3.4.
void skip_hevc_scaling_list_data(BitReader& br) {
    // Sizes 0 to 2 have six matrices each and size 3 has two, numbers 0 and 3, which makes 20
    // lists. That fixed bound is why the outer loops do not test for overrun.
    for (int size_id = 0; size_id < 4; ++size_id)
        for (int matrix_id = 0; matrix_id < 6; matrix_id += size_id == 3 ? 3 : 1) {
            if (!read_u1(br)) {  // scaling_list_pred_mode_flag
                read_ue(br);     // scaling_list_pred_matrix_id_delta
                continue;
            }
            // 16 coefficients for size 0 and 64 for size 1; size 2 would give 256 and is capped at
            // 64, because larger matrices are coded as an upsampled 8x8 one. Those larger sizes
            // carry a separate DC value first.
            int coefficients = std::min(64, 1 << (4 + (size_id << 1)));
            if (size_id > 1) read_se(br);                                       // scaling_list_dc_coef_minus8
            for (int i = 0; i < coefficients && !br.overrun; ++i) read_se(br);  // scaling_list_delta_coef
        }
}

// st_ref_pic_set(idx) of H.265 7.3.7 in the SPS: NumDeltaPocs, or false when
// the set is damaged.
bool skip_st_ref_pic_set(BitReader& br, unsigned idx, std::vector<unsigned>& num_delta_pocs) {
    // Set 0 has no prediction flag, and testing idx first also keeps idx - 1 a valid index. Sets
    // must be passed in ascending order, each successful call adding one entry to num_delta_pocs.
    if (idx != 0 && read_u1(br)) {  // inter_ref_pic_set_prediction_flag
        skip_bits(br, 1);           // delta_rps_sign
        read_ue(br);                // abs_delta_rps_minus1
        unsigned kept = 0;
        // A predicted set codes one entry more than the set before it has pictures, hence the <=.
        // If that set has 3, four entries are read, and those used or kept by use_delta_flag make
        // up the new count.
        for (unsigned j = 0; j <= num_delta_pocs[idx - 1] && !br.overrun; ++j) {
            bool used_by_curr_pic_flag = read_u1(br);
            if (used_by_curr_pic_flag || read_u1(br)) ++kept;  // use_delta_flag, inferred 1 when used
        }
        num_delta_pocs.push_back(kept);
        return true;
    }
    constexpr uint32_t kMaxDeltaPocs = 16;  // no decoded picture buffer holds more
    uint32_t negative = 0, positive = 0;
    // Each count is limited to 16, so the loop below runs at most 32 times even on damaged data.
    if (!syntax::ue(br, negative, 0, kMaxDeltaPocs) || !syntax::ue(br, positive, 0, kMaxDeltaPocs)) return false;
    for (uint32_t i = 0; i < negative + positive; ++i) {
        read_ue(br);       // delta_poc_s0/s1_minus1
        skip_bits(br, 1);  // used_by_curr_pic_s0/s1_flag
    }
    num_delta_pocs.push_back(negative + positive);
    return true;
}

}  // namespace

PictureFormat hevc_picture_format(const std::vector<uint8_t>& config) {
    std::vector<uint8_t> sps = first_sps_rbsp(NalSyntax::Hevc, config);
    if (sps.empty()) return {};
    BitSource source(sps);
    BitReader& br = source.reader;
    skip_bits(br, 4);  // sps_video_parameter_set_id
    unsigned sps_max_sub_layers_minus1 = 0;
    // The limit of 6 also keeps the indexes below inside the arrays of eight and the padding width
    // positive.
    if (!syntax::u(br, sps_max_sub_layers_minus1, 3, 0, 6)) return {};  // a damaged SPS says nothing after it
    skip_bits(br, 1);                                                   // sps_temporal_id_nesting_flag
    skip_bits(br, 96);  // profile_tier_level: the general profile (88 bits) and general_level_idc
    // The flags of all sub-layers come before the first sub-layer's data, so they are stored here
    // and used in a second loop.
    bool profile_present[8] = {}, level_present[8] = {};
    for (unsigned i = 0; i < sps_max_sub_layers_minus1; ++i) {
        profile_present[i] = read_u1(br);
        level_present[i] = read_u1(br);
    }
    // Flags and padding together fill eight 2-bit places: with a value of 2, two pairs are flags
    // and 2 * (8 - 2) = 12 bits are padding.
    if (sps_max_sub_layers_minus1 > 0)
        skip_bits(br, 2 * (8 - static_cast<int>(sps_max_sub_layers_minus1)));  // reserved_zero_2bits
    for (unsigned i = 0; i < sps_max_sub_layers_minus1; ++i)
        skip_bits(br, (profile_present[i] ? 88 : 0) + (level_present[i] ? 8 : 0));
    read_ue(br);  // sps_seq_parameter_set_id
    unsigned chroma_format_idc = read_ue(br);
    if (chroma_format_idc == 3) skip_bits(br, 1);  // separate_colour_plane_flag
    read_ue(br);                                   // pic_width_in_luma_samples
    read_ue(br);                                   // pic_height_in_luma_samples
    if (read_u1(br))                               // conformance_window_flag
        for (int i = 0; i < 4; ++i) read_ue(br);
    unsigned bit_depth_luma_minus8 = read_ue(br);
    // Checked before the chroma depth is read, so an SPS that ends right there still yields its
    // luma depth and chroma format.
    if (br.overrun || chroma_format_idc > 3 || bit_depth_luma_minus8 > 8) return {};
    unsigned bit_depth_chroma_minus8 = read_ue(br);
    PictureFormat f = format_of(bit_depth_luma_minus8, bit_depth_chroma_minus8, 8, chroma_format_idc);
    if (br.overrun) {
        f.bit_depth_chroma = 0;
        return f;
    }
    uint32_t log2_max_pic_order_cnt_lsb_minus4 = read_ue(br);
    bool sub_layer_ordering_info = read_u1(br);
    // Without the flag one triple is coded, for the highest sub-layer, so the loop starts at its
    // last index. For a value of 2 that is one triple instead of three.
    for (unsigned i = sub_layer_ordering_info ? 0 : sps_max_sub_layers_minus1; i <= sps_max_sub_layers_minus1; ++i)
        for (int k = 0; k < 3; ++k) read_ue(br);  // max_dec_pic_buffering, max_num_reorder_pics, max_latency_increase
    for (int k = 0; k < 6; ++k) read_ue(br);      // coding and transform block sizes, hierarchy depths
    if (read_u1(br) && read_u1(br))               // scaling_list_enabled_flag, sps_scaling_list_data_present_flag
        skip_hevc_scaling_list_data(br);
    skip_bits(br, 2);      // amp_enabled_flag, sample_adaptive_offset_enabled_flag
    if (read_u1(br)) {     // pcm_enabled_flag
        skip_bits(br, 8);  // pcm_sample_bit_depth_luma/chroma_minus1
        read_ue(br);       // log2_min_pcm_luma_coding_block_size_minus3
        read_ue(br);       // log2_diff_max_min_pcm_luma_coding_block_size
        skip_bits(br, 1);  // pcm_loop_filter_disabled_flag
    }
    constexpr uint32_t kMaxShortTermRefPicSets = 64;
    uint32_t num_short_term_ref_pic_sets = read_ue(br);
    // From here on a damaged SPS costs just the colour description. The limit of 12 keeps the
    // width used for the long-term pictures small: a value of 4 makes each entry 4 + 4 + 1 = 9
    // bits.
    if (br.overrun || num_short_term_ref_pic_sets > kMaxShortTermRefPicSets || log2_max_pic_order_cnt_lsb_minus4 > 12)
        return f;
    std::vector<unsigned> num_delta_pocs;
    for (unsigned i = 0; i < num_short_term_ref_pic_sets && !br.overrun; ++i)
        if (!skip_st_ref_pic_set(br, i, num_delta_pocs)) return f;
    if (read_u1(br))  // long_term_ref_pics_present_flag
        for (uint32_t i = read_ue(br); i > 0 && !br.overrun; --i)
            skip_bits(br, static_cast<int>(log2_max_pic_order_cnt_lsb_minus4) + 4 +
                              1);  // lt_ref_pic_poc_lsb_sps, used_by_curr_pic_lt_sps_flag
    skip_bits(br, 2);              // sps_temporal_mvp_enabled_flag, strong_intra_smoothing_enabled_flag
    if (read_u1(br) && !br.overrun) read_colour_description(br, f);  // vui_parameters_present_flag
    return f;
}

PictureFormat vp9_picture_format(const std::vector<uint8_t>& frame) {
    constexpr unsigned kFrameMarker = 2, kFrameSyncCode = 0x498342, kCsRgb = 7;
    BitSource source(frame);
    BitReader& br = source.reader;
    if (read_u(br, 2) != kFrameMarker) return {};
    // The low bit comes first in the stream, so bits 0 then 1 mean profile 2. The two reads must
    // keep this order.
    unsigned profile_low_bit = read_u1(br), profile_high_bit = read_u1(br);
    if (br.overrun) return {};
    unsigned profile = profile_high_bit << 1 | profile_low_bit;
    if (profile == 3) skip_bits(br, 1);  // reserved_zero
    if (read_u1(br) != 0) return {};     // show_existing_frame
    if (read_u1(br) != 0) return {};     // frame_type: only a key frame carries color_config
    skip_bits(br, 2);                    // show_frame, error_resilient_mode
    if (read_u(br, 24) != kFrameSyncCode) return {};
    // Profiles 0 and 1 have no depth bit; reading one there would shift color_space and all that
    // follows.
    int bit_depth = profile >= 2 ? (read_u1(br) ? 12 : 10) : 8;  // ten_or_twelve_bit
    unsigned color_space = read_u(br, 3);
    std::string chroma = "4:2:0";
    if (color_space != kCsRgb) {
        skip_bits(br, 1);  // color_range
        // Profiles 0 and 2 code no subsampling and keep 4:2:0. In the other two, a set bit means
        // that direction is halved: x alone gives 4:2:2, y alone 4:4:0.
        if (profile == 1 || profile == 3) {
            unsigned subsampling_x = read_u1(br), subsampling_y = read_u1(br);
            chroma = subsampling_x ? (subsampling_y ? "4:2:0" : "4:2:2") : (subsampling_y ? "4:4:0" : "4:4:4");
        }
    } else {
        chroma = "4:4:4";
    }
    // One test covers all reads since the profile, so a frame header cut short gives no facts. The
    // colour code points stay at -1 even for a complete header, as color_space is used for the
    // chroma format alone.
    if (br.overrun) return {};
    PictureFormat f;
    f.bit_depth = f.bit_depth_chroma = bit_depth;
    f.chroma_format = chroma;
    return f;
}

std::string chroma_format_name(unsigned chroma_format_idc) {
    static const char* const kNames[] = {"4:0:0", "4:2:0", "4:2:2", "4:4:4"};
    // The bound keeps a value outside the four names from indexing past the array; it gives an
    // empty string, the same as a format the bytes do not say.
    return chroma_format_idc < 4 ? kNames[chroma_format_idc] : "";
}

PictureFormat picture_format(const std::string& codec, const std::vector<uint8_t>& config) {
    // Choosing the reader through the codec table means a new codec needs just its row filled in.
    // An unknown codec and a row without a reader both give the default, with depths 0 and colours
    // -1.
    const CodecRow* row = codec_row_of_codec(codec);
    return row && row->picture_format ? row->picture_format(config) : PictureFormat{};
}

}  // namespace probe
