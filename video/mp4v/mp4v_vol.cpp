// SPDX-License-Identifier: Apache-2.0
// VideoObjectLayer() (ISO/IEC 14496-2 6.2.3) with its quantiser matrices
// and define_vop_complexity_estimation_header(), one function per group of
// the syntax table.
//
// The layer's own fields (bytes 28..95 of the context) are read into a copy
// and written back only when the header has been read to its end, so a layer
// refused half way leaves the previous layer's values.  width, height, sar,
// interlaced, obmc_enabled, not_8_bit, no_of_sprite_warping_points and
// fgs_vol are written into the context at their read.  A layer whose bits end
// before its last element is refused as malformed; fields it would write from
// missing bits are left alone.
#include <cstring>

#include "video/common/video_tables.h"
#include "video/mp4v/mp4v_parse.h"

namespace mp4v {

namespace {

// video_object_type_indication (Table 6-10).
constexpr uint32_t kFineGranularityScalable = 18;
constexpr uint32_t kExtendedPar = 15;
constexpr int kQuantMatrixSize = 64;

// The reader's cache stays in registers only while no call takes the reader
// by reference, so the helpers and groups below that the compiler would
// leave out of line are forced inline.
#define SVCP_VOL_PART __attribute__((always_inline)) inline

// intra_quant_mat / nonintra_quant_mat: up to 64 values in zigzag order, a
// value of 0 ending the list early.  Read to move past them only.
SVCP_VOL_PART void parse_quant_mat(BitReader& b) {
    for (int i = 0; i < kQuantMatrixSize; ++i)
        if (read_bits(b, 8) == 0) return;
}

SVCP_VOL_PART int parse_quant_matrices(BitReader& b, uint32_t video_object_layer_shape) {
    if (read_bits(b, 1) == 1) parse_quant_mat(b);  // load_intra_quant_mat
    if (bit_reader_exhausted(b)) return SVCP_MP4V_MALFORMED;
    if (read_bits(b, 1) == 1) parse_quant_mat(b);  // load_nonintra_quant_mat
    if (bit_reader_exhausted(b)) return SVCP_MP4V_MALFORMED;
    // The per-component matrices of the grayscale alpha planes are not read.
    if (video_object_layer_shape == kShapeGrayscale) return SVCP_MP4V_UNSUPPORTED;
    return SVCP_OK;
}

// Skips n one-bit complexity estimation flags.
SVCP_VOL_PART void skip_flags(BitReader& b, int n) {
    for (int i = 0; i < n; ++i) read_bits(b, 1);
}

// The values only size the VOP headers, so none is kept.  Each *_disable
// bit of 0 is followed by its group's one-bit flags.
SVCP_VOL_PART int parse_define_vop_complexity_estimation_header(BitReader& b) {
    uint32_t estimation_method = read_bits(b, 2);
    if (estimation_method != 0 && estimation_method != 1) return SVCP_OK;
    // shape_complexity_estimation_disable: opaque .. upsampling
    if (read_bits(b, 1) == 0) skip_flags(b, 6);
    // texture_complexity_estimation_set_1_disable: intra_blocks .. not_coded_blocks
    if (read_bits(b, 1) == 0) skip_flags(b, 4);
    if (!read_marker_bit(b)) return SVCP_MP4V_MALFORMED;
    // texture_complexity_estimation_set_2_disable: dct_coefs .. vlc_bits
    if (read_bits(b, 1) == 0) skip_flags(b, 4);
    // motion_compensation_complexity_disable: apm .. halfpel4
    if (read_bits(b, 1) == 0) skip_flags(b, 6);
    if (!read_marker_bit(b)) return SVCP_MP4V_MALFORMED;
    // version2_complexity_estimation_disable: sadct, quarterpel
    if (estimation_method == 1 && read_bits(b, 1) == 0) skip_flags(b, 2);
    return SVCP_OK;
}

// marker_bit, element, marker_bit, element, ... for the VBV parameters and
// the static sprite coordinates: each element followed by a marker.
SVCP_VOL_PART bool read_with_marker(BitReader& b, int n) {
    read_bits(b, n);
    return read_marker_bit(b);
}

void write_back(_SVD_SMP4VD_CTX* ctx, const _SVD_SMP4VD_CTX& layer) {
    std::memcpy(reinterpret_cast<uint8_t*>(ctx) + kVolBlockBegin,
                reinterpret_cast<const uint8_t*>(&layer) + kVolBlockBegin, kVolBlockEnd - kVolBlockBegin);
}

// random_accessible_vol .. aspect_ratio_info with par_width and par_height.
SVCP_VOL_PART int parse_vol_identification(BitReader& b, _SVD_SMP4VD_CTX* ctx, _SVD_SMP4VD_CTX& layer) {
    read_bits(b, 1);  // random_accessible_vol
    uint32_t video_object_type_indication = read_bits(b, 8);
    if (video_object_type_indication == kFineGranularityScalable) {
        ctx->fgs_vol = 1;
        return SVCP_MP4V_UNSUPPORTED;
    }
    if (read_bits(b, 1) == 1) {  // is_object_layer_identifier
        u(b, layer.video_object_layer_verid, 4);
        read_bits(b, 3);  // video_object_layer_priority
    } else {
        layer.video_object_layer_verid = ctx->visual_object_verid;
    }

    uint32_t aspect_ratio_info = read_bits(b, 4);
    uint32_t sar = pixel_aspect_ratio_for(aspect_ratio_info);
    if (aspect_ratio_info == kExtendedPar) {
        uint32_t par_width = read_bits(b, 8);
        uint32_t par_height = read_bits(b, 8);
        sar = pack_sar(par_width, par_height);
    }
    if (b.overrun) return SVCP_MP4V_MALFORMED;
    ctx->sar = sar;
    return SVCP_OK;
}

// vol_control_parameters: chroma_format, low_delay and the vbv_parameters.
SVCP_VOL_PART int parse_vol_control_parameters(BitReader& b, _SVD_SMP4VD_CTX& layer) {
    if (read_bits(b, 1) == 0) {  // vol_control_parameters
        layer.low_delay = 0;
        return SVCP_OK;
    }
    read_bits(b, 2);  // chroma_format
    u(b, layer.low_delay, 1);
    if (read_bits(b, 1) == 1) {                                    // vbv_parameters
        if (!read_with_marker(b, 15)) return SVCP_MP4V_MALFORMED;  // first_half_bit_rate
        if (!read_with_marker(b, 15)) return SVCP_MP4V_MALFORMED;  // latter_half_bit_rate
        if (!read_with_marker(b, 15)) return SVCP_MP4V_MALFORMED;  // first_half_vbv_buffer_size
        read_bits(b, 3);                                           // latter_half_vbv_buffer_size
        if (!read_with_marker(b, 11)) return SVCP_MP4V_MALFORMED;  // first_half_vbv_occupancy
        if (!read_with_marker(b, 15)) return SVCP_MP4V_MALFORMED;  // latter_half_vbv_occupancy
    }
    return SVCP_OK;
}

// video_object_layer_shape .. fixed_vop_time_increment.
SVCP_VOL_PART int parse_vol_shape_and_time(BitReader& b, _SVD_SMP4VD_CTX& layer) {
    u(b, layer.video_object_layer_shape, 2);
    if (layer.video_object_layer_shape == kShapeGrayscale && layer.video_object_layer_verid != 1)
        read_bits(b, 4);  // video_object_layer_shape_extension

    if (!read_marker_bit(b)) return SVCP_MP4V_MALFORMED;
    u(b, layer.vop_time_increment_resolution, 16);
    if (!read_marker_bit(b)) return SVCP_MP4V_MALFORMED;
    layer.vop_time_increment_bits = derive_vop_time_increment_bits(layer.vop_time_increment_resolution);
    if (read_bits(b, 1) == 1)                                           // fixed_vop_rate
        read_bits(b, static_cast<int>(layer.vop_time_increment_bits));  // fixed_vop_time_increment
    return SVCP_OK;
}

// video_object_layer_width and video_object_layer_height between their
// marker bits (rectangular layers).
SVCP_VOL_PART int parse_vol_size(BitReader& b, _SVD_SMP4VD_CTX* ctx, _SVD_SMP4VD_CTX& layer) {
    if (!read_marker_bit(b)) return SVCP_MP4V_MALFORMED;
    uint32_t video_object_layer_width = read_bits(b, 13);
    if (b.overrun) return SVCP_MP4V_MALFORMED;
    ctx->width = static_cast<int32_t>(video_object_layer_width);
    layer.video_object_layer_width = static_cast<uint16_t>(video_object_layer_width);
    if (!read_marker_bit(b)) return SVCP_MP4V_MALFORMED;
    uint32_t video_object_layer_height = read_bits(b, 13);
    if (b.overrun) return SVCP_MP4V_MALFORMED;
    ctx->height = static_cast<int32_t>(video_object_layer_height);
    layer.video_object_layer_height = static_cast<uint16_t>(video_object_layer_height);
    if (!read_marker_bit(b)) return SVCP_MP4V_MALFORMED;
    return SVCP_OK;
}

// interlaced, obmc_disable, and sprite_enable with the sprite parameters.
SVCP_VOL_PART int parse_vol_interlacing_and_sprite(BitReader& b, _SVD_SMP4VD_CTX* ctx, _SVD_SMP4VD_CTX& layer) {
    uint32_t interlaced = read_bits(b, 1);
    uint32_t obmc_disable = read_bits(b, 1);
    if (b.overrun) return SVCP_MP4V_MALFORMED;
    if (interlaced == 1) ctx->interlaced = 1;  // never cleared by a later progressive layer
    ctx->obmc_enabled = obmc_disable == 0 ? 1 : 0;

    u(b, layer.sprite_enable, layer.video_object_layer_verid == 1 ? 1 : 2);
    if (b.overrun) return SVCP_MP4V_MALFORMED;
    const uint32_t sprite_enable = layer.sprite_enable;
    ctx->no_of_sprite_warping_points = 0;
    if (sprite_enable == kSpriteStatic) {
        if (!read_with_marker(b, 13)) return SVCP_MP4V_MALFORMED;  // sprite_width
        if (!read_with_marker(b, 13)) return SVCP_MP4V_MALFORMED;  // sprite_height
        if (!read_with_marker(b, 13)) return SVCP_MP4V_MALFORMED;  // sprite_left_coordinate
        if (!read_with_marker(b, 13)) return SVCP_MP4V_MALFORMED;  // sprite_top_coordinate
    }
    if (sprite_enable == kSpriteStatic || sprite_enable == kSpriteGmc) {
        uint32_t no_of_sprite_warping_points = read_bits(b, 6);
        read_bits(b, 2);  // sprite_warping_accuracy
        read_bits(b, 1);  // sprite_brightness_change
        if (b.overrun) return SVCP_MP4V_MALFORMED;
        ctx->no_of_sprite_warping_points = static_cast<uint8_t>(no_of_sprite_warping_points);
        if (sprite_enable == kSpriteStatic) read_bits(b, 1);  // low_latency_sprite_enable
    }
    return SVCP_OK;
}

// sadct_disable, not_8_bit with quant_precision and bits_per_pixel, and the
// grayscale composition flags.
SVCP_VOL_PART int parse_vol_sample_format(BitReader& b, _SVD_SMP4VD_CTX* ctx, const _SVD_SMP4VD_CTX& layer) {
    const uint32_t shape = layer.video_object_layer_shape;
    if (layer.video_object_layer_verid != 1 && shape != kShapeRectangular) read_bits(b, 1);  // sadct_disable

    uint32_t not_8_bit = read_bits(b, 1);
    if (b.overrun) return SVCP_MP4V_MALFORMED;
    ctx->not_8_bit = static_cast<uint8_t>(not_8_bit);
    if (not_8_bit == 1) {
        read_bits(b, 4);  // quant_precision
        read_bits(b, 4);  // bits_per_pixel
    }
    if (shape == kShapeGrayscale) {
        read_bits(b, 1);  // no_gray_quant_update
        read_bits(b, 1);  // composition_method
        read_bits(b, 1);  // linear_composition
    }
    return SVCP_OK;
}

// quant_type .. reduced_resolution_vop_enable: the texture coding tools.
SVCP_VOL_PART int parse_vol_coding_tools(BitReader& b, _SVD_SMP4VD_CTX& layer) {
    const uint32_t verid = layer.video_object_layer_verid;
    u(b, layer.quant_type, 1);
    if (layer.quant_type == 1) {
        int r = parse_quant_matrices(b, layer.video_object_layer_shape);
        if (r != SVCP_OK) return r;
    }
    if (verid != 1)
        u(b, layer.quarter_sample, 1);
    else
        layer.quarter_sample = 0;
    u(b, layer.complexity_estimation_disable, 1);
    if (layer.complexity_estimation_disable == 0) {
        int r = parse_define_vop_complexity_estimation_header(b);
        if (r != SVCP_OK) return r;
    }
    u(b, layer.resync_marker_disable, 1);
    u(b, layer.data_partitioned, 1);
    if (layer.data_partitioned == 1) u(b, layer.reversible_vlc, 1);
    layer.newpred_enable = 0;
    layer.reduced_resolution_vop_enable = 0;
    if (verid != 1) {
        u(b, layer.newpred_enable, 1);
        if (layer.newpred_enable == 1) {
            read_bits(b, 2);  // requested_upstream_message_type
            read_bits(b, 1);  // newpred_segment_type
        }
        u(b, layer.reduced_resolution_vop_enable, 1);
    }
    return SVCP_OK;
}

// scalability with its enhancement layer parameters.
SVCP_VOL_PART void parse_vol_scalability(BitReader& b, _SVD_SMP4VD_CTX& layer) {
    u(b, layer.scalability, 1);
    if (layer.scalability != 1) return;
    u(b, layer.hierarchy_type, 1);
    u(b, layer.ref_layer_id, 4);
    u(b, layer.ref_layer_sampling_direc, 1);
    u(b, layer.hor_sampling_factor_n, 5);
    u(b, layer.hor_sampling_factor_m, 5);
    u(b, layer.vert_sampling_factor_n, 5);
    u(b, layer.vert_sampling_factor_m, 5);
    u(b, layer.enhancement_type, 1);
    if (layer.video_object_layer_shape == kShapeBinary && layer.hierarchy_type == 0) {
        u(b, layer.use_ref_shape, 1);
        u(b, layer.use_ref_texture, 1);
        u(b, layer.hor_sampling_factor_n, 5);   // shape_hor_sampling_factor_n
        u(b, layer.hor_sampling_factor_m, 5);   // shape_hor_sampling_factor_m
        u(b, layer.vert_sampling_factor_n, 5);  // shape_vert_sampling_factor_n
        u(b, layer.vert_sampling_factor_m, 5);  // shape_vert_sampling_factor_m
    }
}

// The tail of a binary-only layer: no size, no texture coding tools.
SVCP_VOL_PART int parse_binary_only_tail(BitReader& b, _SVD_SMP4VD_CTX* ctx, _SVD_SMP4VD_CTX& layer) {
    if (layer.video_object_layer_verid != 1) {
        u(b, layer.scalability, 1);
        if (layer.scalability == 1) {
            u(b, layer.ref_layer_id, 4);
            u(b, layer.hor_sampling_factor_n, 5);   // shape_hor_sampling_factor_n
            u(b, layer.hor_sampling_factor_m, 5);   // shape_hor_sampling_factor_m
            u(b, layer.vert_sampling_factor_n, 5);  // shape_vert_sampling_factor_n
            u(b, layer.vert_sampling_factor_m, 5);  // shape_vert_sampling_factor_m
        }
    }
    u(b, layer.resync_marker_disable, 1);
    if (b.overrun) return SVCP_MP4V_MALFORMED;
    write_back(ctx, layer);
    return SVCP_OK;
}

}  // namespace

#undef SVCP_VOL_PART

int parse_video_object_layer(_SCMN_BSR* record, _SVD_SMP4VD_CTX* ctx) {
    _SVD_SMP4VD_CTX layer = *ctx;
    BitReader b = bit_reader(record);

    int r = parse_vol_identification(b, ctx, layer);
    if (r == SVCP_OK) r = parse_vol_control_parameters(b, layer);
    if (r == SVCP_OK) r = parse_vol_shape_and_time(b, layer);
    if (r != SVCP_OK) return r;
    if (layer.video_object_layer_shape == kShapeBinaryOnly) return parse_binary_only_tail(b, ctx, layer);

    if (layer.video_object_layer_shape == kShapeRectangular) r = parse_vol_size(b, ctx, layer);
    if (r == SVCP_OK) r = parse_vol_interlacing_and_sprite(b, ctx, layer);
    if (r == SVCP_OK) r = parse_vol_sample_format(b, ctx, layer);
    if (r == SVCP_OK) r = parse_vol_coding_tools(b, layer);
    if (r != SVCP_OK) return r;
    parse_vol_scalability(b, layer);
    if (b.overrun) return SVCP_MP4V_MALFORMED;
    write_back(ctx, layer);
    return SVCP_OK;
}

}  // namespace mp4v
