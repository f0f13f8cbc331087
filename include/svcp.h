// SPDX-License-Identifier: Apache-2.0
/*
 * svcp: stream configuration check for the device's video and audio decoders.
 *
 * The media framework calls the three entry points (svid_config_parser,
 * saud_config_parser, svid_get_mm_spec) with records it owns.  Every record
 * below crosses the library boundary: field order, widths and byte positions
 * are the device's ABI and are pinned with static_asserts at the end of this
 * header.
 *
 * The header is C99 as well as C++11 and later.  C++ sees the records of the
 * framework in namespace android and every exported function; C sees the same
 * records, each also under its name as a typedef, and the functions of C
 * linkage.  The two views lay every record out byte for byte alike.
 */
#ifndef SVCP_H
#define SVCP_H

#include <stddef.h>
#include <stdint.h>

#include "svcp_version.h"

#define SVCP_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define SVCP_ENUM(type) enum : type
#define SVCP_ALIGN8 alignas(8)
#define SVCP_ANDROID android::
#define SVCP_PIN(condition, what) static_assert(condition, what)
#else
#define SVCP_ENUM(type) enum
#define SVCP_ALIGN8 __attribute__((aligned(8)))
#define SVCP_ANDROID
/* C99 has no static_assert: an array of negative size stops the build. */
#define SVCP_PIN_NAME_(line) svcp_layout_pin_##line
#define SVCP_PIN_NAME(line) SVCP_PIN_NAME_(line)
#define SVCP_PIN(condition, what) typedef char SVCP_PIN_NAME(__LINE__)[(condition) ? 1 : -1]
typedef struct SConfigParserIn SConfigParserIn;
typedef struct SVidConfigParserOut SVidConfigParserOut;
typedef struct SAudConfigParserOut SAudConfigParserOut;
typedef struct _SVD_SMP4VD_CTX _SVD_SMP4VD_CTX;
typedef struct _SVD_H264_SPS _SVD_H264_SPS;
typedef struct _SVD_H264_PPS _SVD_H264_PPS;
typedef struct _SVD_H264_CTX _SVD_H264_CTX;
typedef struct _SVD_WMV_CTX _SVD_WMV_CTX;
typedef struct _SVD_VP8_CTX _SVD_VP8_CTX;
typedef struct _SVD_HEVC_CTX _SVD_HEVC_CTX;
typedef struct _SVD_VP9_CTX _SVD_VP9_CTX;
#endif

/* ------------------------------------------------------------------------ */
/* Result codes                                                              */
/* ------------------------------------------------------------------------ */

SVCP_ENUM(int) {
    SVCP_OK = 0,
    SVCP_VP8_NO_INPUT = 1,      /* svd_vp8_check: no data, size 0, no context */
    SVCP_NO_HEADER = 2,         /* nothing usable in the data */
    SVCP_VP9_TOO_SHORT = -1,    /* svd_vp9_check: fewer than 3 bytes */
    SVCP_MP4V_UNSUPPORTED = -3, /* svd_mp4v_check: header kind the decoder lacks */
    SVCP_MP4V_MALFORMED = -5,   /* svd_mp4v_check: marker bit 0, truncated header */
    SVCP_SPEC_REFUSED = -100,   /* capability check refusal; unknown query code */
    SVCP_NO_CONTEXT = -102,
    SVCP_H264_ERROR = -104,
    SVCP_MP4V_ERROR = -105,
    SVCP_WMV_ERROR = -107,
    SVCP_REFUSED = -108, /* svid_config_parser: capability check refused */
    SVCP_MEDIA_TYPE_UNSUPPORTED = -109,
    SVCP_VP8_ERROR = -111,
    SVCP_SIZE_MISMATCH = -112, /* query answer size; svd_vp9_check without input */
    SVCP_HEVC_ERROR = -114,
    SVCP_VP9_ERROR = -115,
    SVCP_VP9_UNUSABLE = -116,
    SVCP_AUD_UNSUPPORTED = -200,
    SVCP_AUD_TOO_SHORT = -202,
    SVCP_AUD_NO_DATA = -203,
};

/* ------------------------------------------------------------------------ */
/* Media types (assigned by the common media library's FourCC map)          */
/* ------------------------------------------------------------------------ */

SVCP_ENUM(int) {
    SVCP_MT_NONE = 0,
    SVCP_MT_MPEG4 = 102,
    SVCP_MT_H264 = 104,
    SVCP_MT_VC1 = 107,
    SVCP_MT_WMV3 = 118,
    SVCP_MT_VP8 = 119,
    SVCP_MT_HEVC = 120,
    SVCP_MT_VP9 = 121,
    SVCP_MT_AAC = 306,
    SVCP_MT_AAC2 = 320,
    SVCP_MT_WMA1 = 312,
    SVCP_MT_WMA2 = 313,
    SVCP_MT_WMA3 = 316,
    SVCP_MT_RA1 = 331,
    SVCP_MT_RA2 = 332,
};

/* Capability query codes of svid_get_mm_spec, and the size in bytes of each
 * answer (unsigned 32-bit words in native byte order). */
