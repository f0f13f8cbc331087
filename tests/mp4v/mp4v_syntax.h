// SPDX-License-Identifier: Apache-2.0
// MPEG-4 Part 2 headers built from their syntax values (ISO/IEC 14496-2
// 6.2.2, 6.2.3) and the H.263 picture header start (6.2.5.2).
#ifndef SVCP_TESTS_MP4V_SYNTAX_H
#define SVCP_TESTS_MP4V_SYNTAX_H

#include <cstdint>
#include <vector>

#include "bit_writer.h"

namespace svcp_test {

inline std::vector<uint8_t> start_code(uint8_t code) { return {0x00, 0x00, 0x01, code}; }

// next_start_code(): a zero bit, then ones up to the byte boundary.
inline void next_start_code(BitWriter& w) {
    // The zero bit is written even when the writer is already aligned, which then adds a whole
    // byte 0x7F. From 13 bits, the zero and two ones reach 16.
    w.u(1, 0);
    while (w.bit_count() % 8) w.u(1, 1);
}

inline std::vector<uint8_t> visual_object_sequence(uint8_t profile_and_level_indication) {
    return {0x00, 0x00, 0x01, 0xB0, profile_and_level_indication};
}

// With the defaults the body is 0, 0001, 0 and the stuffing bits 01, which is the single byte 0x09
// behind the start code, five bytes in all.
struct VisualObject {
    bool is_visual_object_identifier = false;
    uint32_t visual_object_verid = 1;
    uint32_t visual_object_priority = 1;
    uint32_t visual_object_type = 1;
    bool video_signal_type = false;
    bool colour_description = false;

