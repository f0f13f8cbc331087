// SPDX-License-Identifier: Apache-2.0
// SPS and PPS written from syntax values, so a test case reads as the syntax
// table it exercises.  The defaults describe a Baseline 1280 x 720 stream
// with one slice group.
#ifndef SVCP_TESTS_H264_SYNTAX_H
#define SVCP_TESTS_H264_SYNTAX_H

#include <cstdint>
#include <vector>

#include <cstring>

#include "bit_writer.h"
#include "checker_harness.h"
#include "heap_buffer.h"
#include "svcp.h"

namespace svcp_test {

// Turns syntax values into Annex B parameter sets for the tests. SpsSyntax and PpsSyntax hold the
// values, and their rbsp() methods write them in coding order through a BitWriter, with flags and
// types deciding which fields appear. A field whose flag or type is not set is left out, so
// changing it alone has no effect. rbsp() does not reject out-of-range values, which lets a test
// code what the check must refuse. sps_nal and pps_nal add header and start code, config joins one
// of each, and check_h264 runs the bytes through the check.
struct ScalingListSyntax {
    bool present = false;
    std::vector<int32_t> delta_scale;  // written as coded, in scan order
};

// One pair of rate and size values is repeated for all cpb_cnt_minus1 + 1 entries.
struct HrdSyntax {
    uint32_t cpb_cnt_minus1 = 0;
    uint32_t bit_rate_value_minus1 = 1000;
    uint32_t cpb_size_value_minus1 = 2000;
};

struct SpsSyntax {
    uint32_t profile_idc = 66;
    // The first flag is the highest bit: 0xC is binary 1100, so flags 0 and 1 are set and 2 and 3
    // are clear.
    uint32_t constraint_flags = 0xC;  // constraint_set0..3_flag as four bits
    uint32_t level_idc = 31;
    uint32_t seq_parameter_set_id = 0;
    uint32_t chroma_format_idc = 1;
    bool separate_colour_plane_flag = false;
    uint32_t bit_depth_luma_minus8 = 0;
    uint32_t bit_depth_chroma_minus8 = 0;
    bool seq_scaling_matrix_present_flag = false;
    ScalingListSyntax scaling_list[8];
    uint32_t log2_max_frame_num_minus4 = 0;
    // Type 2 has no further fields; types 0 and 1 each bring their own, written by rbsp().
    uint32_t pic_order_cnt_type = 2;
    uint32_t log2_max_pic_order_cnt_lsb_minus4 = 0;
    int32_t offset_for_non_ref_pic = 0;
    int32_t offset_for_top_to_bottom_field = 0;
    std::vector<int32_t> offset_for_ref_frame;
    // Setting this makes the coded count differ from the number of offsets that are written, for
    // example a large count with no offsets behind it.
    uint32_t num_ref_frames_in_pic_order_cnt_cycle_override = UINT32_MAX;  // else the vector's size
    uint32_t max_num_ref_frames = 1;
    // 79 + 1 = 80 macroblocks of 16 samples give 1280; below, 44 + 1 = 45 give 720.
    uint32_t pic_width_in_mbs_minus1 = 79;
    uint32_t pic_height_in_map_units_minus1 = 44;
    // When false, a map unit spans two macroblock rows of the frame, so the same 45 units stand
    // for 1440 lines instead of 720.
    bool frame_mbs_only_flag = true;
    bool mb_adaptive_frame_field_flag = false;
    bool frame_cropping_flag = false;
    // Offsets count in crop units, not luma samples. In a 4:2:0 progressive frame a unit is 2
    // samples, so a bottom offset of 4 cuts 1088 lines to 1080.
    uint32_t frame_crop_left_offset = 0, frame_crop_right_offset = 0;
    uint32_t frame_crop_top_offset = 0, frame_crop_bottom_offset = 0;
    bool vui_parameters_present_flag = false;
    // vui_parameters()
    bool aspect_ratio_info_present_flag = false;
    uint32_t aspect_ratio_idc = 0;
    uint32_t sar_width = 0, sar_height = 0;
    bool video_signal_type_present_flag = false;
    bool chroma_loc_info_present_flag = false;
    bool timing_info_present_flag = false;
    uint32_t num_units_in_tick = 1, time_scale = 50;
    bool nal_hrd_parameters_present_flag = false;
    bool vcl_hrd_parameters_present_flag = false;
    // Shared by the NAL and the VCL parameters, so with both flags set the same values are written
    // twice.
    HrdSyntax hrd;
    bool bitstream_restriction_flag = false;
    uint32_t max_bytes_per_pic_denom = 0, max_bits_per_mb_denom = 0;
    uint32_t log2_max_mv_length_horizontal = 16, log2_max_mv_length_vertical = 16;
    uint32_t max_num_reorder_frames = 0, max_dec_frame_buffering = 1;

