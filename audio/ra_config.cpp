// SPDX-License-Identifier: Apache-2.0
// RealAudio: the sampling rate word of the codec configuration.
#include "bitstream/little_endian.h"
#include "svcp.h"

namespace android {

// The word at bytes 2..5 is the sampling rate; the configuration carries no
// channel count there, so channels keeps what it held.
int get_aud_info_ra(unsigned char* data, unsigned int size, SAudConfigParserOut* out) {
    if (data == nullptr) return SVCP_AUD_NO_DATA;
    if (size < 6) return SVCP_AUD_TOO_SHORT;
    out->format = 0;
    out->sample_rate = le32_at(data + 2);
    return SVCP_OK;
}

}  // namespace android
