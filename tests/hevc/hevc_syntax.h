// SPDX-License-Identifier: Apache-2.0
// HEVC parameter sets built from syntax values (seq_parameter_set_rbsp,
// profile_tier_level, pic_parameter_set_rbsp, scaling_list_data), so a test
// case reads as the elements it sets.  Defaults describe a 1920 x 1080 Main
// 4:2:0 stream at level 4 with one sub-layer.
#ifndef SVCP_TESTS_HEVC_SYNTAX_H
#define SVCP_TESTS_HEVC_SYNTAX_H

#include <cstdint>
#include <vector>

#include "bit_writer.h"
#include "checker_harness.h"

namespace svcp_test {

// Values of the six-bit nal_unit_type. hevc_nal() shifts them up by one to form the first header
// byte, so 33 appears in the stream as 0x42.
constexpr uint8_t kVpsNut = 32, kSpsNut = 33, kPpsNut = 34, kAudNut = 35, kPrefixSeiNut = 39;

// One sub-layer entry of profile_tier_level. The present flags decide what Sps::rbsp() writes:
// without them the other members are left out of the stream, whatever they hold.
struct SubLayer {
    bool profile_present = false, level_present = false;
    uint32_t profile_space = 0, tier_flag = 0, profile_idc = 0, compatibility_flags = 0;
    uint32_t source_flags = 0;  // progressive, interlaced, non_packed, frame_only as 4 bits
    uint64_t reserved_zero_44bits = 0;
    uint32_t level_idc = 0;
};

// A test changes members and then calls rbsp(), which writes them as they are. No range is
// checked, so damaged streams are built the same way as valid ones, and the members that depend on
// a flag are simply not written when it is off.
struct Sps {
    uint32_t vps_id = 0, max_sub_layers_minus1 = 0, temporal_id_nesting_flag = 1;
    uint32_t profile_space = 0, tier_flag = 0, profile_idc = 1;
    uint32_t compatibility_flags = 0x60000000;  // flags 1 and 2, first flag in the top bit
    uint32_t source_flags = 0x9;                // progressive and frame_only
    uint64_t reserved_zero_44bits = 0;
    uint32_t level_idc = 120;
    // Indexed below max_sub_layers_minus1. That element has three bits and reaches 7, so seven
    // entries are enough.
    SubLayer sub_layers[7];
    uint32_t reserved_zero_2bits = 0;
    uint32_t sps_id = 0, chroma_format_idc = 1, separate_colour_plane_flag = 0;
    // The coded height is 1088, and the default window takes 4 units of two lines off the bottom,
    // which leaves 1080. A test that changes the height keeps this crop unless it also changes the
    // window.
    uint32_t width = 1920, height = 1088;
    bool conformance_window_flag = true;
    uint32_t conf_left = 0, conf_right = 0, conf_top = 0, conf_bottom = 4;
    uint32_t bit_depth_luma_minus8 = 0, bit_depth_chroma_minus8 = 0, log2_max_poc_lsb_minus4 = 4;
    bool ordering_info_present_flag = true;
    // Eight entries in each of the three arrays, one more than there are sub-layer entries,
    // because the ordering loop includes max_sub_layers_minus1 itself. The values rise by one for
    // each index, so a test can tell from a stored value which entry it came from.
    uint32_t max_dec_pic_buffering_minus1[8] = {4, 5, 6, 7, 8, 9, 10, 11};
    uint32_t max_num_reorder_pics[8] = {2, 3, 4, 5, 6, 7, 8, 9};
    uint32_t max_latency_increase_plus1[8] = {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007};

