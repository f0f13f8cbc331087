// SHA-256 (FIPS 180-4), enough to digest a transcript without keeping it.
#ifndef SVCP_DIFFERENTIAL_SHA256_H
#define SVCP_DIFFERENTIAL_SHA256_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace differential {

class Sha256 {
public:
    Sha256() { reset(); }
    void reset();
    void update(const void* data, size_t size);
    // Hex digest of everything fed since the last reset; resets.
    std::string hex_digest();

private:
    void compress(const uint8_t* block);

    uint32_t state_[8];
    uint8_t block_[64];
    size_t used_;
    uint64_t total_;
};

}  // namespace differential

#endif