SVCP_ENUM(int) {
    SVCP_QUERY_SUPPORT_CODEC = 100,  /* one word: SVCP_CODEC_SUPPORTED or 0 */
    SVCP_QUERY_MAX_RESOLUTION = 101, /* four words: width, height, height, width */
    SVCP_QUERY_CODEC_DETAILS = 102,  /* one word: the codec-details flag, 0 or 1 */
    SVCP_SUPPORT_CODEC_ANSWER_SIZE = 4,
    SVCP_MAX_RESOLUTION_ANSWER_SIZE = 16,
    SVCP_CODEC_DETAILS_ANSWER_SIZE = 4,
};

SVCP_ENUM(uint32_t) {
    SVCP_CODEC_UNSUPPORTED = 0,
    SVCP_CODEC_SUPPORTED = 1,
};

/* Tags of the library's log lines. */
#define SVCP_LOG_TAG "SVCP"               /* svcp_log */
#define SVCP_CODEC_LOG_TAG "MM_CODEC_CHK" /* the dispatch's context guard */
#define SVCP_SPEC_LOG_TAG "MM_SPEC_CHK"   /* capability check and queries */

/* svcp_log levels. */
SVCP_ENUM(int) {
    SVCP_LOG_INFO = 1,
    SVCP_LOG_WARN = 2,
    SVCP_LOG_ERROR = 3,
};

/* ------------------------------------------------------------------------ */
/* Framework-facing records                                                  */
/* ------------------------------------------------------------------------ */

struct SConfigParserIn {
    unsigned char* data; /* configuration bytes, read in place */
    uint32_t size;
    uint32_t fourcc; /* bit 31 is the caller's flag */
};

/* The caller's flag bit of SConfigParserIn.fourcc: the video entry point
 * moves it into SVidConfigParserOut.fourcc_flag; no FourCC map sees it. */
#ifdef __cplusplus
enum : uint32_t { SVCP_FOURCC_FLAG = 0x80000000u };

/* A FourCC as the map takes it: the first character in the top byte
 * (svcp_fourcc("avc1") is 0x61766331). */
constexpr uint32_t svcp_fourcc(const char (&text)[5]) {
    return uint32_t{static_cast<unsigned char>(text[0])} << 24 | uint32_t{static_cast<unsigned char>(text[1])} << 16 |
           uint32_t{static_cast<unsigned char>(text[2])} << 8 | uint32_t{static_cast<unsigned char>(text[3])};
}
#else
/* C99 enumerators are ints: the flag is a macro of the same value there. */
#define SVCP_FOURCC_FLAG ((uint32_t)0x80000000u)
#endif

#ifdef __cplusplus
namespace android {
#endif

struct SVidConfigParserOut {
    uint32_t width;
    uint32_t height;
    uint32_t profile;
    uint32_t level;
    uint32_t fourcc_flag;
    uint32_t sar; /* horizontal << 16 | vertical; 0 when not given */
    uint32_t data_partitioned;
    uint32_t interlaced;
    uint32_t reserved[4];
    void* ctx; /* the running call's check context; null on return */
};

struct SAudConfigParserOut {
    uint32_t format;
    uint32_t sample_rate;
    uint32_t channels;
    uint32_t reserved[8];
};

#ifdef __cplusplus
}  // namespace android
#endif

/* ------------------------------------------------------------------------ */
/* Check contexts                                                            */
/* ------------------------------------------------------------------------ */

/* sprite_enable of the video object layer (ISO/IEC 14496-2 Table 6-15). */
SVCP_ENUM(uint8_t) {
    SVCP_SPRITE_NONE = 0,
    SVCP_SPRITE_STATIC = 1,
    SVCP_SPRITE_GMC = 2, /* global motion compensation */
};