    std::vector<uint8_t> rbsp() const {
        BitWriter w;
        w.u(4, vps_id).u(3, max_sub_layers_minus1).u(1, temporal_id_nesting_flag);
        w.u(2, profile_space).u(1, tier_flag).u(5, profile_idc).u(32, compatibility_flags).u(4, source_flags);
        w.u(44, reserved_zero_44bits).u(8, level_idc);
        // Once there is more than one sub-layer, eight pairs of bits are written whatever the
        // count. With 4 these are four pairs of present flags and four reserved pairs for i = 4 to
        // 7, 16 bits in all.
        if (max_sub_layers_minus1 > 0) {
            for (uint32_t i = 0; i < max_sub_layers_minus1; ++i)
                w.flag(sub_layers[i].profile_present).flag(sub_layers[i].level_present);
            for (uint32_t i = max_sub_layers_minus1; i < 8; ++i) w.u(2, reserved_zero_2bits);
        }
        // A second loop, because the present flags of all sub-layers come before the first
        // sub-layer's data. Merging it with the loop above would give a different bit order.
        for (uint32_t i = 0; i < max_sub_layers_minus1; ++i) {
            const SubLayer& s = sub_layers[i];
            if (s.profile_present)
                w.u(2, s.profile_space)
                    .u(1, s.tier_flag)
                    .u(5, s.profile_idc)
                    .u(32, s.compatibility_flags)
                    .u(4, s.source_flags)
                    .u(44, s.reserved_zero_44bits);
            if (s.level_present) w.u(8, s.level_idc);
        }
        w.ue(sps_id).ue(chroma_format_idc);
        // Compared with the full value, so 257 writes no flag here even though it is stored as 1
        // later.
        if (chroma_format_idc == 3) w.u(1, separate_colour_plane_flag);
        w.ue(width).ue(height).flag(conformance_window_flag);
        if (conformance_window_flag) w.ue(conf_left).ue(conf_right).ue(conf_top).ue(conf_bottom);
        w.ue(bit_depth_luma_minus8).ue(bit_depth_chroma_minus8).ue(log2_max_poc_lsb_minus4);
        w.flag(ordering_info_present_flag);
        // Without the present flag only the last entry is written. For max_sub_layers_minus1 = 2
        // that is i = 2 alone, otherwise i = 0, 1 and 2.
        for (uint32_t i = ordering_info_present_flag ? 0 : max_sub_layers_minus1; i <= max_sub_layers_minus1; ++i)
            w.ue(max_dec_pic_buffering_minus1[i]).ue(max_num_reorder_pics[i]).ue(max_latency_increase_plus1[i]);
        // What follows in a real SPS is never read: log2_min_luma_coding_block_size_minus3
        // and its neighbours, then the end of the RBSP.
        w.ue(0).ue(1).ue(0).ue(3).ue(0).ue(0).flag(false);
        return w.trailing_bits().data();
    }
};

// One list takes one of two forms. With pred_mode_flag 0 only the matrix id delta is written,
// otherwise the DC value for the two larger sizes and then all of delta_coef. The length of
// delta_coef is not checked against the size.
struct ScalingList {
    uint32_t pred_mode_flag = 0;
    uint32_t pred_matrix_id_delta = 0;  // when pred_mode_flag is 0
    int32_t dc_coef_minus8 = 0;         // sizeId 2 and 3, when pred_mode_flag is 1
    std::vector<int32_t> delta_coef;    // when pred_mode_flag is 1: 16 or 64 values
};

// Works like Sps: members are set by the test and written unchecked by rbsp(). Several flags
// default to 1 so that the elements around them are not one long run of zeros, and tests compare
// untouched fields with these defaults.
struct Pps {
    uint32_t pps_id = 0, sps_id = 0;
    uint32_t dependent_slice_segments_enabled_flag = 0, output_flag_present_flag = 0, num_extra_slice_header_bits = 0;
    uint32_t sign_data_hiding_enabled_flag = 1, cabac_init_present_flag = 1;
    uint32_t num_ref_idx_l0_default_active_minus1 = 2, num_ref_idx_l1_default_active_minus1 = 1;
    int32_t init_qp_minus26 = 0;
    uint32_t constrained_intra_pred_flag = 0, transform_skip_enabled_flag = 1;
    uint32_t cu_qp_delta_enabled_flag = 1, diff_cu_qp_delta_depth = 1;
    int32_t cb_qp_offset = 0, cr_qp_offset = 0;
    uint32_t slice_chroma_qp_offsets_present_flag = 0, weighted_pred_flag = 0, weighted_bipred_flag = 0;
    uint32_t transquant_bypass_enabled_flag = 0;
    bool tiles_enabled_flag = false;
    uint32_t entropy_coding_sync_enabled_flag = 1;
    uint32_t num_tile_columns_minus1 = 0, num_tile_rows_minus1 = 0;
    bool uniform_spacing_flag = true;
    // Written in full when spacing is not uniform, independent of the tile counts. A valid stream
    // needs as many entries as the matching minus1 value; a test may differ on purpose, as with a
    // count of 257 and two widths.
    std::vector<uint32_t> column_width_minus1, row_height_minus1;
    uint32_t loop_filter_across_tiles_enabled_flag = 1;
    uint32_t loop_filter_across_slices_enabled_flag = 1;
    bool deblocking_filter_control_present_flag = false;
    uint32_t deblocking_filter_override_enabled_flag = 0;
    bool pps_deblocking_filter_disabled_flag = false;
    int32_t beta_offset_div2 = 0, tc_offset_div2 = 0;
    bool scaling_list_data_present_flag = false;
    // Needs all 20 entries once the present flag is set, since rbsp() fetches them with at() and a
    // shorter vector throws.
    std::vector<ScalingList> scaling_lists;  // 20 lists in sizeId, matrixId order
    uint32_t lists_modification_present_flag = 0, log2_parallel_merge_level_minus2 = 2;
    uint32_t slice_segment_header_extension_present_flag = 0, extension_flag = 0;

