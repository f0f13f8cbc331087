// SPDX-License-Identifier: Apache-2.0
// The VC-1 advanced profile configuration a decoder is handed: the sequence
// header behind its start code 00 00 01 0F (SMPTE 421M Annex E), with the
// one byte an ASF or Matroska record may put in front of it.  libavformat's
// MPEG-TS reading of a small file may give extradata that opens with the
// transport packets that carried it.
#ifndef SVCP_TOOLS_PROBE_MEDIA_VC1_SEQUENCE_HEADER_H
#define SVCP_TOOLS_PROBE_MEDIA_VC1_SEQUENCE_HEADER_H

#include <cstdint>
#include <vector>

namespace probe {

// The bytes from the first sequence header start code on when more than one
// byte stands in front of it; the bytes as they are when the start code
// opens them, follows one byte, or is not there.
std::vector<uint8_t> from_vc1_sequence_header(const std::vector<uint8_t>& bytes);

}  // namespace probe

#endif
