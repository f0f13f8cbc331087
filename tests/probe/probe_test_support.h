// SPDX-License-Identifier: Apache-2.0
// What the probe's unit tests share: the library's entry points on bytes in a
// heap buffer of their size, NAL units behind start codes, and one track
// checked as the probe checks it.
#ifndef SVCP_TESTS_PROBE_PROBE_TEST_SUPPORT_H
#define SVCP_TESTS_PROBE_PROBE_TEST_SUPPORT_H

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "media/config_builders.h"
#include "probe.h"
#include "verdict/remedy_target.h"
#include "svcp.h"

namespace probe_test {

using probe::Bytes;

int parse_audio(const Bytes& bytes, uint32_t fourcc, android::SAudConfigParserOut& out);
int parse_video(const Bytes& bytes, uint32_t fourcc, android::SVidConfigParserOut& out);

// One NAL unit behind a three- or four-byte start code.
Bytes nal(std::initializer_list<uint8_t> unit, bool four_byte_prefix = false);

Bytes cat(std::initializer_list<Bytes> parts);

// A track of these bytes checked as the probe checks it.
probe::StreamReport checked(uint32_t fcc, const Bytes& bytes, bool raw = true);

// The file's remedy as ffmpeg's words joined by spaces, its output named
// OUT and the extension chosen ("... file:OUT.mkv"); "" for none.
std::string remedy_text(const std::string& path, const std::vector<probe::StreamReport>& streams,
                        probe::CodecChange change = probe::CodecChange::Any);

}  // namespace probe_test

#endif
