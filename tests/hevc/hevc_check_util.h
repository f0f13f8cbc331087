// Runs the HEVC checker the way the front end does: on an exact-size heap
// copy of the input, with a context of exactly its size that starts out as
// allocator garbage.
#ifndef SVCP_TESTS_HEVC_CHECK_UTIL_H
#define SVCP_TESTS_HEVC_CHECK_UTIL_H

#include <cstring>
#include <memory>
#include <vector>

#include "heap_buffer.h"
#include "hevc_syntax.h"
#include "svcp.h"

namespace svcp_test {

struct HevcChecked {
    int result = 0;
    std::unique_ptr<_SVD_HEVC_CTX> ctx{new _SVD_HEVC_CTX};
    const _SVD_HEVC_CTX* operator->() const { return ctx.get(); }
};

inline HevcChecked hevc_check(const std::vector<uint8_t>& bytes) {
    HeapBuffer buf(bytes);
    HevcChecked c;
    std::memset(c.ctx.get(), 0xAB, sizeof *c.ctx);
    c.result = svd_hevc_check(buf.data(), buf.size(), c.ctx.get());
    return c;
}

// The SPS and PPS given, each behind a four-byte start code, after a VPS.
inline HevcChecked hevc_check_sets(const Sps& sps, const Pps& pps = Pps{}) {
    return hevc_check(concat({hevc_nal(kVpsNut, vps_rbsp()), hevc_nal(kSpsNut, sps.rbsp()), hevc_nal(kPpsNut, pps.rbsp())}));
}

inline bool all_zero(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i] != 0) return false;
    return true;
}

}  // namespace svcp_test

#endif
