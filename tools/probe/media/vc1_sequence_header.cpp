// SPDX-License-Identifier: Apache-2.0
#include "media/vc1_sequence_header.h"

#include <algorithm>

namespace probe {
namespace {

// Cuts off what stands before the first VC-1 sequence header start code, if that is more than one
// byte.
constexpr uint8_t kSequenceHeaderStartCode[] = {0x00, 0x00, 0x01, 0x0F};
constexpr size_t kLeadingByteAllowed = 1;

}  // namespace

std::vector<uint8_t> from_vc1_sequence_header(const std::vector<uint8_t>& bytes) {
    auto at = std::search(bytes.begin(), bytes.end(), std::begin(kSequenceHeaderStartCode),
                          std::end(kSequenceHeaderStartCode));
    if (at == bytes.end() || static_cast<size_t>(at - bytes.begin()) <= kLeadingByteAllowed) return bytes;
    // The start code itself is kept: a match at offset 188 drops exactly 188 bytes.
    return {at, bytes.end()};
}

}  // namespace probe
