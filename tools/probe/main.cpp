// svcp-probe: what a track's codec configuration says, and whether this
// chipset's decoder plays it, asked of the library exactly as the media
// framework asks it.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "audit.h"
#include "caps.h"
#include "dump_config.h"
#include "media_file.h"
#include "names.h"
#include "probe_file.h"
#include "report.h"

namespace {

constexpr int kExitUsage = 2;

void usage(FILE* to) {
    std::fprintf(to,
                 "usage: svcp-probe [options] FILE...\n"
                 "       svcp-probe --recursive [options] DIR...\n"
                 "       svcp-probe --caps [--json]\n"
                 "\n"
                 "Probes every audio and video stream of each media file (any container\n"
                 "libavformat opens) through the library, or reads a raw track configuration\n"
                 "(a file named <what>.<FOURCC>, or any file with --fourcc/--type).\n"
                 "\n"
                 "  --json             JSON (one object per line per file with --recursive)\n"
                 "  --dump-config DIR  write each stream's configuration bytes to DIR\n"
                 "  --fourcc FOURCC    read each FILE as one raw configuration of this FourCC\n"
                 "  --type NAME        the same, by codec name: %s\n"
                 "  --recursive, -r    walk folders and probe every file on all cores\n"
                 "  --jobs N, -j N     threads of the walk (default: one per core)\n"
                 "  --caps             the capability-query answers for every FourCC\n"
                 "\n"
                 "Exit status: 0 every stream playable, 1 a stream refused or failed,\n"
                 "2 a file could not be read (or bad usage).\n",
                 probe::type_names().c_str());
}

struct Options {
    bool json = false;
    bool caps = false;
    bool recursive = false;
    unsigned jobs = 0;
    uint32_t fourcc = 0;
    std::string dump_dir;
    std::vector<std::string> paths;
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "svcp-probe: %s needs %s\n", a.c_str(), what);
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--json") {
            o.json = true;
        } else if (a == "--caps") {
            o.caps = true;
        } else if (a == "--recursive" || a == "-r") {
            o.recursive = true;
        } else if (a == "--help" || a == "-h") {
            usage(stdout);
            std::exit(0);
        } else if (a == "--dump-config") {
            const char* v = value("a folder");
            if (!v) return false;
            o.dump_dir = v;
        } else if (a == "--jobs" || a == "-j") {
            const char* v = value("a number");
            if (!v) return false;
            char* end = nullptr;
            unsigned long n = std::strtoul(v, &end, 10);
            if (*v == '\0' || *end != '\0' || n == 0 || n > 1024) {
                std::fprintf(stderr, "svcp-probe: --jobs takes 1 to 1024\n");
                return false;
            }
            o.jobs = static_cast<unsigned>(n);
        } else if (a == "--fourcc") {
            const char* v = value("four characters");
            if (!v) return false;
            o.fourcc = probe::fourcc_from_text(v);
            if (o.fourcc == 0 || chk_fcc2mt(o.fourcc) == 0) {
                std::fprintf(stderr, "svcp-probe: '%s' is not a FourCC of the library's table\n", v);
                return false;
            }
        } else if (a == "--type") {
            const char* v = value("a codec name");
            if (!v) return false;
            o.fourcc = probe::fourcc_for_type(v);
            if (o.fourcc == 0) {
                std::fprintf(stderr, "svcp-probe: unknown type '%s' (one of: %s)\n", v, probe::type_names().c_str());
                return false;
            }
        } else if (a == "--") {
            for (++i; i < argc; ++i) o.paths.push_back(argv[i]);
        } else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "svcp-probe: unknown option %s\n", a.c_str());
            return false;
        } else {
            o.paths.push_back(a);
        }
    }
    if (!o.caps && o.paths.empty()) {
        std::fprintf(stderr, "svcp-probe: no file given\n");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        usage(stderr);
        return kExitUsage;
    }
    probe::quiet_media_library();
    if (o.caps) {
        probe::print_caps(o.json, std::cout);
        if (o.paths.empty()) return 0;
    }
    if (o.recursive) {
        probe::AuditOptions a;
        a.json = o.json;
        a.jobs = o.jobs;
        a.forced_fourcc = o.fourcc;
        a.progress = isatty(STDERR_FILENO) != 0;
        a.dump_dir = o.dump_dir;
        return probe::run_audit(o.paths, a, std::cout);
    }

    std::vector<probe::FileReport> files;
    for (const std::string& p : o.paths) {
        files.push_back(probe::probe_file(p, o.fourcc));
        const probe::FileReport& f = files.back();
        if (!f.readable) std::fprintf(stderr, "svcp-probe: %s: %s\n", f.path.c_str(), f.problem.c_str());
        std::string problem;
        if (!o.dump_dir.empty() && f.readable && !probe::dump_configs(f, o.dump_dir, problem))
            std::fprintf(stderr, "svcp-probe: %s\n", problem.c_str());
    }
    if (o.json) {
        std::cout << "[\n";
        for (size_t i = 0; i < files.size(); ++i)
            std::cout << probe::file_json(files[i]) << (i + 1 < files.size() ? "," : "") << "\n";
        std::cout << "]\n";
    } else {
        probe::print_table(files, std::cout);
    }
    return probe::exit_status(files);
}
