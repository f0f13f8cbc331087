// SPDX-License-Identifier: Apache-2.0
// The documented result set of each exported function (include/svcp.h,
// beside each declaration), for the bad-input sweep and the fuzz targets:
// a result outside its set is a finding.
#ifndef SVCP_TESTS_DOCUMENTED_RESULTS_H
#define SVCP_TESTS_DOCUMENTED_RESULTS_H

#include <algorithm>
#include <vector>

#include "svcp.h"

namespace svcp_test {

using ResultSet = std::vector<int>;

// Holds the result codes a test accepts from each exported function, with in_set to tell whether a
// returned code is among them. The codec tables keep pointers to several of these sets, so a sweep
// can check each row against its own.
inline const ResultSet kVideoEntryResults = {SVCP_OK,         SVCP_VP8_NO_INPUT, SVCP_NO_HEADER, SVCP_NO_CONTEXT,
                                             SVCP_H264_ERROR, SVCP_MP4V_ERROR,   SVCP_WMV_ERROR, SVCP_REFUSED,
                                             SVCP_VP8_ERROR,  SVCP_HEVC_ERROR,   SVCP_VP9_ERROR};
// svid_check_codec and codec_vid_check_codec.
inline const ResultSet kDispatchResults = {SVCP_OK,         SVCP_VP8_NO_INPUT, SVCP_NO_HEADER, SVCP_NO_CONTEXT,
                                           SVCP_H264_ERROR, SVCP_MP4V_ERROR,   SVCP_WMV_ERROR, SVCP_VP8_ERROR,
                                           SVCP_HEVC_ERROR, SVCP_VP9_ERROR};
// Failures beyond a missing header share one code, which is also in the entry point's set.
inline const ResultSet kH264CheckResults = {SVCP_OK, SVCP_NO_HEADER, SVCP_H264_ERROR};
inline const ResultSet kHevcCheckResults = {SVCP_OK, SVCP_NO_HEADER, SVCP_HEVC_ERROR};
// Failure has two codes here, and neither is the SVCP_MP4V_ERROR of the entry point's set.
inline const ResultSet kMp4vCheckResults = {SVCP_OK, SVCP_NO_HEADER, SVCP_MP4V_UNSUPPORTED, SVCP_MP4V_MALFORMED};
inline const ResultSet kWmv9CheckResults = {SVCP_OK, SVCP_NO_HEADER, SVCP_WMV_ERROR};
inline const ResultSet kVp8CheckResults = {SVCP_OK, SVCP_VP8_NO_INPUT, SVCP_NO_HEADER};
// Unlike the other checkers' sets, this one has no SVCP_NO_HEADER.
inline const ResultSet kVp9CheckResults = {SVCP_OK, SVCP_VP9_TOO_SHORT, SVCP_SIZE_MISMATCH, SVCP_VP9_UNUSABLE};
inline const ResultSet kQueryResults = {SVCP_OK, SVCP_SPEC_REFUSED, SVCP_MEDIA_TYPE_UNSUPPORTED, SVCP_SIZE_MISMATCH};
// saud_config_parser, get_aud_info_aac and get_aud_info_wma.
inline const ResultSet kAudioResults = {SVCP_OK, SVCP_AUD_UNSUPPORTED, SVCP_AUD_TOO_SHORT, SVCP_AUD_NO_DATA};
// SVCP_AUD_UNSUPPORTED is left out, so in_set rejects it for this reader though kAudioResults
// allows it.
inline const ResultSet kRealAudioResults = {SVCP_OK, SVCP_AUD_TOO_SHORT, SVCP_AUD_NO_DATA};

inline bool in_set(const ResultSet& set, int result) { return std::find(set.begin(), set.end(), result) != set.end(); }

}  // namespace svcp_test

#endif
