// SPDX-License-Identifier: Apache-2.0
// Counting allocator: malloc, calloc and realloc of the whole process (the
// shared library's and the peers' included) resolve to these, which count and
// hand over to the C library's own allocator.
#include "alloc_count.h"

#include <cstddef>

extern "C" {
void* __libc_malloc(size_t n);
void* __libc_calloc(size_t count, size_t n);
void* __libc_realloc(void* p, size_t n);
void __libc_free(void* p);
}

namespace {
thread_local uint64_t t_allocations = 0;
}

namespace svcp_bench {
uint64_t allocations() { return t_allocations; }
}  // namespace svcp_bench

extern "C" {

void* malloc(size_t n) {
    ++t_allocations;
    return __libc_malloc(n);
}

void* calloc(size_t count, size_t n) {
    ++t_allocations;
    return __libc_calloc(count, n);
}

void* realloc(void* p, size_t n) {
    ++t_allocations;
    return __libc_realloc(p, n);
}

void free(void* p) { __libc_free(p); }

}  // extern "C"