    // Profiles whose SPS carries the chroma format, bit depths and scaling lists. For others, such
    // as 66 or 77, rbsp() skips these fields whatever their values.
    static bool codes_chroma_format(uint32_t profile) {
        return profile == 100 || profile == 110 || profile == 122 || profile == 144 || profile == 244 ||
               profile == 44 || profile == 83 || profile == 86 || profile == 118 || profile == 128;
    }

    // Writes the deltas as they stand and no count. The reader adds them to a scale that starts at
    // 8, so a list needs 16 or 64 entries, or a delta that brings the scale to 0 and ends it
    // early. Anything shorter makes the reader take the following fields for deltas.
    static void write_scaling_list(BitWriter& w, const ScalingListSyntax& list) {
        for (int32_t d : list.delta_scale) w.se(d);
    }

    static void write_hrd(BitWriter& w, const HrdSyntax& h) {
        w.ue(h.cpb_cnt_minus1).u(4, 4).u(4, 3);
        // The limit of 64 keeps the payload small when a test codes a huge count; a count just
        // past the legal 32 still gets all its entries.
        for (uint32_t i = 0; i <= h.cpb_cnt_minus1 && i < 64; ++i)
            w.ue(h.bit_rate_value_minus1).ue(h.cpb_size_value_minus1).flag(false);
        // The first three are lengths minus one, so 23 stands for 24-bit delays; the last, 24, is
        // the time offset length itself.
        w.u(5, 23).u(5, 23).u(5, 23).u(5, 24);
    }

