// SPDX-License-Identifier: Apache-2.0
// Reads fields most significant bit first; a read past the end gives zeros
// and marks the reader, so a syntax read checks once at its end.
#ifndef SVCP_TOOLS_PROBE_MEDIA_BIT_READER_H
#define SVCP_TOOLS_PROBE_MEDIA_BIT_READER_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace probe {

class BitReader {
public:
    BitReader(const uint8_t* data, size_t size) : data_(data), size_bits_(size * 8) {}
    explicit BitReader(const std::vector<uint8_t>& b) : BitReader(b.data(), b.size()) {}

    uint32_t read(unsigned bits) {  // bits <= 32
        uint32_t v = 0;
        for (unsigned i = 0; i < bits; ++i) {
            unsigned bit = 0;
            if (pos_ < size_bits_)
                bit = data_[pos_ / 8] >> (7 - pos_ % 8) & 1;
            else
                overrun_ = true;
            ++pos_;
            v = v << 1 | bit;
        }
        return v;
    }
    void skip(size_t bits) {
        pos_ += bits;
        if (pos_ > size_bits_) overrun_ = true;
    }
    size_t position() const { return pos_; }
    size_t left() const { return pos_ < size_bits_ ? size_bits_ - pos_ : 0; }
    bool overrun() const { return overrun_; }

private:
    const uint8_t* data_;
    size_t size_bits_;
    size_t pos_ = 0;
    bool overrun_ = false;
};

}  // namespace probe

#endif
