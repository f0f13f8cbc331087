// SPDX-License-Identifier: Apache-2.0
// The sample entries of an ISO base media file as stored: a protected
// entry's type, original format and scheme, read within each box's bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "media/sample_entries.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t tag(const char* t) {
    return static_cast<uint32_t>(static_cast<uint8_t>(t[0])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(t[1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(t[2])) << 8 | static_cast<uint8_t>(t[3]);
}

void put32(Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

Bytes box(const char* type, const Bytes& body) {
    Bytes b;
    put32(b, static_cast<uint32_t>(body.size() + 8));
    put32(b, tag(type));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}

Bytes word(const char* t) {
    Bytes b;
    put32(b, tag(t));
    return b;
}

// A track of `handler` whose first sample entry is `entry` with `children`.
Bytes track(uint32_t id, const char* handler, const char* entry, const Bytes& children) {
    Bytes tkhd(20, 0);  // version 0: flags, two times, then track_ID
    tkhd[12] = static_cast<uint8_t>(id >> 24), tkhd[15] = static_cast<uint8_t>(id);
    Bytes hdlr = cat({Bytes(8, 0), word(handler), Bytes(12, 0)});
    size_t own = std::strcmp(handler, "vide") == 0 ? 78 : 28;
    Bytes stsd = cat({Bytes{0, 0, 0, 0, 0, 0, 0, 1}, box(entry, cat({Bytes(own, 0), children}))});
    return box("trak", cat({box("tkhd", tkhd),
                            box("mdia", cat({box("hdlr", hdlr), box("minf", box("stbl", box("stsd", stsd)))}))}));
}

std::vector<probe::StoredSampleEntry> entries_of(const Bytes& file) {
    // A heap copy of exactly the file's size: a read past it is caught.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[file.size()]);
    if (!file.empty()) std::memcpy(copy.get(), file.data(), file.size());
    size_t size = file.size();
    probe::ReadAt read = [&](uint64_t offset, size_t n, uint8_t* out) {
        if (offset > size || n > size - offset) return false;
        std::memcpy(out, copy.get() + offset, n);
        return true;
    };
    return probe::read_sample_entries(read, size);
}

TEST(SampleEntries, ReadTheStoredTypeAndAProtectedEntrysSchemeAndOriginalFormat) {
    Bytes sinf =
        box("sinf", cat({box("frma", word("avc1")), box("schm", cat({Bytes(4, 0), word("cbcs"), Bytes(4, 0)}))}));
    Bytes file = cat(
        {box("ftyp", word("isom")),
         box("moov", cat({box("mvhd", Bytes(100, 0)), track(1, "vide", "encv", cat({box("avcC", Bytes(7, 1)), sinf})),
                          track(2, "soun", "mp4a", box("esds", Bytes(20, 0))),
                          track(3, "vide", "dvh1", box("dvcC", Bytes(24, 0))),
                          track(4, "vide", "ai12", box("colr", Bytes(10, 0)))})),  // AVC-Intra without its avcC
         box("mdat", Bytes(16, 0))});
    std::vector<probe::StoredSampleEntry> e = entries_of(file);
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].track_id, 1u);
    EXPECT_EQ(e[0].type, tag("encv"));
    EXPECT_EQ(e[0].original, tag("avc1"));
    EXPECT_EQ(e[0].scheme, tag("cbcs"));
    EXPECT_EQ(e[1].handler, tag("soun"));
    EXPECT_EQ(e[1].type, tag("mp4a"));
    EXPECT_EQ(e[1].scheme, 0u);
    EXPECT_EQ(e[2].type, tag("dvh1"));
    EXPECT_EQ(e[2].track_id, 3u);
    EXPECT_TRUE(e[0].avc_configuration);
    EXPECT_FALSE(e[2].avc_configuration);
    EXPECT_EQ(e[3].type, tag("ai12"));
    EXPECT_FALSE(e[3].avc_configuration);
}

TEST(SampleEntries, StayInsideEachBoxOfACutOrLyingFile) {
    Bytes file = box("moov", track(7, "vide", "avc1", box("avcC", Bytes(7, 1))));
    for (size_t n = 0; n < file.size(); ++n) {
        Bytes cut(file.begin(), file.begin() + static_cast<long>(n));
        entries_of(cut);  // never reads past the end (the sanitizers and the reader's bound say so)
    }
    Bytes lying = file;
    lying[3] = 0xFF;  // moov claims more than the file holds
    EXPECT_TRUE(entries_of(lying).empty());
    Bytes no_moov = box("mdat", Bytes(32, 0));
    EXPECT_TRUE(entries_of(no_moov).empty());
}

}  // namespace