/* MPEG-4 Part 2 / H.263 short video header (ISO/IEC 14496-2). */
struct _SVD_SMP4VD_CTX {
    int32_t width; /* -1 until a header gives it */
    int32_t height;
    uint32_t profile; /* profile_and_level_indication */
    uint32_t level;   /* the same value */
    uint8_t obmc_enabled;
    uint8_t not_8_bit;
    uint8_t no_of_sprite_warping_points;
    uint8_t interlaced;
    uint8_t fgs_vol;
    uint8_t packed_bitstream;
    uint8_t short_video_header;
    uint8_t reserved0;
    uint32_t sar;
    /* Bytes 28..95: the video object layer block, written back only when a
     * video_object_layer() header is parsed to its end. */
    uint8_t video_object_layer_verid;
    uint8_t low_delay;
    uint8_t video_object_layer_shape;
    uint8_t reserved1;
    uint16_t vop_time_increment_resolution;
    uint16_t video_object_layer_width;
    uint16_t video_object_layer_height;
    uint8_t sprite_enable; /* SVCP_SPRITE_* */
    uint8_t quant_type;
    uint8_t quarter_sample;
    uint8_t complexity_estimation_disable;
    uint8_t resync_marker_disable;
    uint8_t data_partitioned;
    uint8_t reversible_vlc;
    uint8_t newpred_enable;
    uint8_t reduced_resolution_vop_enable;
    uint8_t scalability;
    uint8_t shape_complexity_estimation_disable;
    uint8_t texture_complexity_estimation_set_1_disable;
    uint8_t texture_complexity_estimation_set_2_disable;
    uint8_t motion_compensation_complexity_disable;
    uint8_t version2_complexity_estimation_disable;
    uint8_t marker_bit;
    uint8_t reserved2[2];
    uint8_t estimation_method;
    uint8_t opaque;
    uint8_t transparent;
    uint8_t intra_cae;
    uint8_t inter_cae;
    uint8_t no_update;
    uint8_t upsampling;
    uint8_t intra_blocks;
    uint8_t inter_blocks;
    uint8_t inter4v_blocks;
    uint8_t not_coded_blocks;
    uint8_t dct_coefs;
    uint8_t dct_lines;
    uint8_t vlc_symbols;
    uint8_t vlc_bits;
    uint8_t apm;
    uint8_t npm;
    uint8_t interpolate_mc_q;
    uint8_t forw_back_mc_q;
    uint8_t halfpel2;
    uint8_t halfpel4;
    uint8_t sadct;
    uint8_t quarterpel;
    uint8_t reserved3;
    uint8_t hierarchy_type;
    uint8_t ref_layer_id;
    uint8_t ref_layer_sampling_direc;
    uint8_t use_ref_shape;
    uint8_t use_ref_texture;
    uint8_t hor_sampling_factor_n;
    uint8_t hor_sampling_factor_m;
    uint8_t vert_sampling_factor_n;
    uint8_t vert_sampling_factor_m;
    uint8_t enhancement_type;
    uint8_t reserved4[2];
    uint32_t vop_time_increment_bits;
    /* End of the video object layer block. */
    uint8_t visual_object_verid;
    uint8_t visual_object_priority;
    uint8_t reserved5[2];
};

/* H.264 sequence parameter set (7.3.2.1.1, E.1.1). */
struct _SVD_H264_SPS {
    uint8_t profile_idc;
    uint8_t constraint_set0_flag;
    uint8_t constraint_set1_flag;
    uint8_t constraint_set2_flag;
    uint8_t constraint_set3_flag;
    uint8_t level_idc;
    uint8_t seq_parameter_set_id;
    uint8_t chroma_format_idc;
    uint8_t separate_colour_plane_flag;
    uint8_t bit_depth_luma_minus8;
    uint8_t bit_depth_chroma_minus8;
    uint8_t qpprime_y_zero_transform_bypass_flag;
    uint8_t seq_scaling_matrix_present_flag;
    uint8_t reserved[3];
    uint8_t seq_scaling_list_present_flag[8];
    uint8_t ScalingList4x4[6][16]; /* raster order */
    uint8_t ScalingList8x8[2][64];
    uint8_t UseDefaultScalingMatrix4x4Flag[6];
    uint8_t UseDefaultScalingMatrix8x8Flag[2];
    uint8_t log2_max_frame_num_minus4;
    uint8_t pic_order_cnt_type;
    uint8_t log2_max_pic_order_cnt_lsb_minus4;
    uint8_t delta_pic_order_always_zero_flag;
    uint8_t num_ref_frames_in_pic_order_cnt_cycle;
    uint8_t max_num_ref_frames;
    uint8_t gaps_in_frame_num_value_allowed_flag;
    uint8_t frame_mbs_only_flag;
    uint8_t mb_adaptive_frame_field_flag;
    uint8_t direct_8x8_inference_flag;
    uint8_t frame_cropping_flag;
    uint16_t pic_width_in_mbs_minus1;
    uint16_t pic_height_in_map_units_minus1;
    uint16_t frame_crop_left_offset;
    uint16_t frame_crop_right_offset;
    uint16_t frame_crop_top_offset;
    uint16_t frame_crop_bottom_offset;
    int32_t offset_for_non_ref_pic;
    int32_t offset_for_top_to_bottom_field;
    int32_t offset_for_ref_frame[16];
    uint8_t vui_parameters_present_flag;
    uint8_t aspect_ratio_info_present_flag;
    uint8_t aspect_ratio_idc;
    uint16_t sar_width;
    uint16_t sar_height;
    uint8_t overscan_info_present_flag;
    uint8_t video_signal_type_present_flag;
    uint8_t chroma_loc_info_present_flag;
    uint8_t timing_info_present_flag;
    uint8_t fixed_frame_rate_flag;
    uint8_t nal_hrd_parameters_present_flag;
    uint8_t vcl_hrd_parameters_present_flag;
    uint8_t pic_struct_present_flag;
    uint8_t bitstream_restriction_flag;
    uint8_t motion_vectors_over_pic_boundaries_flag;
    uint8_t max_bytes_per_pic_denom;
    uint8_t max_bits_per_mb_denom;
    uint8_t log2_max_mv_length_horizontal;
    uint8_t log2_max_mv_length_vertical;
    uint8_t max_num_reorder_frames;
    uint8_t max_dec_frame_buffering;
    uint32_t num_units_in_tick;
    uint32_t time_scale;
};

