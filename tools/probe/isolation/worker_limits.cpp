// SPDX-License-Identifier: Apache-2.0
#include "isolation/worker_limits.h"

#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace probe {
namespace {

// A worker holds its socket, the file it reads and stdio; libavformat opens
// nothing more for a file read through a descriptor.
constexpr rlim_t kMaxDescriptors = 32;

// Deep recursion in a demuxer ends in SIGSEGV on this stack, one file lost.
constexpr rlim_t kMaxStack = 8u << 20;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

bool lower(int resource, rlim_t most) {
    struct rlimit r {};
    if (getrlimit(resource, &r) != 0) return false;
    if (r.rlim_cur != RLIM_INFINITY && r.rlim_cur <= most) return true;
    r.rlim_cur = most;  // below the hard limit, which is at least the soft one
    return setrlimit(resource, &r) == 0;
}

}  // namespace

WorkerLimits limit_worker(uint64_t max_memory) {
    WorkerLimits w;
    lower(RLIMIT_CORE, 0);  // a crash on a hostile file leaves no copy of it
    lower(RLIMIT_NOFILE, kMaxDescriptors);
    lower(RLIMIT_STACK, kMaxStack);
    if (kAddressSanitizer) {
        w.address_space_problem = "AddressSanitizer reserves terabytes of address space";
    } else if (!lower(RLIMIT_AS, static_cast<rlim_t>(max_memory))) {
        w.address_space_problem = std::string("setrlimit: ") + std::strerror(errno);
    } else {
        w.address_space = true;
    }
    w.seccomp = deny_sockets_and_exec(w.seccomp_problem);
    return w;
}

std::string memory_text(uint64_t bytes) {
    static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    unsigned unit = 0;
    while (unit + 1 < sizeof kUnits / sizeof kUnits[0] && bytes >= 1024 && bytes % 1024 == 0) {
        bytes /= 1024;
        ++unit;
    }
    return std::to_string(bytes) + " " + kUnits[unit];
}

std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}

}  // namespace probe
