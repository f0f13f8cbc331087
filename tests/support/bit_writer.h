// SPDX-License-Identifier: Apache-2.0
// Builds bitstreams from syntax values, so a test case reads as the syntax
// table it exercises: u(n), flags, ue(v), se(v), rbsp_trailing_bits, and the
// Annex B framing with emulation prevention.
#ifndef SVCP_TESTS_BIT_WRITER_H
#define SVCP_TESTS_BIT_WRITER_H

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace svcp_test {

class BitWriter {
public:
    BitWriter& u(int bits, uint64_t value) {
        for (int i = bits - 1; i >= 0; --i) put_bit(static_cast<int>((value >> i) & 1));
        return *this;
    }
    BitWriter& flag(bool b) { return u(1, b ? 1 : 0); }
    BitWriter& ue(uint32_t value) {
        uint64_t v = uint64_t{value} + 1;
        int len = 0;
        while ((v >> len) > 1) ++len;
        u(len, 0);
        return u(len + 1, v);
    }
    BitWriter& se(int32_t value) {
        return ue(value > 0 ? static_cast<uint32_t>(2 * int64_t{value} - 1)
                            : static_cast<uint32_t>(-2 * int64_t{value}));
    }
    BitWriter& bytes(std::initializer_list<uint8_t> list) {
        for (uint8_t b : list) u(8, b);
        return *this;
    }
    // rbsp_trailing_bits(): the stop bit and alignment zeros.
    BitWriter& trailing_bits() {
        put_bit(1);
        return align_zero();
    }
    BitWriter& align_zero() {
        while (bit_count_ % 8) put_bit(0);
        return *this;
    }
    size_t bit_count() const { return bit_count_; }
    // The bytes written so far; a partial last byte is padded with zeros.
    std::vector<uint8_t> data() const { return bytes_; }

private:
    void put_bit(int b) {
        if (bit_count_ % 8 == 0) bytes_.push_back(0);
        if (b) bytes_.back() |= static_cast<uint8_t>(0x80 >> (bit_count_ % 8));
        ++bit_count_;
    }
    std::vector<uint8_t> bytes_;
    size_t bit_count_ = 0;
};

// Inserts emulation_prevention_three_byte wherever 00 00 is followed by a
// byte of 00..03 (H.264 7.4.1, H.265 7.4.2).
inline std::vector<uint8_t> escape_rbsp(const std::vector<uint8_t>& rbsp) {
    std::vector<uint8_t> out;
    int zeros = 0;
    for (uint8_t b : rbsp) {
        if (zeros >= 2 && b <= 3) {
            out.push_back(3);
            zeros = 0;
        }
        out.push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
    return out;
}

// One Annex B NAL unit: start code (3 or 4 bytes), header bytes, escaped RBSP.
inline std::vector<uint8_t> annexb_nal(std::initializer_list<uint8_t> header, const std::vector<uint8_t>& rbsp,
                                       int start_code_bytes = 4) {
    std::vector<uint8_t> out(start_code_bytes == 4 ? std::vector<uint8_t>{0, 0, 0, 1} : std::vector<uint8_t>{0, 0, 1});
    out.insert(out.end(), header.begin(), header.end());
    std::vector<uint8_t> esc = escape_rbsp(rbsp);
    out.insert(out.end(), esc.begin(), esc.end());
    return out;
}

inline std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace svcp_test

#endif
