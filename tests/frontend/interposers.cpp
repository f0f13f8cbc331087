// SPDX-License-Identifier: Apache-2.0
// Stand-ins the test executable puts in front of the C library's allocator
// and libscmn.so's FourCC map (both reached through the dynamic linker),
// forwarding to the real ones unless told otherwise.
#include "interposers.h"

#include <dlfcn.h>

#include <cstddef>

// GCC says so by a macro, clang by a feature test.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SVCP_TEST_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SVCP_TEST_SANITIZER_ALLOCATOR 1
#endif
#endif

#ifdef SVCP_TEST_SANITIZER_ALLOCATOR
// The sanitizer runtimes' hook interface (sanitizer/allocator_interface.h,
// which GCC does not install).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace svcp_test {
Interposed interposed;
}

#ifdef SVCP_TEST_SANITIZER_ALLOCATOR

namespace {

void count_allocation(const volatile void*, size_t) {
    if (svcp_test::interposed.watching) ++svcp_test::interposed.alloc_calls;
}

void ignore_release(const volatile void*) {}

}  // namespace

// Installed on first use, once the sanitizer's runtime is up, not while the
// executable's statics are built.
void svcp_test::watch_allocations() {
    static const int installed = __sanitizer_install_malloc_and_free_hooks(count_allocation, ignore_release);
    (void)installed;
}

bool svcp_test::can_fail_allocations() { return false; }

#else

extern "C" void* __libc_malloc(size_t n);

extern "C" __attribute__((visibility("default"))) void* malloc(size_t n) {
    svcp_test::Interposed& w = svcp_test::interposed;
    if (w.watching) {
        ++w.alloc_calls;
        if (w.fail_next_alloc) {
            w.fail_next_alloc = false;
            return nullptr;
        }
    }
    return __libc_malloc(n);
}

void svcp_test::watch_allocations() {}

bool svcp_test::can_fail_allocations() { return true; }

#endif

extern "C" __attribute__((visibility("default"))) int scmn_fcc2mt(unsigned int fourcc) {
    using Fn = int (*)(unsigned int);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "scmn_fcc2mt"));
    svcp_test::interposed.last_map_fourcc = fourcc;
    return real(fourcc);
}
