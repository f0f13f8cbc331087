// SPDX-License-Identifier: Apache-2.0
// Scan buffers: bytes that hold no start code of interest, in front of a
// codec's parameter sets, and the subjects that search them.
#ifndef SVCP_BENCH_SCAN_INPUTS_H
#define SVCP_BENCH_SCAN_INPUTS_H

#include <vector>

#include "cases.h"

namespace svcp_bench {

std::vector<Case> scan_cases(const std::string& filter);
// find_start_code and the references over buffers of under 64 bytes.
std::vector<Case> short_search_cases(const std::string& filter);

}  // namespace svcp_bench

#endif
