// svcp-differential: every input, whole and cut at every byte, through every
// exported function of the library it is linked with, as a transcript that
// scripts/differential compares between two builds of the library.
//
//   svcp-differential [--detail inputs|cuts|lines] [--cut N] [--fixed] FILE...
//
// --detail inputs (the default) prints one SHA-256 per input, cuts one per
// cut, lines every call in full; --cut N restricts the inputs to the one
// prefix of N bytes; --fixed adds the calls that take no input bytes.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cut_calls.h"
#include "fixed_calls.h"
#include "transcript.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: svcp-differential [--detail inputs|cuts|lines] [--cut N] [--fixed] FILE...\n");
    return 2;
}

bool read_file(const char* path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    differential::Detail detail = differential::Detail::kInputs;
    bool fixed = false;
    long only_cut = -1;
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
            char* end = nullptr;
            only_cut = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || only_cut < 0) return usage();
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
            if (only_cut >= 0 && cut != static_cast<size_t>(only_cut)) continue;
            transcript.begin_cut(std::to_string(cut));
            differential::run_cut(transcript, bytes.data(), cut, cut == bytes.size());
            transcript.end_cut();
        }
        transcript.end_input();
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
