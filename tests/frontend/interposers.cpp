// Stand-ins the test executable puts in front of libsvcp.so's and
// libscmn.so's own definitions (calls between exported functions go through
// the dynamic linker), forwarding to the real ones unless told otherwise.
#include <dlfcn.h>

#include "interposers.h"

namespace svcp_test {
Interposed interposed;
}

extern "C" __attribute__((visibility("default"))) void* chk_alloc_ctx(int media_type) {
    using Fn = void* (*)(int);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "chk_alloc_ctx"));
    ++svcp_test::interposed.alloc_calls;
    if (svcp_test::interposed.fail_alloc) return nullptr;
    return real(media_type);
}

extern "C" __attribute__((visibility("default"))) int scmn_fcc2mt(unsigned int fourcc) {
    using Fn = int (*)(unsigned int);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "scmn_fcc2mt"));
    svcp_test::interposed.last_map_fourcc = fourcc;
    return real(fourcc);
}