/* H.264 picture parameter set (7.3.2.2). */
struct _SVD_H264_PPS {
    uint8_t pic_parameter_set_id;
    uint8_t seq_parameter_set_id;
    uint8_t entropy_coding_mode_flag;
    uint8_t bottom_field_pic_order_in_frame_present_flag;
    uint8_t slice_group_map_type;
    uint8_t slice_group_change_direction_flag;
    uint8_t weighted_pred_flag;
    uint8_t weighted_bipred_idc;
    int8_t pic_init_qp_minus26;
    int8_t pic_init_qs_minus26;
    int8_t chroma_qp_index_offset;
    uint8_t deblocking_filter_control_present_flag;
    uint8_t constrained_intra_pred_flag;
    uint8_t redundant_pic_cnt_present_flag;
    uint8_t transform_8x8_mode_flag;
    uint8_t pic_scaling_matrix_present_flag;
    uint8_t pic_scaling_list_present_flag[8];
    uint8_t ScalingList4x4[6][16];
    uint8_t ScalingList8x8[2][64];
    uint8_t UseDefaultScalingMatrix4x4Flag[6];
    uint8_t UseDefaultScalingMatrix8x8Flag[2];
    int8_t second_chroma_qp_index_offset;
    uint8_t num_slice_groups_minus1;
    uint8_t num_ref_idx_l0_default_active_minus1;
    uint8_t num_ref_idx_l1_default_active_minus1;
    uint16_t slice_group_change_rate_minus1;
    uint16_t pic_size_in_map_units_minus1;
    uint16_t run_length_minus1[8];
    uint16_t top_left[7];
    uint16_t bottom_right[7];
    uint16_t* slice_group_id; /* live only while a PPS is parsed */
};

struct _SVD_H264_CTX {
    _SVD_H264_SPS sps;
    _SVD_H264_PPS pps;
    uint32_t width;  /* cropped frame width */
    uint32_t height; /* cropped frame height */
    uint32_t sar;
};

/* VC-1 / WMV9 (SMPTE 421M). */
struct _SVD_WMV_CTX {
    uint32_t width;
    uint32_t height;
    uint32_t profile; /* 12 advanced; else simple/main PROFILE */
    uint32_t interlace;
    uint32_t sar;
    uint32_t reserved[3];
};

/* VP8 key frame (RFC 6386, 9.1). */
struct _SVD_VP8_CTX {
    uint32_t width;
    uint32_t height;
    uint32_t version;
    uint8_t frame_type;
    uint8_t reserved[3];
};

