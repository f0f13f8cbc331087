// SPDX-License-Identifier: Apache-2.0
// What the benchmarks measure: one call of one subject (svcp's entry point,
// svcp's checker, a peer parser, a reference search) on one input.  The
// timing benchmark and the instruction-count driver share this list, so both
// tables come from the same calls on the same bytes.
#ifndef SVCP_BENCH_CASES_H
#define SVCP_BENCH_CASES_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace svcp_bench {

using Bytes = std::vector<uint8_t>;

// What one call found; compared against svcp's own answer before anything is
// measured, so no peer is timed on input it did not understand.
struct Answer {
    int status;  // 0: the subject parsed the input
    uint32_t width;
    uint32_t height;
};

using RunFn = Answer (*)(void* state);

struct Case {
    std::string group;    // input: "h264/high_1920x1080", "scan/random/1MiB"
    std::string subject;  // "svcp", "svcp checker", "GStreamer", "FFmpeg", ...
    std::shared_ptr<void> state;
    RunFn run = nullptr;
    uint64_t bytes = 0;        // input length, for throughput
    bool check_size = true;    // width/height must match svcp's
    int expected_allocs = -1;  // svcp subjects: allocations per call; -1 not checked
    bool refused = false;      // the chipset turns the input down: svcp's entry point answers an error
    std::string unavailable;   // set: not measured, and why (peer not built, ...)
};

// Peers may keep state between calls (their reused parser context).
template <typename State>
Case make_case(std::string group, std::string subject, std::shared_ptr<State> state, Answer (*run)(State*),
               uint64_t bytes) {
    Case c;
    c.group = std::move(group);
    c.subject = std::move(subject);
    c.bytes = bytes;
    c.state = state;
    c.run = reinterpret_cast<RunFn>(run);
    return c;
}

inline Case unavailable_case(std::string group, std::string subject, std::string why) {
    Case c;
    c.group = std::move(group);
    c.subject = std::move(subject);
    c.unavailable = std::move(why);
    return c;
}

// H.263 goes through the MPEG-4 Part 2 checker and WMV9 (the RCV header)
// through the VC-1 one; their peers differ.
enum class Codec { H264, Hevc, Mpeg4, H263, Vc1, Wmv3, Vp8, Vp9 };

// Peers by family, each in its own file; a peer that was not built answers
// with unavailable cases naming the missing package.
std::vector<Case> gst_cases(Codec codec, const std::string& group, std::shared_ptr<const Bytes> input);
std::vector<Case> ffmpeg_cases(Codec codec, const std::string& group, std::shared_ptr<const Bytes> input);
std::vector<Case> vpx_cases(Codec codec, const std::string& group, std::shared_ptr<const Bytes> input);
void peers_init();

// svcp's checker alone on a context the caller owns (no allocation).
Case checker_case_for(Codec codec, const std::string& group, const std::string& subject,
                      std::shared_ptr<const Bytes> input);

// Every case whose input name begins with one of the comma-separated
// prefixes of the filter (all of them for an empty filter): per-codec
// configurations, the allocation floor, audio and capability queries, and
// the scan buffers.
std::vector<Case> all_cases(const std::string& filter = "");
bool wanted(const std::string& group, const std::string& filter);

// Runs each available case once and compares peers with svcp; a case whose
// answer disagrees becomes unavailable with the reason.
void validate(std::vector<Case>& cases);

// Reads a committed fixture (tests/data or samples); empty when missing.
Bytes read_file(const std::string& path);

}  // namespace svcp_bench

#endif
