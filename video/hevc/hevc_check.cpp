// HEVC header check: walks an Annex B byte stream (H.265 Annex B) for the
// first SPS and the first PPS, parses each in place through the
// emulation-prevention refill hook, then derives the displayed size.  A VPS
// is recognised and passed over.
#include <cstring>

#include "bitstream/emulation_refill.h"
#include "bitstream/start_code.h"
#include "svcp.h"
#include "video/hevc/hevc_parse.h"

namespace {

constexpr unsigned int kMinSize = 5;         // start code and both header bytes
constexpr uint32_t kNalHeaderOffset = 3;     // first header byte behind 00 00 01
constexpr uint32_t kPayloadOffset = 5;       // behind the two header bytes
constexpr uint8_t kVpsNut = 32;
constexpr uint8_t kSpsNut = 33;
constexpr uint8_t kPpsNut = 34;

// nal_unit_type: bits 6..1 of the first nal_unit_header() byte.
uint8_t nal_unit_type(uint8_t first_header_byte) { return static_cast<uint8_t>((first_header_byte >> 1) & 0x3F); }

// Zero bytes alone are trailing_zero_8bits or the zero_byte of a four-byte
// start code, never an RBSP (one ends in rbsp_stop_one_bit): such a payload
// is as empty as one of no bytes.
bool carries_rbsp(const unsigned char* payload, uint32_t len) {
    for (uint32_t i = 0; i < len; ++i)
        if (payload[i] != 0) return true;
    return false;
}

}  // namespace

int svd_hevc_check(unsigned char* data, unsigned int size, _SVD_HEVC_CTX* ctx) {
    std::memset(ctx, 0, sizeof *ctx);
    if (size < kMinSize) return SVCP_NO_HEADER;

    int result = SVCP_NO_HEADER;
    bool sps_wanted = true;
    bool pps_wanted = true;
    uint32_t pos = 0;
    while (pos + 4 < size) {
        // Positions without a start code are passed over one by one; the
        // search jumps to the next one that leaves room for the header.
        pos = find_start_code(data, pos, size - kMinSize);
        if (pos == kNoStartCode) break;
        uint8_t type = nal_unit_type(data[pos + kNalHeaderOffset]);
        if (type != kVpsNut && type != kSpsNut && type != kPpsNut) {
            ++pos;
            continue;
        }

        uint32_t payload = pos + kPayloadOffset;
        uint32_t len = nal_payload_end(data, size, payload) - payload;
        result = SVCP_HEVC_ERROR;
        bool has_rbsp = len >= 1 && carries_rbsp(data + payload, len);
        if (type == kSpsNut && sps_wanted && has_rbsp) {
            _SCMN_BSR bsr;
            open_nal_payload(&bsr, data + payload, len);
            hevc::parse_seq_parameter_set(&bsr, ctx);
            sps_wanted = false;
        } else if (type == kPpsNut && pps_wanted && has_rbsp) {
            _SCMN_BSR bsr;
            open_nal_payload(&bsr, data + payload, len);
            hevc::parse_pic_parameter_set(&bsr, ctx);
            pps_wanted = false;
        }
        // An empty payload ends where the next start code begins: the scan
        // resumes right there, so that NAL unit is not stepped over.
        pos = payload + len;

        if (!sps_wanted && !pps_wanted) {
            hevc::derive_display_size(ctx);
            return SVCP_OK;
        }
    }
    return result;
}
