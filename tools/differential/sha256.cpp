// SPDX-License-Identifier: Apache-2.0
#include "sha256.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>

namespace differential {
namespace {

// The libcrypto calls passed here return 1 on success; anything else ends the run, so no digest
// comes from a failed step.
void check(int ok) {
    if (ok == 1) return;
    std::fprintf(stderr, "svcp-differential: SHA-256 failed\n");
    std::abort();
}

}  // namespace

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_) check(0);
    reset();
}

Sha256::~Sha256() { EVP_MD_CTX_free(ctx_); }

void Sha256::reset() { check(EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr)); }

void Sha256::update(const void* data, size_t size) {
    // An empty update adds nothing to the digest, so data may be null when size is 0.
    if (size) check(EVP_DigestUpdate(ctx_, data, size));
}

std::string Sha256::hex_digest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    check(EVP_DigestFinal_ex(ctx_, digest, &size));
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0xF];
    }
    // A finalized context takes no more data until it is initialized again.
    reset();
    return out;
}

}  // namespace differential
