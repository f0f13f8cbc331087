// SPDX-License-Identifier: Apache-2.0
// The constants of the audio configurations that the readers accept, kept
// once: the probe's own copies are tested against these.
#ifndef SVCP_AUDIO_TABLES_H
#define SVCP_AUDIO_TABLES_H

#include <stdint.h>

// audioObjectType of AAC LC, SBR and PS: the object types the decoder plays
// (ISO/IEC 14496-3 Table 1.1).
inline constexpr uint32_t kAacObjectTypes[] = {2, 5, 29};

// samplingFrequencyIndex 0..14 (ISO/IEC 14496-3 Table 1.18); 13 and 14 are
// reserved.  Index 15 escapes to an explicit 24-bit samplingFrequency.
inline constexpr uint32_t kAacSamplingFrequencies[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050,
                                                       16000, 12000, 11025, 8000,  7350,  0,     0};
inline constexpr uint32_t kAacExplicitSamplingFrequency = 15;

// wFormatTag of WMA version 1, version 2 and Pro.
inline constexpr uint32_t kWmaFormatTags[] = {0x160, 0x161, 0x162};

#endif
