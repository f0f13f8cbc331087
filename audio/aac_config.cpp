// AAC: the opening fields of the AudioSpecificConfig (ISO/IEC 14496-3
// 1.6.2.1): audioObjectType, samplingFrequencyIndex, samplingFrequency when
// the index is the escape 0xf, and channelConfiguration.
#include "audio/byte_fields.h"
#include "svcp.h"

namespace {

// AAC LC, SBR and PS: the object types the decoder plays.
constexpr uint32_t kAudioObjectTypes[] = {2, 5, 29};

// samplingFrequencyIndex 0..14 (Table 1.18); 13 and 14 are reserved.
constexpr uint32_t kSamplingFrequency[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050,
                                           16000, 12000, 11025, 8000,  7350,  0,     0};

constexpr uint32_t kExplicitSamplingFrequency = 15;

bool played_object_type(uint32_t audio_object_type) {
    for (uint32_t t : kAudioObjectTypes)
        if (t == audio_object_type) return true;
    return false;
}

}  // namespace

namespace android {

int get_aud_info_aac(unsigned char* data, unsigned int size, SAudConfigParserOut* out) {
    if (data == nullptr) return SVCP_AUD_NO_DATA;
    if (size < 1) return SVCP_AUD_TOO_SHORT;
    const uint32_t audioObjectType = msb_bits(data, 0, 5);
    out->format = audioObjectType;
    // The escape 31 (audioObjectTypeExt) is refused with the rest.
    if (!played_object_type(audioObjectType)) return SVCP_AUD_UNSUPPORTED;
    if (size < 2) return SVCP_AUD_TOO_SHORT;
    const uint32_t samplingFrequencyIndex = msb_bits(data, 5, 4);
    if (samplingFrequencyIndex != kExplicitSamplingFrequency) {
        out->sample_rate = kSamplingFrequency[samplingFrequencyIndex];
        out->channels = msb_bits(data, 9, 4);  // channelConfiguration
        return SVCP_OK;
    }
    if (size < 5) return SVCP_AUD_TOO_SHORT;
    out->sample_rate = msb_bits(data, 9, 24);  // samplingFrequency
    out->channels = msb_bits(data, 33, 4);     // channelConfiguration
    return SVCP_OK;
}

}  // namespace android