/* HEVC sequence and picture parameter sets (H.265 7.3.2.2, 7.3.2.3, 7.3.3). */
struct _SVD_HEVC_CTX {
    uint8_t sps_video_parameter_set_id;
    uint8_t sps_max_sub_layers_minus1;
    uint8_t sps_temporal_id_nesting_flag;
    uint8_t sps_seq_parameter_set_id;
    uint8_t chroma_format_idc;
    uint8_t separate_colour_plane_flag;
    uint8_t reserved0[2];
    uint32_t pic_width_in_luma_samples;
    uint32_t pic_height_in_luma_samples;
    uint16_t conformance_window_flag;
    uint16_t conf_win_left_offset;
    uint16_t conf_win_right_offset;
    uint16_t conf_win_top_offset;
    uint16_t conf_win_bottom_offset;
    uint8_t bit_depth_luma_minus8;
    uint8_t bit_depth_chroma_minus8;
    uint8_t log2_max_pic_order_cnt_lsb_minus4;
    uint8_t sps_sub_layer_ordering_info_present_flag;
    uint8_t sps_max_dec_pic_buffering_minus1[7];
    uint8_t sps_max_num_reorder_pics[7];
    uint32_t sps_max_latency_increase_plus1[7];
    uint8_t reserved1[90];
    /* profile_tier_level() of the SPS, bytes 162..574 */
    uint8_t general_profile_space;
    uint8_t general_tier_flag;
    uint8_t general_profile_idc;
    uint8_t general_profile_compatibility_flag[32];
    uint8_t general_progressive_source_flag;
    uint8_t general_interlaced_source_flag;
    uint8_t general_non_packed_constraint_flag;
    uint8_t general_frame_only_constraint_flag;
    uint8_t reserved2[7];
    /* 64-bit fields aligned to 8 on every ABI so the layout never moves. */
    SVCP_ALIGN8 uint64_t general_reserved_zero_44bits;
    uint8_t general_level_idc;
    uint8_t sub_layer_profile_present_flag[7];
    uint8_t sub_layer_level_present_flag[7];
    uint8_t reserved_zero_2bits[8];
    uint8_t sub_layer_profile_space[7];
    uint8_t sub_layer_tier_flag[7];
    uint8_t sub_layer_profile_idc[7];
    uint8_t sub_layer_profile_compatibility_flag[7][32];
    uint8_t sub_layer_progressive_source_flag[7];
    uint8_t sub_layer_interlaced_source_flag[7];
    uint8_t sub_layer_non_packed_constraint_flag[7];
    uint8_t sub_layer_frame_only_constraint_flag[7];
    SVCP_ALIGN8 uint64_t sub_layer_reserved_zero_44bits[7];
    uint8_t sub_layer_level_idc[7];
    uint8_t reserved3[465];
    /* PPS, bytes 1040..3223 */
    uint8_t pps_pic_parameter_set_id;
    uint8_t pps_seq_parameter_set_id;
    uint8_t dependent_slice_segments_enabled_flag;
    uint8_t output_flag_present_flag;
    uint8_t num_extra_slice_header_bits;
    uint8_t sign_data_hiding_enabled_flag;
    uint8_t cabac_init_present_flag;
    uint8_t num_ref_idx_l0_default_active_minus1;
    uint8_t num_ref_idx_l1_default_active_minus1;
    int8_t init_qp_minus26;
    uint8_t constrained_intra_pred_flag;
    uint8_t transform_skip_enabled_flag;
    uint8_t cu_qp_delta_enabled_flag;
    uint8_t diff_cu_qp_delta_depth;
    int8_t pps_cb_qp_offset;
    int8_t pps_cr_qp_offset;
    uint8_t pps_slice_chroma_qp_offsets_present_flag;
    uint8_t weighted_pred_flag;
    uint8_t weighted_bipred_flag;
    uint8_t transquant_bypass_enabled_flag;
    uint8_t tiles_enabled_flag;
    uint8_t entropy_coding_sync_enabled_flag;
    uint8_t num_tile_columns_minus1;
    uint8_t num_tile_rows_minus1;
    uint8_t uniform_spacing_flag;
    uint8_t column_width_minus1[1024];
    uint8_t row_height_minus1[1024];
    uint8_t loop_filter_across_tiles_enabled_flag;
    uint8_t pps_loop_filter_across_slices_enabled_flag;
    uint8_t deblocking_filter_control_present_flag;
    uint8_t deblocking_filter_override_enabled_flag;
    uint8_t pps_deblocking_filter_disabled_flag;
    int8_t pps_beta_offset_div2;
    int8_t pps_tc_offset_div2;
    uint8_t pps_scaling_list_data_present_flag;
    uint8_t lists_modification_present_flag;
    uint8_t log2_parallel_merge_level_minus2;
    uint8_t slice_segment_header_extension_present_flag;
    uint8_t pps_extension_flag;
    uint8_t reserved4;
    uint8_t scaling_list_pred_mode_flag[4][6];
    uint8_t scaling_list_pred_matrix_id_delta[4][6];
    int16_t scaling_list_dc_coef_minus8[2][6]; /* sizeId 2 and 3 */
    uint8_t reserved5[24];
    int16_t scaling_list_delta_coef; /* the last delta read */
    /* derived */
    uint32_t width;
    uint32_t height;
    uint32_t sar; /* always 0 */
    uint8_t reserved6[4];
};

/* VP9 uncompressed header of a key frame. */
struct _SVD_VP9_CTX {
    uint32_t width;
    uint32_t height;
    uint8_t profile;
    uint8_t frame_type;
    uint8_t bit_depth;   /* 0: 8 bits, 1: 10 bits, 2: 12 bits */
    uint8_t color_space; /* 7 is CS_RGB */
};

/* ------------------------------------------------------------------------ */
/* Exported functions                                                        */
/* ------------------------------------------------------------------------ */

/* Beside each function: every result code it can return (its documented
 * set).  No function returns a code outside its set, whatever the input. */

#ifdef __cplusplus
extern "C" {
#endif
/* SVCP_OK (also for a FourCC outside the video set), SVCP_VP8_NO_INPUT,
 * SVCP_NO_HEADER, SVCP_NO_CONTEXT, SVCP_H264_ERROR, SVCP_MP4V_ERROR,
 * SVCP_WMV_ERROR, SVCP_REFUSED, SVCP_VP8_ERROR, SVCP_HEVC_ERROR,
 * SVCP_VP9_ERROR. */
SVCP_API int svid_config_parser(SConfigParserIn* in, SVCP_ANDROID SVidConfigParserOut* out);
/* As codec_vid_check_codec. */
SVCP_API int svid_check_codec(unsigned char* data, unsigned int size, int media_type, void* ctx);
/* A context of the media type's record, or null outside the video set. */
SVCP_API void* chk_alloc_ctx(int media_type);
/* Always 0. */
SVCP_API int chk_free_ctx(void* ctx);
/* The media type; SVCP_MT_NONE for a FourCC the map does not hold. */
SVCP_API int chk_fcc2mt(unsigned int fourcc);
/* SVCP_OK, SVCP_SPEC_REFUSED (unknown query code), SVCP_MEDIA_TYPE_UNSUPPORTED,
 * SVCP_SIZE_MISMATCH. */
SVCP_API int svid_get_mm_spec(int query, unsigned int fourcc, void* answer, int* answer_size);
/* SVCP_OK (also for a FourCC outside the audio set), SVCP_AUD_UNSUPPORTED,
 * SVCP_AUD_TOO_SHORT, SVCP_AUD_NO_DATA. */
SVCP_API int saud_config_parser(SConfigParserIn* in, SVCP_ANDROID SAudConfigParserOut* out);

/* ISO/IEC 14496-2 default quantiser matrices, raster order. */
SVCP_API extern const uint16_t smp4v_tbl_default_w_matrix_for_intra[64];
SVCP_API extern const uint16_t smp4v_tbl_default_w_matrix_for_nonintra[64];
#ifdef __cplusplus
}

