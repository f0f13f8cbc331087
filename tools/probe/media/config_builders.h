// SPDX-License-Identifier: Apache-2.0
// Configuration layouts that a media framework assembles from what the
// container says, where the container does not store them as they stand.
#ifndef SVCP_TOOLS_PROBE_MEDIA_CONFIG_BUILDERS_H
#define SVCP_TOOLS_PROBE_MEDIA_CONFIG_BUILDERS_H

#include <cstdint>
#include <vector>

namespace probe {

using Bytes = std::vector<uint8_t>;

// Starts with a start code prefix 00 00 01 (or 00 00 00 01).
bool starts_with_start_code(const Bytes& b);

struct WaveFormat {
    uint16_t format_tag;
    uint16_t channels;
    uint32_t samples_per_sec;
    uint32_t avg_bytes_per_sec;
    uint16_t block_align;
    uint16_t bits_per_sample;
};
// WAVEFORMATEX: the fixed fields, little-endian, then cbSize and the
// codec-specific bytes.  Empty when the extra bytes do not fit in cbSize.
Bytes wave_format_ex(const WaveFormat& w, const Bytes& extra);

// The RCV header of a simple/main profile WMV9 stream (SMPTE 421M Annex L):
// NUMFRAMES | 0xC5, 4, STRUCT_C, STRUCT_A (VERT_SIZE, HORIZ_SIZE), 12,
// STRUCT_B.  Empty unless STRUCT_C is at least 4 bytes.
Bytes rcv_sequence_header(const Bytes& struct_c, uint32_t width, uint32_t height);

// RealAudio as the audio parse reads it: the sampling rate as a
// little-endian word at bytes 2..5, then the codec-specific bytes.
Bytes realaudio_config(uint16_t channels, uint32_t sample_rate, const Bytes& extra);

// A two-byte AudioSpecificConfig (ISO/IEC 14496-3 1.6.2.1) for an ADTS
// stream that carries none: audioObjectType, samplingFrequencyIndex and
// channelConfiguration.  Empty when the rate has no index or a value does
// not fit its field.
Bytes audio_specific_config(unsigned audio_object_type, uint32_t sample_rate, unsigned channel_configuration);

// samplingFrequencyIndex 0..12 (ISO/IEC 14496-3 Table 1.18); 13 and 14 are
// reserved, 15 is explicit.  The library's AAC reader holds the same table.
inline constexpr uint32_t kAacSamplingFrequencies[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                                       22050, 16000, 12000, 11025, 8000,  7350};

}  // namespace probe

#endif
