// SPDX-License-Identifier: Apache-2.0
// Wall-clock time per call of every case (Google Benchmark), with the
// allocations each call makes and, for the scans, the bytes per second.
// Names are "<input>|<subject>"; a case that cannot be measured is reported
// with its reason and given no figure.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "alloc_count.h"
#include "cases.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    static std::vector<svcp_bench::Case> cases = svcp_bench::all_cases();
    svcp_bench::validate(cases);
    for (svcp_bench::Case& c : cases) {
        if (!c.unavailable.empty())
            std::fprintf(stderr, "not measured: %s | %s: %s\n", c.group.c_str(), c.subject.c_str(),
                         c.unavailable.c_str());
        std::string name = c.group + "|" + c.subject;
        benchmark::RegisterBenchmark(name.c_str(), [&c](benchmark::State& st) {
            if (!c.unavailable.empty()) {
                st.SkipWithError(c.unavailable.c_str());
                return;
            }
            uint64_t before = svcp_bench::allocations();
            for (auto _ : st) {
                svcp_bench::Answer a = c.run(c.state.get());
                benchmark::DoNotOptimize(a);
            }
            uint64_t made = svcp_bench::allocations() - before;
            double per_call = static_cast<double>(made) / static_cast<double>(st.iterations());
            st.counters["allocs"] = per_call;
            if (c.expected_allocs >= 0) st.counters["allocs_expected"] = c.expected_allocs;
            if (c.bytes > 0) st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * c.bytes));
        });
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