/* Functions of C++ linkage: the checkers, the capability check and the
 * audio parses under their device names. */
SVCP_API void svcp_log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

/* SVCP_OK, SVCP_NO_HEADER, SVCP_H264_ERROR. */
SVCP_API int svd_h264_check(unsigned char* data, unsigned int size, _SVD_H264_CTX* ctx);
/* SVCP_OK, SVCP_NO_HEADER, SVCP_HEVC_ERROR. */
SVCP_API int svd_hevc_check(unsigned char* data, unsigned int size, _SVD_HEVC_CTX* ctx);
/* SVCP_OK, SVCP_NO_HEADER, SVCP_MP4V_UNSUPPORTED, SVCP_MP4V_MALFORMED. */
SVCP_API int svd_mp4v_check(unsigned char* data, int size, _SVD_SMP4VD_CTX* ctx);
/* SVCP_OK, SVCP_NO_HEADER, SVCP_WMV_ERROR. */
SVCP_API int svd_wmv9_check(unsigned char* data, unsigned int size, _SVD_WMV_CTX* ctx);
/* SVCP_OK, SVCP_VP8_NO_INPUT, SVCP_NO_HEADER. */
SVCP_API int svd_vp8_check(unsigned char* data, unsigned int size, _SVD_VP8_CTX* ctx);
/* SVCP_OK, SVCP_VP9_TOO_SHORT, SVCP_SIZE_MISMATCH (no input), SVCP_VP9_UNUSABLE. */
SVCP_API int svd_vp9_check(unsigned char* data, unsigned int size, _SVD_VP9_CTX* ctx);

namespace android {
/* SVCP_OK (also for a media type outside the video set), SVCP_VP8_NO_INPUT,
 * SVCP_NO_HEADER, SVCP_NO_CONTEXT, SVCP_H264_ERROR, SVCP_MP4V_ERROR,
 * SVCP_WMV_ERROR, SVCP_VP8_ERROR, SVCP_HEVC_ERROR, SVCP_VP9_ERROR. */
SVCP_API int codec_vid_check_codec(unsigned char* data, unsigned int size, int media_type, void* ctx);
/* SVCP_OK, SVCP_SPEC_REFUSED, SVCP_MEDIA_TYPE_UNSUPPORTED. */
SVCP_API int spec_vid_check_spec(int media_type, SVidConfigParserOut* out);
/* SVCP_OK, SVCP_MEDIA_TYPE_UNSUPPORTED. */
SVCP_API int spec_vid_check_mediatype_a(int media_type);
SVCP_API int spec_vid_check_mediatype_b(int media_type);
/* SVCP_OK, SVCP_SIZE_MISMATCH. */
SVCP_API int spec_vid_get_support_codec(int media_type, void* answer, int* answer_size);
SVCP_API int spec_vid_get_max_resolution(int media_type, void* answer, int* answer_size);
SVCP_API int spec_vid_get_codec_details(int media_type, void* answer, int* answer_size);
/* SVCP_OK, SVCP_AUD_UNSUPPORTED, SVCP_AUD_TOO_SHORT, SVCP_AUD_NO_DATA. */
SVCP_API int get_aud_info_aac(unsigned char* data, unsigned int size, SAudConfigParserOut* out);
SVCP_API int get_aud_info_wma(unsigned char* data, unsigned int size, SAudConfigParserOut* out);
/* SVCP_OK, SVCP_AUD_TOO_SHORT, SVCP_AUD_NO_DATA. */
SVCP_API int get_aud_info_ra(unsigned char* data, unsigned int size, SAudConfigParserOut* out);
}  // namespace android
#endif /* __cplusplus */

/* ------------------------------------------------------------------------ */
/* Layout pins                                                               */
/* ------------------------------------------------------------------------ */

#define SVCP_AT(rec, field, pos) SVCP_PIN(offsetof(rec, field) == (pos), #rec "." #field)