    std::vector<uint8_t> bytes() const {
        BitWriter w;
        w.bytes({0x00, 0x00, 0x01, 0xB5});
        w.flag(is_visual_object_identifier);
        // Both values exist in the stream only behind a set identifier flag. Changing
        // visual_object_verid without setting the flag has no effect on the bytes.
        if (is_visual_object_identifier) w.u(4, visual_object_verid).u(3, visual_object_priority);
        w.u(4, visual_object_type);
        w.flag(video_signal_type);
        if (video_signal_type) {
            w.u(3, 5).u(1, 0).flag(colour_description);  // video_format, video_range
            if (colour_description) w.u(8, 1).u(8, 1).u(8, 1);
        }
        next_start_code(w);
        return w.data();
    }
};

// The payload is copied unchanged and gets no stuffing, so a payload that holds 00 00 01 puts a
// start code inside the user data.
inline std::vector<uint8_t> user_data(const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> out = start_code(0xB2);
    // Reserved first: GCC 12 at -O3 otherwise sees the reallocating insert as
    // a copy past the four start-code bytes (a false -Warray-bounds).
    out.reserve(out.size() + payload.size());
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Every marker bit a layer can carry, in the order they are written.
enum VolMarker {
    // The enumerators count up from 0 and are compared with the running marker number in
    // VideoObjectLayer::bytes(), so their order must stay the order of the put_marker() calls.
    kMarkerFirstHalfBitRate,
    kMarkerLatterHalfBitRate,
    kMarkerFirstHalfVbvBufferSize,
    kMarkerFirstHalfVbvOccupancy,
    kMarkerLatterHalfVbvOccupancy,
    kMarkerBeforeTimeIncrementResolution,
    kMarkerAfterTimeIncrementResolution,
    kMarkerBeforeWidth,
    kMarkerAfterWidth,
    kMarkerAfterHeight,
    kMarkerSpriteWidth,
    kMarkerSpriteHeight,
    kMarkerSpriteLeft,
    kMarkerSpriteTop,
    kMarkerComplexityEstimation1,
    kMarkerComplexityEstimation2,
    // Has the value 16, one past the last real marker, so the running number does not reach it and
    // every marker is written as 1.
    kNoZeroMarker,
};

// The defaults give an accepted 176x144 rectangular layer with no optional group, so a test sets
// only what it is about. Fields of a group are written only when the flag or shape that introduces
// the group asks for it.
struct VideoObjectLayer {
    uint8_t start_code_value = 0x20;
    uint32_t video_object_type_indication = 1;
    bool is_object_layer_identifier = false;
    uint32_t video_object_layer_verid = 2;
    uint32_t aspect_ratio_info = 1;
    uint32_t par_width = 0, par_height = 0;
    bool vol_control_parameters = false;
    uint32_t low_delay = 1;
    bool vbv_parameters = false;
    uint32_t video_object_layer_shape = 0;
    uint32_t vop_time_increment_resolution = 25;
    bool fixed_vop_rate = false;
    uint32_t fixed_vop_time_increment = 0;
    uint32_t width = 176, height = 144;
    bool interlaced = false;
    bool obmc_disable = true;
    uint32_t sprite_enable = 0;
    uint32_t no_of_sprite_warping_points = 0;
    bool not_8_bit = false;
    bool quant_type = false;
    bool load_intra_quant_mat = false;
    // Values are written exactly as listed. A list shorter than 64 needs its own closing 0, and
    // the list should stay empty when its load flag is false, since the values are written
    // regardless of the flag.
    std::vector<uint8_t> intra_quant_mat;
    bool load_nonintra_quant_mat = false;
    std::vector<uint8_t> nonintra_quant_mat;
    bool quarter_sample = false;
    bool complexity_estimation_disable = true;
    uint32_t estimation_method = 0;
    bool resync_marker_disable = false;
    bool data_partitioned = false;
    bool reversible_vlc = false;
    bool newpred_enable = false;
    bool reduced_resolution_vop_enable = false;
    bool scalability = false;
    uint32_t hierarchy_type = 0, ref_layer_id = 0, enhancement_type = 0;
    // The eight factors in the two arrays all differ, so a test can tell which set was read and
    // whether two were swapped.
    uint32_t sampling_factors[4] = {1, 2, 3, 4};  // hor n, hor m, vert n, vert m
    uint32_t shape_sampling_factors[4] = {5, 6, 7, 8};
    VolMarker zero_marker = kNoZeroMarker;
    bool end_after_intra_quant_mat = false;  // the segment stops right behind the intra matrix

    // The layer's own verid counts only if it is coded; otherwise the one of the visual object
    // applies. The result decides which elements bytes() writes and how wide sprite_enable is.
    uint32_t verid(uint32_t visual_object_verid) const {
        return is_object_layer_identifier ? video_object_layer_verid : visual_object_verid;
    }

    // The argument must equal the verid of the visual object placed before this layer. Otherwise a
    // reader would expect other elements than those written, and every later bit would shift.
    std::vector<uint8_t> bytes(uint32_t visual_object_verid = 1) const {
        const uint32_t v = verid(visual_object_verid);
        const uint32_t shape = video_object_layer_shape;
        int marker = 0;
        BitWriter w;
        auto put_marker = [&] { w.u(1, marker++ == zero_marker ? 0 : 1); };
        // Moves the number forward over markers of groups that were left out, so later markers
        // keep their enum value. Without vbv_parameters it jumps from 0 to 5.
        auto skip_markers_to = [&](VolMarker m) {
            if (marker < m) marker = m;
        };
        w.bytes({0x00, 0x00, 0x01, start_code_value});
        w.u(1, 0).u(8, video_object_type_indication).flag(is_object_layer_identifier);
        if (is_object_layer_identifier) w.u(4, video_object_layer_verid).u(3, 1);
        w.u(4, aspect_ratio_info);
        if (aspect_ratio_info == 15) w.u(8, par_width).u(8, par_height);
        w.flag(vol_control_parameters);
        if (vol_control_parameters) {
            w.u(2, 1).u(1, low_delay).flag(vbv_parameters);
            if (vbv_parameters) {
                w.u(15, 100);
                put_marker();
                w.u(15, 0);
                put_marker();
                w.u(15, 50);
                put_marker();
                w.u(3, 0).u(11, 20);
                put_marker();
                w.u(15, 0);
                put_marker();
            }
        }
        skip_markers_to(kMarkerBeforeTimeIncrementResolution);
        w.u(2, shape);
        if (shape == 3 && v != 1) w.u(4, 0);
        put_marker();
        w.u(16, vop_time_increment_resolution);
        put_marker();
        w.flag(fixed_vop_rate);
        if (fixed_vop_rate) {
            // Finds the smallest width of at least one bit that holds resolution - 1: for 25, 24
            // >> 4 is 1 and 24 >> 5 is 0, giving 5. The test for >= 2 keeps 0 from wrapping around
            // in the subtraction.
            int n = 1;
            while (vop_time_increment_resolution >= 2 && ((vop_time_increment_resolution - 1) >> n) != 0) ++n;
            w.u(n, fixed_vop_time_increment);
        }
        // A binary-only layer carries no size and ends here, with scalability written only when
        // the verid is not 1.
        if (shape == 2) {
            if (v != 1) {
                w.flag(scalability);
                if (scalability) {
                    w.u(4, ref_layer_id);
                    for (uint32_t f : shape_sampling_factors) w.u(5, f);
                }
            }
            w.flag(resync_marker_disable);
            next_start_code(w);
            return w.data();
        }
        // Only a rectangular layer has a coded size. For the other shapes, the skip below steps
        // over the three size markers.
        if (shape == 0) {
            put_marker();
            w.u(13, width);
            put_marker();
            w.u(13, height);
            put_marker();
        }
        skip_markers_to(kMarkerSpriteWidth);
        // sprite_enable takes one bit under verid 1 and two bits otherwise, so the value 2 needs a
        // verid other than 1.
        w.flag(interlaced).flag(obmc_disable).u(v == 1 ? 1 : 2, sprite_enable);
        if (sprite_enable == 1) {
            // Sprite width, height, left and top, each followed by its own marker, numbers 10 to
            // 13.
            for (uint32_t value : {320u, 240u, 0u, 0u}) {
                w.u(13, value);
                put_marker();
            }
        }
        if (sprite_enable == 1 || sprite_enable == 2) w.u(6, no_of_sprite_warping_points).u(2, 0).u(1, 0);
        if (sprite_enable == 1) w.u(1, 0);    // low_latency_sprite_enable
        if (v != 1 && shape != 0) w.u(1, 1);  // sadct_disable
        w.flag(not_8_bit);
        if (not_8_bit) w.u(4, 10).u(4, 10);
        if (shape == 3) w.u(1, 0).u(1, 0).u(1, 0);
        w.flag(quant_type);
        if (quant_type) {
            w.flag(load_intra_quant_mat);
            for (uint8_t q : intra_quant_mat) w.u(8, q);
            // Returns without the closing stuffing, so the segment stops before the flag for the
            // second matrix.
            if (end_after_intra_quant_mat) return w.data();
            w.flag(load_nonintra_quant_mat);
            for (uint8_t q : nonintra_quant_mat) w.u(8, q);
        }
        if (v != 1) w.flag(quarter_sample);
        w.flag(complexity_estimation_disable);
        skip_markers_to(kMarkerComplexityEstimation1);
        if (!complexity_estimation_disable) {
            // Every group enabled, so each flag bit is present.
            w.u(2, estimation_method);
            // Methods 2 and 3 write nothing beyond the two method bits, so the two complexity
            // markers exist only for methods 0 and 1.
            if (estimation_method <= 1) {
                w.u(1, 0).u(6, 0x3F);
                w.u(1, 0).u(4, 0xF);
                put_marker();
                w.u(1, 0).u(4, 0xF);
                w.u(1, 0).u(6, 0x3F);
                put_marker();
                if (estimation_method == 1) w.u(1, 0).u(2, 3);
            }
        }
        w.flag(resync_marker_disable).flag(data_partitioned);
        if (data_partitioned) w.flag(reversible_vlc);
        if (v != 1) {
            w.flag(newpred_enable);
            if (newpred_enable) w.u(2, 0).u(1, 0);
            w.flag(reduced_resolution_vop_enable);
        }
        w.flag(scalability);
        if (scalability) {
            w.u(1, hierarchy_type).u(4, ref_layer_id).u(1, 1);
            for (uint32_t f : sampling_factors) w.u(5, f);
            w.u(1, enhancement_type);
            // Two set flags, use_ref_shape and use_ref_texture, come before a second set of
            // factors, which only a binary-shape layer with hierarchy_type 0 has.
            if (shape == 1 && hierarchy_type == 0) {
                w.u(1, 1).u(1, 1);
                for (uint32_t f : shape_sampling_factors) w.u(5, f);
            }
        }
        next_start_code(w);
        return w.data();
    }
};

// H.263 picture header up to PTYPE's source_format, padded to 8 bytes.
inline std::vector<uint8_t> h263_picture_header(uint32_t source_format) {
    BitWriter w;
    // These 30 bits put the marker bit and the zero bit that follow into the lowest two bits of
    // byte 3. A test relies on that position.
    w.u(22, 0x20).u(8, 0x11);   // short_video_start_marker, temporal_reference
    w.u(1, 1).u(1, 0).u(3, 0);  // marker_bit, zero_bit, split_screen, document_camera, freeze_release
    w.u(3, source_format).u(1, 0).u(4, 0);
    std::vector<uint8_t> out = w.data();
    // The fields above fill 43 bits, so the last bytes are zero padding.
    out.resize(8, 0);
    return out;
}

}  // namespace svcp_test

#endif
