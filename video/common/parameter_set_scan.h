// SPDX-License-Identifier: Apache-2.0
// The scan of the H.264 and HEVC checks: walks an Annex B byte stream for the
// first SPS and the first PPS that their parses accept, in either order.
#ifndef SVCP_VIDEO_COMMON_PARAMETER_SET_SCAN_H
#define SVCP_VIDEO_COMMON_PARAMETER_SET_SCAN_H

#include "bitstream/annexb_walk.h"
#include "bitstream/bit_reader.h"
#include "bitstream/emulation_refill.h"
#include "scmn.h"
#include "svcp.h"

// What the scan makes of a NAL unit, told by its first header byte.
enum class NalKind {
    kPassedOver,  // not a NAL unit the check acts on: scanned over
    kOther,       // acted on, never parsed (HEVC's VPS)
    kSps,
    kPps,
};

// Each parse runs on a reader over one non-empty payload and returns
// SVCP_OK when it accepts the set; a set not accepted stays wanted, so a
// later one of its kind is tried.  Returns SVCP_OK once both are accepted;
// otherwise family_error when any NAL unit acted on was met, else
// SVCP_NO_HEADER.  A second SPS or PPS, and one with an empty payload, is
// not read.
template <typename Kind, typename ParseSps, typename ParsePps>
int scan_parameter_sets(unsigned char* data, uint32_t size, AnnexBFormat format, int family_error, Kind kind_of,
                        ParseSps parse_sps, ParsePps parse_pps) {
    if (size < kAnnexBMinSize) return SVCP_NO_HEADER;
    int result = SVCP_NO_HEADER;
    bool sps_wanted = true;
    bool pps_wanted = true;
    _SCMN_BSR bsr;
    AnnexBWalk walk = start_annexb_walk(data, size, format);
    NalUnit nal;
    while (next_nal_unit(
        walk, [&](uint8_t header_byte) { return kind_of(header_byte) != NalKind::kPassedOver; }, &nal)) {
        result = family_error;
        if (nal.length == 0) continue;
        const NalKind kind = kind_of(nal.header_byte);
        if (kind == NalKind::kSps && sps_wanted) {
            open_nal_payload(&bsr, data + nal.payload, nal.length);
            BitReader r = bit_reader(&bsr);
            if (parse_sps(r) == SVCP_OK) sps_wanted = false;
        } else if (kind == NalKind::kPps && pps_wanted) {
            open_nal_payload(&bsr, data + nal.payload, nal.length);
            BitReader r = bit_reader(&bsr);
            if (parse_pps(r) == SVCP_OK) pps_wanted = false;
        }
        if (!sps_wanted && !pps_wanted) return SVCP_OK;
    }
    return result;
}

#endif
