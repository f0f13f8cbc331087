// SPDX-License-Identifier: Apache-2.0
// The sample entries of an ISO base media file (MP4, MOV, CMAF init
// segment) as stored: the entry's own type (encv, dvh1, ai12), and for a
// protected entry its original format (frma) and scheme (schm).
// libavformat shows the original format in place of the stored one.
#ifndef SVCP_TOOLS_PROBE_MEDIA_SAMPLE_ENTRIES_H
#define SVCP_TOOLS_PROBE_MEDIA_SAMPLE_ENTRIES_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace probe {

struct StoredSampleEntry {
    uint32_t track_id = 0;  // tkhd's track_ID
    uint32_t handler = 0;   // hdlr's handler_type ('vide', 'soun')
    uint32_t type = 0;      // the first sample entry's type as stored
    uint32_t original = 0;  // frma's data_format of a protected entry, else 0
    uint32_t scheme = 0;    // schm's scheme_type ('cenc', 'cbcs'), else 0
    bool avc_configuration = false;  // the entry holds an avcC box
};

// Reads `size` bytes at `offset` into `out`; false past the end or on an error.
using ReadAt = std::function<bool(uint64_t offset, size_t size, uint8_t* out)>;

// Every track of the first moov box, in order; empty when the file has no
// moov box within its first boxes.  Box and track counts are bounded, and a
// box is never read past its parent's end.
std::vector<StoredSampleEntry> read_sample_entries(const ReadAt& read, uint64_t file_size);

}  // namespace probe

#endif
