// SPDX-License-Identifier: Apache-2.0
// The record of every call the driver makes: one line per call (entry,
// input, cut, result, the bytes of each record it wrote, the log lines it
// emitted), kept in full or folded into SHA-256 digests per cut and per
// input, so two libraries can be compared without gigabytes of text.
#ifndef SVCP_DIFFERENTIAL_TRANSCRIPT_H
#define SVCP_DIFFERENTIAL_TRANSCRIPT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "sha256.h"

namespace differential {

enum class Detail {
    kInputs,  // one digest line per input
    kCuts,    // one digest line per cut of an input
    kLines,   // every call's line in full
};

// A record the call wrote, shown as hex; one with no bytes is left out.
struct Block {
    const char* name;
    const void* bytes;
    size_t size;
};

class Transcript {
public:
    Transcript(Detail detail, std::FILE* out) : detail_(detail), out_(out) {}

    void begin_input(const std::string& name);
    void begin_cut(const std::string& label);
    // One call: its entry, what set it apart from the other calls of that
    // entry in this cut, its result and the records it wrote.  The log
    // lines captured since the previous call belong to it.
    void call(const char* entry, const std::string& variant, int result, std::initializer_list<Block> blocks);
    void end_cut();
    void end_input();

private:
    Detail detail_;
    std::FILE* out_;
    std::string input_;
    std::string cut_;
    Sha256 input_digest_;
    Sha256 cut_digest_;
    size_t input_cuts_ = 0;
    size_t input_calls_ = 0;
    size_t cut_calls_ = 0;
};

// Drops whatever was logged so far, so the next call starts clean.
void discard_logged_lines();

}  // namespace differential

#endif
