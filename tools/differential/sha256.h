// SPDX-License-Identifier: Apache-2.0
// SHA-256 through libcrypto, which uses the CPU's SHA instructions where
// there are any: the digests cover a few gigabytes per run.
#ifndef SVCP_DIFFERENTIAL_SHA256_H
#define SVCP_DIFFERENTIAL_SHA256_H

#include <cstddef>
#include <string>

struct evp_md_ctx_st;

namespace differential {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void reset();
    void update(const void* data, size_t size);
    // Hex digest of everything fed since the last reset; resets.
    std::string hex_digest();

private:
    evp_md_ctx_st* ctx_;
};

}  // namespace differential

#endif
