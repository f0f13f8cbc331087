// SPDX-License-Identifier: Apache-2.0
// WMA: the opening fields of the WAVEFORMATEX header (wFormatTag, nChannels,
// nSamplesPerSec).
#include "audio/audio_tables.h"
#include "bitstream/little_endian.h"
#include "common/listed.h"
#include "svcp.h"

namespace android {

int get_aud_info_wma(unsigned char* data, unsigned int size, SAudConfigParserOut* out) {
    if (data == nullptr) return SVCP_AUD_NO_DATA;
    if (size < 2) return SVCP_AUD_TOO_SHORT;
    out->format = le16_at(data);  // wFormatTag
    if (!listed(kWmaFormatTags, out->format)) return SVCP_AUD_UNSUPPORTED;
    if (size < 8) return SVCP_AUD_TOO_SHORT;
    out->channels = le16_at(data + 2);     // nChannels
    out->sample_rate = le32_at(data + 4);  // nSamplesPerSec
    return SVCP_OK;
}

}  // namespace android
