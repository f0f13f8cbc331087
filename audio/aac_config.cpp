// SPDX-License-Identifier: Apache-2.0
// AAC: the opening fields of the AudioSpecificConfig (ISO/IEC 14496-3
// 1.6.2.1): audioObjectType, samplingFrequencyIndex, samplingFrequency when
// the index is the escape 0xf, and channelConfiguration.
#include "audio/audio_tables.h"
#include "audio/byte_fields.h"
#include "common/listed.h"
#include "svcp.h"

namespace android {

int get_aud_info_aac(unsigned char* data, unsigned int size, SAudConfigParserOut* out) {
    if (data == nullptr) return SVCP_AUD_NO_DATA;
    if (size < 1) return SVCP_AUD_TOO_SHORT;
    const uint32_t audioObjectType = msb_bits(data, 0, 5);
    out->format = audioObjectType;
    // The escape 31 (audioObjectTypeExt) is refused with the rest.
    if (!listed(kAacObjectTypes, audioObjectType)) return SVCP_AUD_UNSUPPORTED;
    if (size < 2) return SVCP_AUD_TOO_SHORT;
    const uint32_t samplingFrequencyIndex = msb_bits(data, 5, 4);
    if (samplingFrequencyIndex != kAacExplicitSamplingFrequency) {
        out->sample_rate = kAacSamplingFrequencies[samplingFrequencyIndex];
        out->channels = msb_bits(data, 9, 4);  // channelConfiguration
        return SVCP_OK;
    }
    if (size < 5) return SVCP_AUD_TOO_SHORT;
    out->sample_rate = msb_bits(data, 9, 24);  // samplingFrequency
    out->channels = msb_bits(data, 33, 4);     // channelConfiguration
    return SVCP_OK;
}

}  // namespace android