/* Pointer-free records: the same bytes on every ABI. */
SVCP_PIN(sizeof(_SVD_SMP4VD_CTX) == 100, "_SVD_SMP4VD_CTX size");
SVCP_AT(_SVD_SMP4VD_CTX, profile, 8);
SVCP_AT(_SVD_SMP4VD_CTX, level, 12);
SVCP_AT(_SVD_SMP4VD_CTX, no_of_sprite_warping_points, 18);
SVCP_AT(_SVD_SMP4VD_CTX, interlaced, 19);
SVCP_AT(_SVD_SMP4VD_CTX, short_video_header, 22);
SVCP_AT(_SVD_SMP4VD_CTX, sar, 24);
SVCP_AT(_SVD_SMP4VD_CTX, video_object_layer_verid, 28);
SVCP_AT(_SVD_SMP4VD_CTX, vop_time_increment_resolution, 32);
SVCP_AT(_SVD_SMP4VD_CTX, sprite_enable, 38);
SVCP_AT(_SVD_SMP4VD_CTX, data_partitioned, 43);
SVCP_AT(_SVD_SMP4VD_CTX, scalability, 47);
SVCP_AT(_SVD_SMP4VD_CTX, shape_complexity_estimation_disable, 48);
SVCP_AT(_SVD_SMP4VD_CTX, marker_bit, 53);
SVCP_AT(_SVD_SMP4VD_CTX, estimation_method, 56);
SVCP_AT(_SVD_SMP4VD_CTX, opaque, 57);
SVCP_AT(_SVD_SMP4VD_CTX, quarterpel, 78);
SVCP_AT(_SVD_SMP4VD_CTX, hierarchy_type, 80);
SVCP_AT(_SVD_SMP4VD_CTX, enhancement_type, 89);
SVCP_AT(_SVD_SMP4VD_CTX, vop_time_increment_bits, 92);
SVCP_AT(_SVD_SMP4VD_CTX, visual_object_verid, 96);
SVCP_AT(_SVD_SMP4VD_CTX, visual_object_priority, 97);

SVCP_PIN(sizeof(_SVD_WMV_CTX) == 32, "_SVD_WMV_CTX size");
SVCP_AT(_SVD_WMV_CTX, profile, 8);
SVCP_AT(_SVD_WMV_CTX, interlace, 12);
SVCP_AT(_SVD_WMV_CTX, sar, 16);

SVCP_PIN(sizeof(_SVD_VP8_CTX) == 16, "_SVD_VP8_CTX size");
SVCP_AT(_SVD_VP8_CTX, version, 8);
SVCP_AT(_SVD_VP8_CTX, frame_type, 12);

SVCP_PIN(sizeof(_SVD_VP9_CTX) == 12, "_SVD_VP9_CTX size");
SVCP_AT(_SVD_VP9_CTX, profile, 8);
SVCP_AT(_SVD_VP9_CTX, frame_type, 9);
SVCP_AT(_SVD_VP9_CTX, bit_depth, 10);
SVCP_AT(_SVD_VP9_CTX, color_space, 11);

SVCP_PIN(sizeof(_SVD_HEVC_CTX) == 3240, "_SVD_HEVC_CTX size");
SVCP_AT(_SVD_HEVC_CTX, chroma_format_idc, 4);
SVCP_AT(_SVD_HEVC_CTX, separate_colour_plane_flag, 5);
SVCP_AT(_SVD_HEVC_CTX, pic_width_in_luma_samples, 8);
SVCP_AT(_SVD_HEVC_CTX, conformance_window_flag, 16);
SVCP_AT(_SVD_HEVC_CTX, conf_win_bottom_offset, 24);
SVCP_AT(_SVD_HEVC_CTX, bit_depth_luma_minus8, 26);
SVCP_AT(_SVD_HEVC_CTX, sps_sub_layer_ordering_info_present_flag, 29);
SVCP_AT(_SVD_HEVC_CTX, sps_max_dec_pic_buffering_minus1, 30);
SVCP_AT(_SVD_HEVC_CTX, sps_max_num_reorder_pics, 37);
SVCP_AT(_SVD_HEVC_CTX, sps_max_latency_increase_plus1, 44);
SVCP_AT(_SVD_HEVC_CTX, general_profile_space, 162);
SVCP_AT(_SVD_HEVC_CTX, general_profile_idc, 164);
SVCP_AT(_SVD_HEVC_CTX, general_profile_compatibility_flag, 165);
SVCP_AT(_SVD_HEVC_CTX, general_progressive_source_flag, 197);
SVCP_AT(_SVD_HEVC_CTX, general_frame_only_constraint_flag, 200);
SVCP_AT(_SVD_HEVC_CTX, general_reserved_zero_44bits, 208);
SVCP_AT(_SVD_HEVC_CTX, general_level_idc, 216);
SVCP_AT(_SVD_HEVC_CTX, sub_layer_profile_present_flag, 217);
SVCP_AT(_SVD_HEVC_CTX, sub_layer_level_present_flag, 224);
SVCP_AT(_SVD_HEVC_CTX, reserved_zero_2bits, 231);
SVCP_AT(_SVD_HEVC_CTX, sub_layer_profile_space, 239);
SVCP_AT(_SVD_HEVC_CTX, sub_layer_tier_flag, 246);
SVCP_AT(_SVD_HEVC_CTX, sub_layer_profile_idc, 253);
SVCP_AT(_SVD_HEVC_CTX, sub_layer_profile_compatibility_flag, 260);
SVCP_AT(_SVD_HEVC_CTX, sub_layer_progressive_source_flag, 484);
SVCP_AT(_SVD_HEVC_CTX, sub_layer_frame_only_constraint_flag, 505);
SVCP_AT(_SVD_HEVC_CTX, sub_layer_reserved_zero_44bits, 512);
SVCP_AT(_SVD_HEVC_CTX, sub_layer_level_idc, 568);
SVCP_AT(_SVD_HEVC_CTX, pps_pic_parameter_set_id, 1040);
SVCP_AT(_SVD_HEVC_CTX, init_qp_minus26, 1049);
SVCP_AT(_SVD_HEVC_CTX, diff_cu_qp_delta_depth, 1053);
SVCP_AT(_SVD_HEVC_CTX, entropy_coding_sync_enabled_flag, 1061);
SVCP_AT(_SVD_HEVC_CTX, uniform_spacing_flag, 1064);
SVCP_AT(_SVD_HEVC_CTX, column_width_minus1, 1065);
SVCP_AT(_SVD_HEVC_CTX, row_height_minus1, 2089);
SVCP_AT(_SVD_HEVC_CTX, loop_filter_across_tiles_enabled_flag, 3113);
SVCP_AT(_SVD_HEVC_CTX, pps_tc_offset_div2, 3119);
SVCP_AT(_SVD_HEVC_CTX, pps_scaling_list_data_present_flag, 3120);
SVCP_AT(_SVD_HEVC_CTX, pps_extension_flag, 3124);
SVCP_AT(_SVD_HEVC_CTX, scaling_list_pred_mode_flag, 3126);
SVCP_AT(_SVD_HEVC_CTX, scaling_list_pred_matrix_id_delta, 3150);
SVCP_AT(_SVD_HEVC_CTX, scaling_list_dc_coef_minus8, 3174);
SVCP_AT(_SVD_HEVC_CTX, scaling_list_delta_coef, 3222);
SVCP_AT(_SVD_HEVC_CTX, width, 3224);
SVCP_AT(_SVD_HEVC_CTX, height, 3228);
SVCP_AT(_SVD_HEVC_CTX, sar, 3232);

