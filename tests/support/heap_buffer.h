// SPDX-License-Identifier: Apache-2.0
// Test inputs live in heap buffers of exactly their size, so AddressSanitizer
// reports any read past the end.
#ifndef SVCP_TESTS_HEAP_BUFFER_H
#define SVCP_TESTS_HEAP_BUFFER_H

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace svcp_test {

class HeapBuffer {
public:
    explicit HeapBuffer(const std::vector<uint8_t>& bytes, size_t n = SIZE_MAX)
        : size_(n == SIZE_MAX ? bytes.size() : n), data_(new uint8_t[size_ ? size_ : 1]) {
        if (size_) std::memcpy(data_.get(), bytes.data(), size_ < bytes.size() ? size_ : bytes.size());
    }
    HeapBuffer(const uint8_t* bytes, size_t n) : HeapBuffer(std::vector<uint8_t>(bytes, bytes + n)) {}
    uint8_t* data() { return data_.get(); }
    unsigned int size() const { return static_cast<unsigned int>(size_); }

private:
    size_t size_;
    std::unique_ptr<uint8_t[]> data_;
};

// Bytes of a committed fixture under tests/data.
std::vector<uint8_t> read_fixture(const std::string& relative_path);

}  // namespace svcp_test

#endif
