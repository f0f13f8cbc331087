// SPDX-License-Identifier: Apache-2.0
// svcp-differential: every input, whole and cut at every byte, through every
// exported function of the library it is linked with, as a transcript that
// scripts/differential compares between two builds of the library.
//
//   svcp-differential [--detail inputs|cuts|lines] [--cut LABEL] [--fixed] FILE...
//
// Each input runs as every prefix (cut "0" to its size, the last being the
// whole input) and, whole, with each single bit of its first 64 bytes
// flipped (cut "flip B"), so the fixed-layout headers at the start of a raw
// sample meet values the committed files lack.  --detail inputs (the
// default) prints one SHA-256 per input, cuts one per cut, lines every call
// in full; --cut LABEL runs only that cut; --fixed adds the calls that take
// no input bytes.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "cut_calls.h"
#include "fixed_calls.h"
#include "transcript.h"

namespace {

// Enough for every fixed-layout header and the first parameter sets.
constexpr size_t kFlippedBytes = 64;

int usage() {
    std::fprintf(stderr, "usage: svcp-differential [--detail inputs|cuts|lines] [--cut LABEL] [--fixed] FILE...\n");
    return 2;
}

bool read_file(const char* path, std::vector<uint8_t>& bytes) {
    struct stat st;
    if (stat(path, &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    bool ok = got == bytes.size() && std::fgetc(f) == EOF && !std::ferror(f);
    std::fclose(f);
    if (!ok) errno = EIO;
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    differential::Detail detail = differential::Detail::kInputs;
    bool fixed = false;
    const char* only_cut = nullptr;
    std::vector<const char*> paths;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--detail" && i + 1 < argc) {
            std::string d = argv[++i];
            if (d == "inputs")
                detail = differential::Detail::kInputs;
            else if (d == "cuts")
                detail = differential::Detail::kCuts;
            else if (d == "lines")
                detail = differential::Detail::kLines;
            else
                return usage();
        } else if (arg == "--cut" && i + 1 < argc) {
            only_cut = argv[++i];
        } else if (arg == "--fixed") {
            fixed = true;
        } else if (arg == "-h" || arg == "--help") {
            usage();
            return 0;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage();
        } else {
            paths.push_back(argv[i]);
        }
    }
    if (paths.empty() && !fixed) return usage();

    // Per cut, a line as soon as the cut is done, so a run the library ends
    // shows how far it got.
    if (detail == differential::Detail::kCuts) std::setvbuf(stdout, nullptr, _IOLBF, 0);
    differential::Transcript transcript(detail, stdout);
    if (fixed) differential::run_fixed_calls(transcript);
    for (const char* path : paths) {
        std::vector<uint8_t> bytes;
        if (!read_file(path, bytes)) {
            std::fprintf(stderr, "svcp-differential: cannot read %s: %s\n", path, std::strerror(errno));
            return 1;
        }
        transcript.begin_input(path);
        for (size_t cut = 0; cut <= bytes.size(); ++cut) {
            std::string label = std::to_string(cut);
            if (only_cut && label != only_cut) continue;
            transcript.begin_cut(label);
            differential::run_cut(transcript, bytes.data(), cut, cut == bytes.size());
            transcript.end_cut();
        }
        std::vector<uint8_t> flipped = bytes;
        size_t flip_bits = 8 * std::min(bytes.size(), kFlippedBytes);
        for (size_t bit = 0; bit < flip_bits; ++bit) {
            std::string label = "flip " + std::to_string(bit);
            if (only_cut && label != only_cut) continue;
            uint8_t mask = static_cast<uint8_t>(0x80u >> (bit % 8));
            flipped[bit / 8] ^= mask;
            transcript.begin_cut(label);
            differential::run_cut(transcript, flipped.data(), flipped.size(), true);
            transcript.end_cut();
            flipped[bit / 8] ^= mask;
        }
        transcript.end_input();
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
