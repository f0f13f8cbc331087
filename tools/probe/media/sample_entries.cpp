// SPDX-License-Identifier: Apache-2.0
#include "media/sample_entries.h"

namespace probe {
namespace {

// Bounds on the walk: a file of many small boxes, or a moov of many tracks,
// must not make the probe read for long.
constexpr int kMaxBoxesPerLevel = 4096;
constexpr int kMaxTracks = 4096;
// SampleEntry's reserved and data_reference_index, then VisualSampleEntry's
// own fields (ISO/IEC 14496-12 12.1.3) or AudioSampleEntry's (12.2.3);
// QuickTime's sound description version 1 and 2 add 16 and 36 bytes.
constexpr uint64_t kVisualEntryFields = 78;
constexpr uint64_t kAudioEntryFields = 28;

uint32_t be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

constexpr uint32_t tag(const char (&t)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(t[0])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(t[1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(t[2])) << 8 | static_cast<uint8_t>(t[3]);
}

struct Box {
    uint32_t type = 0;
    uint64_t body = 0, end = 0;  // the payload's first byte and the box's end
};

// The boxes from `from` to `end`, one at a time.
class Boxes {
public:
    Boxes(const ReadAt& read, uint64_t from, uint64_t end) : read_(read), at_(from), end_(end) {}
    bool next(Box& b) {
        if (count_++ >= kMaxBoxesPerLevel || end_ - at_ < 8 || at_ > end_) return false;
        uint8_t h[16];
        if (!read_(at_, 8, h)) return false;
        uint64_t size = be32(h);
        b.type = be32(h + 4);
        uint64_t header = 8;
        if (size == 1) {  // largesize
            if (end_ - at_ < 16 || !read_(at_ + 8, 8, h + 8)) return false;
            size = static_cast<uint64_t>(be32(h + 8)) << 32 | be32(h + 12);
            header = 16;
        } else if (size == 0) {  // to the end of its parent
            size = end_ - at_;
        }
        if (size < header || size > end_ - at_) return false;
        b.body = at_ + header;
        b.end = at_ + size;
        at_ = b.end;
        return true;
    }

private:
    const ReadAt& read_;
    uint64_t at_, end_;
    int count_ = 0;
};

bool find(const ReadAt& read, uint64_t from, uint64_t end, uint32_t type, Box& out) {
    Boxes boxes(read, from, end);
    Box b;
    while (boxes.next(b))
        if (b.type == type) {
            out = b;
            return true;
        }
    return false;
}

uint32_t word_at(const ReadAt& read, uint64_t at, uint64_t end) {
    uint8_t w[4];
    return end >= at + 4 && read(at, 4, w) ? be32(w) : 0;
}

// sinf: frma's data_format and schm's scheme_type.
void read_protection(const ReadAt& read, const Box& sinf, StoredSampleEntry& e) {
    Box b;
    if (find(read, sinf.body, sinf.end, tag("frma"), b)) e.original = word_at(read, b.body, b.end);
    if (find(read, sinf.body, sinf.end, tag("schm"), b))
        e.scheme = word_at(read, b.body + 4, b.end);  // after version and flags
}

void read_entry(const ReadAt& read, const Box& stsd, StoredSampleEntry& e) {
    // version, flags, entry_count, then the first entry
    Boxes entries(read, stsd.body + 8, stsd.end);
    Box entry;
    if (!entries.next(entry)) return;
    e.type = entry.type;
    uint64_t fields = e.handler == tag("vide") ? kVisualEntryFields : kAudioEntryFields;
    if (e.handler == tag("soun")) {
        uint8_t version[2];
        if (entry.end - entry.body >= 10 && read(entry.body + 8, 2, version)) {
            unsigned v = static_cast<unsigned>(version[0]) << 8 | version[1];
            fields += v == 1 ? 16 : v == 2 ? 36 : 0;
        }
    } else if (e.handler != tag("vide")) {
        return;
    }
    if (entry.end - entry.body < fields) return;
    Box sinf, avcc;
    if (find(read, entry.body + fields, entry.end, tag("sinf"), sinf)) read_protection(read, sinf, e);
    e.avc_configuration = find(read, entry.body + fields, entry.end, tag("avcC"), avcc);
}

StoredSampleEntry read_track(const ReadAt& read, const Box& trak) {
    StoredSampleEntry e;
    Box b, mdia, minf, stbl, stsd;
    if (find(read, trak.body, trak.end, tag("tkhd"), b)) {
        uint8_t version = 0;
        read(b.body, 1, &version);
        // creation and modification times are 32 or 64 bits before track_ID
        e.track_id = word_at(read, b.body + (version == 1 ? 20 : 12), b.end);
    }
    if (!find(read, trak.body, trak.end, tag("mdia"), mdia)) return e;
    if (find(read, mdia.body, mdia.end, tag("hdlr"), b)) e.handler = word_at(read, b.body + 8, b.end);
    if (find(read, mdia.body, mdia.end, tag("minf"), minf) && find(read, minf.body, minf.end, tag("stbl"), stbl) &&
        find(read, stbl.body, stbl.end, tag("stsd"), stsd))
        read_entry(read, stsd, e);
    return e;
}

}  // namespace

std::vector<StoredSampleEntry> read_sample_entries(const ReadAt& read, uint64_t file_size) {
    std::vector<StoredSampleEntry> tracks;
    Box moov;
    if (!find(read, 0, file_size, tag("moov"), moov)) return tracks;
    Boxes children(read, moov.body, moov.end);
    Box b;
    while (children.next(b) && tracks.size() < static_cast<size_t>(kMaxTracks))
        if (b.type == tag("trak")) tracks.push_back(read_track(read, b));
    return tracks;
}

}  // namespace probe