SVCP_PIN(sizeof(SVCP_ANDROID SAudConfigParserOut) == 44, "SAudConfigParserOut size");

/* The SPS part of the H.264 context is pointer-free as well. */
SVCP_PIN(sizeof(_SVD_H264_SPS) == 384, "_SVD_H264_SPS size");
SVCP_AT(_SVD_H264_CTX, sps.profile_idc, 0);
SVCP_AT(_SVD_H264_CTX, sps.level_idc, 5);
SVCP_AT(_SVD_H264_CTX, sps.seq_scaling_list_present_flag, 16);
SVCP_AT(_SVD_H264_CTX, sps.ScalingList4x4, 24);
SVCP_AT(_SVD_H264_CTX, sps.ScalingList8x8, 120);
SVCP_AT(_SVD_H264_CTX, sps.frame_mbs_only_flag, 263);
SVCP_AT(_SVD_H264_CTX, sps.pic_width_in_mbs_minus1, 268);
SVCP_AT(_SVD_H264_CTX, sps.offset_for_non_ref_pic, 280);
SVCP_AT(_SVD_H264_CTX, sps.aspect_ratio_idc, 354);
SVCP_AT(_SVD_H264_CTX, sps.sar_width, 356);
SVCP_AT(_SVD_H264_CTX, sps.num_units_in_tick, 376);
SVCP_AT(_SVD_H264_CTX, pps.pic_parameter_set_id, 384);
SVCP_AT(_SVD_H264_CTX, pps.second_chroma_qp_index_offset, 640);
SVCP_AT(_SVD_H264_CTX, pps.slice_group_change_rate_minus1, 644);
SVCP_AT(_SVD_H264_CTX, pps.run_length_minus1, 648);
SVCP_AT(_SVD_H264_CTX, pps.bottom_right, 678);

/* Records holding pointers: the device's 32-bit positions. */
#if UINTPTR_MAX == 0xFFFFFFFFu
SVCP_PIN(sizeof(SConfigParserIn) == 12, "SConfigParserIn size");
SVCP_AT(SConfigParserIn, size, 4);
SVCP_AT(SConfigParserIn, fourcc, 8);
SVCP_PIN(sizeof(SVCP_ANDROID SVidConfigParserOut) == 52, "SVidConfigParserOut size");
SVCP_AT(SVCP_ANDROID SVidConfigParserOut, fourcc_flag, 16);
SVCP_AT(SVCP_ANDROID SVidConfigParserOut, interlaced, 28);
SVCP_AT(SVCP_ANDROID SVidConfigParserOut, ctx, 48);
SVCP_PIN(sizeof(_SVD_H264_CTX) == 708, "_SVD_H264_CTX size");
SVCP_AT(_SVD_H264_CTX, pps.slice_group_id, 692);
SVCP_AT(_SVD_H264_CTX, width, 696);
SVCP_AT(_SVD_H264_CTX, height, 700);
SVCP_AT(_SVD_H264_CTX, sar, 704);
#endif

#undef SVCP_AT
#undef SVCP_PIN
#undef SVCP_PIN_NAME
#undef SVCP_PIN_NAME_
#undef SVCP_ANDROID
#undef SVCP_ALIGN8
#undef SVCP_ENUM

#endif /* SVCP_H */
