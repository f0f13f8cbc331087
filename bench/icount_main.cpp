// SPDX-License-Identifier: Apache-2.0
// Instructions per call under callgrind, which counts the same on a busy
// shared machine as on an idle one.  Each case has run once already (the
// validation, which also resolves its lazy bindings); the statistics are
// zeroed, the case runs N times, and one dump is written
// whose description is "<input>|<subject>|N"; bench/report.py reads them.
//   valgrind --tool=callgrind --callgrind-out-file=DIR/cg.%p svcp_icount [prefix,...] [--refused]
// --refused: only the entry point on the inputs it must refuse, the calls that
// write a log line (run once more with the log left out of the count, and
// against the platform's liblog).
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "cases.h"

namespace {

// About 4 MiB of input per case, between 1 and 2000 calls.
unsigned iterations_for(uint64_t bytes) {
    uint64_t n = (4u << 20) / (bytes > 0 ? bytes : 1);
    return static_cast<unsigned>(n < 1 ? 1 : n > 2000 ? 2000 : n);
}

}  // namespace

int main(int argc, char** argv) {
    std::string filter = argc > 1 ? argv[1] : "";
    bool refused_only = argc > 2 && std::string(argv[2]) == "--refused";
    std::vector<svcp_bench::Case> cases = svcp_bench::all_cases(filter);
    svcp_bench::validate(cases);
    if (refused_only)
        cases.erase(std::remove_if(cases.begin(), cases.end(),
                                   [](const svcp_bench::Case& c) { return !c.refused || c.subject != "svcp"; }),
                    cases.end());
    if (!RUNNING_ON_VALGRIND) std::fprintf(stderr, "svcp_icount: not under callgrind, no counts are made\n");

    uint32_t sink = 0;
    for (svcp_bench::Case& c : cases) {
        if (!c.unavailable.empty()) {
            std::printf("unavailable\t%s\t%s\t%s\n", c.group.c_str(), c.subject.c_str(), c.unavailable.c_str());
            continue;
        }
        unsigned n = iterations_for(c.bytes);
        CALLGRIND_ZERO_STATS;
        for (unsigned i = 0; i < n; ++i) sink ^= c.run(c.state.get()).width;
        std::string desc = c.group + "|" + c.subject + "|" + std::to_string(n);
        CALLGRIND_DUMP_STATS_AT(desc.c_str());
    }
    return sink == 0xFFFFFFFFu;
}
