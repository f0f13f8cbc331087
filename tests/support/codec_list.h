// SPDX-License-Identifier: Apache-2.0
// The codecs as the tests that cover all of them see them through the public
// header: one FourCC per video media type, with the header checker that
// media type's context is handed to, and one FourCC per audio reader.  The
// bad-input sweep and the concurrency test run every row.
#ifndef SVCP_TESTS_CODEC_LIST_H
#define SVCP_TESTS_CODEC_LIST_H

#include "documented_results.h"
#include "svcp.h"

namespace svcp_test {

template <typename Ctx, typename Size, int (*Check)(unsigned char*, Size, Ctx*)>
int call_checker(unsigned char* data, unsigned int size, void* ctx) {
    return Check(data, static_cast<Size>(size), static_cast<Ctx*>(ctx));
}

struct VideoCodecRow {
    char fourcc[5];
    int media_type;
    const char* checker_name;
    int (*checker)(unsigned char* data, unsigned int size, void* ctx);  // on a context from chk_alloc_ctx
    const ResultSet* checker_results;
    // The checker compares the size as a signed 32-bit number, so sizes
    // from 2^31 on read as negative.
    bool signed_size;
    // The checker tests its data pointer, so null data with a non-zero
    // size is an input.
    bool tests_null_data;
};

inline const VideoCodecRow kVideoCodecRows[] = {
    {"avc1", SVCP_MT_H264, "svd_h264_check", call_checker<_SVD_H264_CTX, unsigned int, svd_h264_check>,
     &kH264CheckResults, false, false},
    {"hvc1", SVCP_MT_HEVC, "svd_hevc_check", call_checker<_SVD_HEVC_CTX, unsigned int, svd_hevc_check>,
     &kHevcCheckResults, false, false},
    {"mp4v", SVCP_MT_MPEG4, "svd_mp4v_check", call_checker<_SVD_SMP4VD_CTX, int, svd_mp4v_check>, &kMp4vCheckResults,
     true, false},
    {"WVC1", SVCP_MT_VC1, "svd_wmv9_check", call_checker<_SVD_WMV_CTX, unsigned int, svd_wmv9_check>,
     &kWmv9CheckResults, false, false},
    {"WMV3", SVCP_MT_WMV3, "svd_wmv9_check", call_checker<_SVD_WMV_CTX, unsigned int, svd_wmv9_check>,
     &kWmv9CheckResults, false, false},
    {"VP80", SVCP_MT_VP8, "svd_vp8_check", call_checker<_SVD_VP8_CTX, unsigned int, svd_vp8_check>, &kVp8CheckResults,
     true, true},
    {"VP90", SVCP_MT_VP9, "svd_vp9_check", call_checker<_SVD_VP9_CTX, unsigned int, svd_vp9_check>, &kVp9CheckResults,
     true, true},
};

struct AudioCodecRow {
    char fourcc[5];
    const char* reader_name;
    int (*reader)(unsigned char* data, unsigned int size, android::SAudConfigParserOut* out);
    const ResultSet* reader_results;
};

inline const AudioCodecRow kAudioCodecRows[] = {
    {"mp4a", "get_aud_info_aac", android::get_aud_info_aac, &kAudioResults},
    {"WMA2", "get_aud_info_wma", android::get_aud_info_wma, &kAudioResults},
    {"cook", "get_aud_info_ra", android::get_aud_info_ra, &kRealAudioResults},
};

}  // namespace svcp_test

#endif