    std::vector<uint8_t> rbsp() const {
        BitWriter w;
        // The four zero bits complete the byte of constraint flags, so level_idc starts on a byte
        // boundary.
        w.u(8, profile_idc).u(4, constraint_flags).u(4, 0).u(8, level_idc).ue(seq_parameter_set_id);
        if (codes_chroma_format(profile_idc)) {
            w.ue(chroma_format_idc);
            if (chroma_format_idc == 3) w.flag(separate_colour_plane_flag);
            w.ue(bit_depth_luma_minus8).ue(bit_depth_chroma_minus8).flag(false);
            w.flag(seq_scaling_matrix_present_flag);
            if (seq_scaling_matrix_present_flag) {
                // Six 4x4 lists come first, then the two 8x8 lists.
                for (int i = 0; i < 8; ++i) {
                    w.flag(scaling_list[i].present);
                    if (scaling_list[i].present) write_scaling_list(w, scaling_list[i]);
                }
            }
        }
        w.ue(log2_max_frame_num_minus4).ue(pic_order_cnt_type);
        if (pic_order_cnt_type == 0) w.ue(log2_max_pic_order_cnt_lsb_minus4);
        if (pic_order_cnt_type == 1) {
            w.flag(false).se(offset_for_non_ref_pic).se(offset_for_top_to_bottom_field);
            // With three offsets and no override the count is 3; with an override of 256 it is 256
            // and the three offsets still follow.
            w.ue(num_ref_frames_in_pic_order_cnt_cycle_override != UINT32_MAX
                     ? num_ref_frames_in_pic_order_cnt_cycle_override
                     : static_cast<uint32_t>(offset_for_ref_frame.size()));
            for (int32_t o : offset_for_ref_frame) w.se(o);
        }
        w.ue(max_num_ref_frames).flag(false).ue(pic_width_in_mbs_minus1).ue(pic_height_in_map_units_minus1);
        w.flag(frame_mbs_only_flag);
        if (!frame_mbs_only_flag) w.flag(mb_adaptive_frame_field_flag);
        w.flag(true).flag(frame_cropping_flag);  // direct_8x8_inference_flag
        if (frame_cropping_flag)
            w.ue(frame_crop_left_offset)
                .ue(frame_crop_right_offset)
                .ue(frame_crop_top_offset)
                .ue(frame_crop_bottom_offset);
        w.flag(vui_parameters_present_flag);
        if (vui_parameters_present_flag) {
            w.flag(aspect_ratio_info_present_flag);
            if (aspect_ratio_info_present_flag) {
                w.u(8, aspect_ratio_idc);
                // 255 is the code for an explicit ratio; other codes stand for a ratio from a
                // fixed table and carry no width or height.
                if (aspect_ratio_idc == 255) w.u(16, sar_width).u(16, sar_height);
            }
            w.flag(false);  // overscan_info_present_flag
            w.flag(video_signal_type_present_flag);
            if (video_signal_type_present_flag) w.u(3, 5).flag(false).flag(true).u(8, 1).u(8, 1).u(8, 1);
            w.flag(chroma_loc_info_present_flag);
            if (chroma_loc_info_present_flag) w.ue(0).ue(0);
            w.flag(timing_info_present_flag);
            if (timing_info_present_flag) w.u(32, num_units_in_tick).u(32, time_scale).flag(true);
            w.flag(nal_hrd_parameters_present_flag);
            if (nal_hrd_parameters_present_flag) write_hrd(w, hrd);
            w.flag(vcl_hrd_parameters_present_flag);
            if (vcl_hrd_parameters_present_flag) write_hrd(w, hrd);
            // The low-delay flag is coded once if either HRD is present, not once per HRD.
            if (nal_hrd_parameters_present_flag || vcl_hrd_parameters_present_flag) w.flag(false);
            w.flag(false);  // pic_struct_present_flag
            w.flag(bitstream_restriction_flag);
            if (bitstream_restriction_flag) {
                w.flag(true).ue(max_bytes_per_pic_denom).ue(max_bits_per_mb_denom);
                w.ue(log2_max_mv_length_horizontal).ue(log2_max_mv_length_vertical);
                w.ue(max_num_reorder_frames).ue(max_dec_frame_buffering);
            }
        }
        // The payload is returned without emulation prevention bytes; those come in when
        // annexb_nal wraps it.
        return w.trailing_bits().data();
    }
};

struct PpsSyntax {
    uint32_t pic_parameter_set_id = 0;
    uint32_t seq_parameter_set_id = 0;
    bool entropy_coding_mode_flag = false;
    uint32_t num_slice_groups_minus1 = 0;
    uint32_t slice_group_map_type = 0;
    // The vectors are written at their own length, so the caller must match them to the group
    // count: num_slice_groups_minus1 + 1 run lengths here, one rectangle fewer for type 2.
    std::vector<uint32_t> run_length_minus1;       // type 0
    // Both must have the same length, because the writer loops over top_left and indexes
    // bottom_right with it.
    std::vector<uint32_t> top_left, bottom_right;  // type 2
    uint32_t slice_group_change_rate_minus1 = 0;   // types 3..5
    // Kept apart from the length of slice_group_id so that a test can announce more ids than it
    // writes. Six ids need a value of 5.
    uint32_t pic_size_in_map_units_minus1 = 0;     // type 6
    std::vector<uint32_t> slice_group_id;          // type 6, written with the id width
    uint32_t num_ref_idx_l0_default_active_minus1 = 0;
    uint32_t num_ref_idx_l1_default_active_minus1 = 0;
    bool weighted_pred_flag = false;
    uint32_t weighted_bipred_idc = 0;
    int32_t pic_init_qp_minus26 = 0;
    int32_t pic_init_qs_minus26 = 0;
    int32_t chroma_qp_index_offset = -2;
    bool deblocking_filter_control_present_flag = true;
    // The optional tail; absent unless `tail` is set.
    bool tail = false;
    bool transform_8x8_mode_flag = false;
    bool pic_scaling_matrix_present_flag = false;
    ScalingListSyntax scaling_list[8];
    int32_t second_chroma_qp_index_offset = 0;

