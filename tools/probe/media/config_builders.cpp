// SPDX-License-Identifier: Apache-2.0
#include "media/config_builders.h"

namespace probe {
namespace {

// Appends the low 16 bits of v, low byte first; higher bits are dropped, so a caller with a wider
// value has to bound it first.
void put_le16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void put_le32(Bytes& b, uint32_t v) {
    put_le16(b, v & 0xFFFF);
    put_le16(b, v >> 16);
}

// Written little-endian, this word becomes 00 00 00 C5: the three low bytes are the frame count,
// the top byte the marker.
constexpr uint32_t kRcvKeyframeMarker = 0xC5u << 24;
constexpr uint32_t kStructCSize = 4;
constexpr uint32_t kStructBSize = 12;

}  // namespace

bool starts_with_start_code(const Bytes& b) {
    if (b.size() >= 3 && b[0] == 0 && b[1] == 0 && b[2] == 1) return true;
    return b.size() >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 1;
}

Bytes wave_format_ex(const WaveFormat& w, const Bytes& extra) {
    // cbSize has 16 bits: 65535 extra bytes fit, while 65536 would be stored as 0 in front of
    // bytes it does not count.
    if (extra.size() > 0xFFFF) return {};
    Bytes b;
    put_le16(b, w.format_tag);
    put_le16(b, w.channels);
    put_le32(b, w.samples_per_sec);
    put_le32(b, w.avg_bytes_per_sec);
    put_le16(b, w.block_align);
    put_le16(b, w.bits_per_sample);
    put_le16(b, static_cast<uint32_t>(extra.size()));
    b.insert(b.end(), extra.begin(), extra.end());
    return b;
}

// The result is 36 bytes; whatever struct_c holds past its first four bytes is left out, to match
// the length word of 4.
Bytes rcv_sequence_header(const Bytes& struct_c, uint32_t width, uint32_t height) {
    if (struct_c.size() < kStructCSize) return {};
    Bytes b;
    put_le32(b, kRcvKeyframeMarker);  // NUMFRAMES unknown: 0
    put_le32(b, kStructCSize);
    b.insert(b.end(), struct_c.begin(), struct_c.begin() + kStructCSize);
    // The height goes first, the reverse of the parameter order.
    put_le32(b, height);
    put_le32(b, width);
    put_le32(b, kStructBSize);
    for (uint32_t i = 0; i < kStructBSize; ++i) b.push_back(0);
    return b;
}

Bytes realaudio_config(uint16_t channels, uint32_t sample_rate, const Bytes& extra) {
    Bytes b;
    // The two bytes of the channel count are what puts the sampling rate at byte 2.
    put_le16(b, channels);
    put_le32(b, sample_rate);
    b.insert(b.end(), extra.begin(), extra.end());
    return b;
}

Bytes audio_specific_config(unsigned audio_object_type, uint32_t sample_rate, unsigned channel_configuration) {
    // The object type has five bits and 31 is the escape to a longer form, so 30 is the largest
    // that two bytes can carry.
    if (audio_object_type == 0 || audio_object_type > 30 || channel_configuration > 15) return {};
    unsigned index = 0;
    while (index < sizeof kAacSamplingFrequencies / sizeof kAacSamplingFrequencies[0] &&
           kAacSamplingFrequencies[index] != sample_rate)
        ++index;
    if (index == sizeof kAacSamplingFrequencies / sizeof kAacSamplingFrequencies[0]) return {};
    // Five, four and four bits from the top, the last three left 0. Type 2 at 44100 Hz (index 4)
    // with 2 channels is 0x1000 | 0x200 | 0x10 = 0x1210, the bytes 12 10.
    unsigned bits = audio_object_type << 11 | index << 7 | channel_configuration << 3;
    return {static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)};
}

}  // namespace probe