    std::vector<uint8_t> rbsp() const {
        BitWriter w;
        w.ue(pps_id).ue(sps_id).u(1, dependent_slice_segments_enabled_flag).u(1, output_flag_present_flag);
        w.u(3, num_extra_slice_header_bits).u(1, sign_data_hiding_enabled_flag).u(1, cabac_init_present_flag);
        w.ue(num_ref_idx_l0_default_active_minus1).ue(num_ref_idx_l1_default_active_minus1).se(init_qp_minus26);
        w.u(1, constrained_intra_pred_flag).u(1, transform_skip_enabled_flag).u(1, cu_qp_delta_enabled_flag);
        // Left out when the enable flag is 0, and the chroma offsets then follow directly.
        if (cu_qp_delta_enabled_flag) w.ue(diff_cu_qp_delta_depth);
        w.se(cb_qp_offset).se(cr_qp_offset).u(1, slice_chroma_qp_offsets_present_flag);
        w.u(1, weighted_pred_flag).u(1, weighted_bipred_flag).u(1, transquant_bypass_enabled_flag);
        w.flag(tiles_enabled_flag).u(1, entropy_coding_sync_enabled_flag);
        if (tiles_enabled_flag) {
            w.ue(num_tile_columns_minus1).ue(num_tile_rows_minus1).flag(uniform_spacing_flag);
            if (!uniform_spacing_flag) {
                for (uint32_t v : column_width_minus1) w.ue(v);
                for (uint32_t v : row_height_minus1) w.ue(v);
            }
            w.u(1, loop_filter_across_tiles_enabled_flag);
        }
        w.u(1, loop_filter_across_slices_enabled_flag).flag(deblocking_filter_control_present_flag);
        if (deblocking_filter_control_present_flag) {
            w.u(1, deblocking_filter_override_enabled_flag).flag(pps_deblocking_filter_disabled_flag);
            // The offsets are written only when the control is present and the filter is not
            // disabled, so two flags have to agree before a test sees its values in the stream.
            if (!pps_deblocking_filter_disabled_flag) w.se(beta_offset_div2).se(tc_offset_div2);
        }
        w.flag(scaling_list_data_present_flag);
        if (scaling_list_data_present_flag) {
            // Counts through all sizes without a restart, so sizeId 1 begins at list 6, sizeId 2
            // at 12 and sizeId 3 at 18.
            size_t k = 0;
            for (int size_id = 0; size_id < 4; ++size_id)
                for (int m = 0; m < (size_id == 3 ? 2 : 6); ++m) {
                    // k moves on in the fetch itself, which keeps it right when the continue below
                    // ends a predicted list early.
                    const ScalingList& l = scaling_lists.at(k++);
                    w.u(1, l.pred_mode_flag);
                    if (!l.pred_mode_flag) {
                        w.ue(l.pred_matrix_id_delta);
                        continue;
                    }
                    // Only sizeId 2 and 3 carry a DC value, and it has to come before the deltas.
                    // A value set for a smaller size is not written.
                    if (size_id > 1) w.se(l.dc_coef_minus8);
                    for (int32_t d : l.delta_coef) w.se(d);
                }
        }
        w.u(1, lists_modification_present_flag).ue(log2_parallel_merge_level_minus2);
        w.u(1, slice_segment_header_extension_present_flag).u(1, extension_flag);
        return w.trailing_bits().data();
    }
};

// One NAL unit: start code, nal_unit_header() with nuh_layer_id 0 and
// nuh_temporal_id_plus1 1, escaped RBSP.
inline std::vector<uint8_t> hevc_nal(uint8_t type, const std::vector<uint8_t>& rbsp, int start_code_bytes = 4) {
    // The shift leaves forbidden_zero_bit and the top bit of nuh_layer_id at 0. An SPS starts with
    // 0x42 0x01.
    return annexb_nal({static_cast<uint8_t>(type << 1), 0x01}, rbsp, start_code_bytes);
}

// A video_parameter_set_rbsp() the checker passes over: only its bytes matter.
inline std::vector<uint8_t> vps_rbsp() {
    // Holds runs of three and more zero bytes, so it has to go through hevc_nal() to be escaped
    // and cannot be placed in a stream as it is.
    return {0x0C, 0x01, 0xFF, 0xFF, 0x01, 0x60, 0x00, 0x00, 0x00, 0x90,
            0x00, 0x00, 0x00, 0x00, 0x00, 0x78, 0x95, 0x94, 0x09};
}

using HevcChecked = Checked<_SVD_HEVC_CTX>;

inline HevcChecked hevc_check(const std::vector<uint8_t>& bytes) { return run_checker(svd_hevc_check, bytes); }

// The SPS and PPS given, each behind a four-byte start code, after a VPS.
inline HevcChecked hevc_check_sets(const Sps& sps, const Pps& pps = Pps{}) {
    // The checker needs both an SPS and a PPS to report SVCP_OK. The default Pps lets an SPS test
    // get there without naming one.
    return hevc_check(
        concat({hevc_nal(kVpsNut, vps_rbsp()), hevc_nal(kSpsNut, sps.rbsp()), hevc_nal(kPpsNut, pps.rbsp())}));
}

}  // namespace svcp_test

#endif
