// SPDX-License-Identifier: Apache-2.0
// The probe's own reading of AAC configurations (ISO/IEC 14496-3): the
// AudioSpecificConfig with its program_config_element and SBR/PS signalling,
// the ADTS header an extractor turns into one, and the StreamMuxConfig that
// carries it in LATM.
#ifndef SVCP_TOOLS_PROBE_MEDIA_AAC_CONFIG_READER_H
#define SVCP_TOOLS_PROBE_MEDIA_AAC_CONFIG_READER_H

#include <string>
#include <vector>

#include "probe.h"

namespace probe {

// The channel count a channelConfiguration stands for (Table 1.19), or -1
// for 0 (given by a program_config_element) and the reserved codes.
int aac_channels_for_configuration(unsigned channel_configuration);

// Reads an AudioSpecificConfig; present is false when it is cut short or of
// an object type whose specific config the probe does not read.  end_bits,
// when given, receives the bit position after GASpecificConfig.
AacFacts read_audio_specific_config(const std::vector<uint8_t>& asc, size_t* end_bits = nullptr);

// The AudioSpecificConfig that the fixed header of an ADTS frame (ISO/IEC
// 13818-7 6.2.1) stands for: two bytes, or with channel_configuration 0 the
// program_config_element of the first raw_data_block in its GASpecificConfig.
// Empty when the frame is not ADTS or that element is missing or cut short.
std::vector<uint8_t> adts_audio_specific_config(const std::vector<uint8_t>& frame);

// A LOAS frame whose AudioMuxElement carries a StreamMuxConfig of its own
// (useSameStreamMux 0): a recording that starts between two has to wait.
bool latm_carries_stream_mux_config(const std::vector<uint8_t>& loas_frame);

// The AudioSpecificConfig of the StreamMuxConfig in the first AudioMuxElement
// of a LOAS frame (AudioSyncStream, 1.7.2), realigned to a byte boundary.
// Returns "" or why it could not be taken (a form the probe does not read).
std::string latm_audio_specific_config(const std::vector<uint8_t>& loas_frame, std::vector<uint8_t>& asc);

}  // namespace probe

#endif