    std::vector<uint8_t> rbsp() const {
        BitWriter w;
        w.ue(pic_parameter_set_id).ue(seq_parameter_set_id).flag(entropy_coding_mode_flag).flag(false);
        w.ue(num_slice_groups_minus1);
        if (num_slice_groups_minus1 > 0) {
            w.ue(slice_group_map_type);
            if (slice_group_map_type == 0)
                for (uint32_t v : run_length_minus1) w.ue(v);
            if (slice_group_map_type == 2)
                for (size_t i = 0; i < top_left.size(); ++i) w.ue(top_left[i]).ue(bottom_right[i]);
            // The direction flag is fixed at 1. Type 1 matches none of these branches and adds no
            // data.
            if (slice_group_map_type >= 3 && slice_group_map_type <= 5) w.flag(true).ue(slice_group_change_rate_minus1);
            if (slice_group_map_type == 6) {
                w.ue(pic_size_in_map_units_minus1);
                // Finds the smallest width that can hold all group numbers: 3 groups take 2 bits,
                // 8 groups take 3.
                int bits = 0;
                while ((1u << bits) < num_slice_groups_minus1 + 1) ++bits;
                for (uint32_t id : slice_group_id) w.u(bits, id);
            }
        }
        w.ue(num_ref_idx_l0_default_active_minus1).ue(num_ref_idx_l1_default_active_minus1);
        w.flag(weighted_pred_flag).u(2, weighted_bipred_idc);
        w.se(pic_init_qp_minus26).se(pic_init_qs_minus26).se(chroma_qp_index_offset);
        w.flag(deblocking_filter_control_present_flag).flag(false).flag(false);
        // No bit announces the tail. A reader has to tell it from the trailing bits by checking
        // whether more data follows.
        if (tail) {
            w.flag(transform_8x8_mode_flag).flag(pic_scaling_matrix_present_flag);
            if (pic_scaling_matrix_present_flag) {
                // The bool counts as 0 or 1, giving 6 lists without the 8x8 transform and 8 with
                // it.
                for (int i = 0; i < 6 + 2 * transform_8x8_mode_flag; ++i) {
                    w.flag(scaling_list[i].present);
                    if (scaling_list[i].present) SpsSyntax::write_scaling_list(w, scaling_list[i]);
                }
            }
            w.se(second_chroma_qp_index_offset);
        }
        return w.trailing_bits().data();
    }
};

// 0x67 is nal_ref_idc 3 with type 7, an SPS; the PPS default 0x68 differs in its type, 8.
inline std::vector<uint8_t> sps_nal(const SpsSyntax& sps, int start_code_bytes = 4, uint8_t header = 0x67) {
    return annexb_nal({header}, sps.rbsp(), start_code_bytes);
}

inline std::vector<uint8_t> pps_nal(const PpsSyntax& pps, int start_code_bytes = 4, uint8_t header = 0x68) {
    return annexb_nal({header}, pps.rbsp(), start_code_bytes);
}

using H264Checked = Checked<_SVD_H264_CTX>;

inline H264Checked check_h264(const std::vector<uint8_t>& bytes) { return run_checker(svd_h264_check, bytes); }

inline std::vector<uint8_t> config(const SpsSyntax& sps, const PpsSyntax& pps) {
    return concat({sps_nal(sps), pps_nal(pps)});
}

}  // namespace svcp_test

#endif
