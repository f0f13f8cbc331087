// SPDX-License-Identifier: Apache-2.0
// Allocations made on this thread so far: the benchmark executable puts its
// own malloc in front of the C library's and counts every call.
#ifndef SVCP_BENCH_ALLOC_COUNT_H
#define SVCP_BENCH_ALLOC_COUNT_H

#include <cstdint>

namespace svcp_bench {

uint64_t allocations();

}  // namespace svcp_bench

#endif
