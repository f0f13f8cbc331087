// SPDX-License-Identifier: Apache-2.0
// svcp-probe: what a track's codec configuration says, and whether this
// chipset's decoder plays it, asked of the library exactly as the media
// framework asks it.
#include <fcntl.h>
#include <getopt.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include "apply/apply.h"
#include "isolation/interrupts.h"
#include "isolation/worker_pool.h"
#include "media/libav_messages.h"
#include "media/names.h"
#include "probe_file.h"
#include "report/caps.h"
#include "report/dump_config.h"
#include "report/progress.h"
#include "report/remedy_folder.h"
#include "report/report.h"
#include "report/text_safety.h"
#include "verdict/library_version.h"
#include "walk/audit.h"
#include "walk/output_place.h"
#include "walk/walk.h"

namespace {

// A file not read, a configuration not written, or bad usage.
constexpr int kExitNotDone = 2;

void usage() {
    std::printf(
        "usage: svcp-probe [options] FILE...\n"
        "       svcp-probe --recursive [options] DIR...\n"
        "       svcp-probe --caps [--json] [FILE...]\n"
        "\n"
        "Probes every audio and video stream of each media file (any container\n"
        "libavformat opens) through the library, or reads a raw track configuration\n"
        "(a file named <what>.<FOURCC>, or any file with --fourcc/--type).\n"
        "\n"
        "  --json             JSON (one object per line per file with --recursive)\n"
        "  --dump-config DIR  write each stream's configuration bytes under DIR\n"
        "  --fourcc FOURCC    read each FILE as one raw configuration of this FourCC\n"
        "  --type NAME        the same, by codec name: %s\n"
        "  -r, --recursive    walk folders (and links that lead inside the folders named)\n"
        "                     and probe every file\n"
        "  --html FILE        with --recursive: also write the audit as a web page to FILE\n"
        "  --remedy-dir DIR   the folder the remedies shown write into (default\n"
        "                     svcp-remedies); refused inside an audited folder\n"
        "  --apply OUT        run each remedy, writing into OUT, and probe what it wrote\n"
        "  --remedy-codec NAME  what a re-encode writes: same, any\n"
        "                     (same: each stream's codec; any, the default: another\n"
        "                     where that keeps the HDR or the full picture)\n"
        "  -j, --jobs N       worker processes (default: the CPUs this process may use)\n"
        "  --max-memory SIZE  address space of each worker process (default 1G; K, M,\n"
        "                     G, T; 64M to 128T)\n"
        "  --timeout SECONDS  time each file may take before it is listed unreadable\n"
        "                     (default 30; 0.1 to 86400)\n"
        "  --progress         the walk's progress line on stderr even when stdout is a\n"
        "                     pipe (by default only when stderr is a terminal and\n"
        "                     stdout is that terminal, a file or /dev/null)\n"
        "  --caps             the capability-query answers for every FourCC\n"
        "  -h, --help         this text\n"
        "  --version          the probe's and the library's versions, and what a worker\n"
        "                     could set here (memory limit, capabilities, Landlock,\n"
        "                     seccomp filter)\n"
        "\n"
        "Exit status: 0 every checked stream playable, 1 a stream not playable\n"
        "or an error, 2 a file or folder could not be read, a configuration or\n"
        "the report could not be written, or bad usage; 129, 130, 131 and 143 after\n"
        "SIGHUP, SIGINT, SIGQUIT and SIGTERM.\n",
        probe::type_names().c_str());
}

// What one worker could set on this machine, as it told the audit.
std::string isolation_text(const probe::PoolSettings& settings) {
    probe::Pool pool;
    probe::PoolSettings one = settings;
    one.jobs = 1;
    std::string problem;
    bool started = probe::start_pool(pool, one, problem);
    probe::WorkerLimits l = pool.limits;
    probe::stop_pool(pool);
    if (!started) return "no worker (" + problem + ")";
    std::string o = "worker processes; ";
    o += l.address_space ? "address space " + probe::memory_text(settings.max_memory)
                         : "no address-space limit (" + l.address_space_problem + ")";
    o += l.capabilities_dropped ? "; no capabilities" : "; capabilities kept (" + l.capabilities_problem + ")";
    o += l.landlock ? "; no file system (Landlock)" : "; file system open (" + l.landlock_problem + ")";
    o += l.seccomp ? "; seccomp allowlist" : "; no seccomp filter (" + l.seccomp_problem + ")";
    return o;
}

void version(const probe::PoolSettings& settings) {
    probe::LoadedLibrary lib = probe::loaded_library(reinterpret_cast<const void*>(&svid_config_parser));
    unsigned av = avformat_version();
    std::printf("svcp-probe %s\nlibsvcp %s (%s)\nlibavformat %u.%u.%u (FFmpeg %s)\nisolation: %s\n",
                SVCP_VERSION_STRING, lib.version.empty() ? "(no version note)" : lib.version.c_str(),
                probe::terminal_text(lib.path).c_str(), AV_VERSION_MAJOR(av), AV_VERSION_MINOR(av),
                AV_VERSION_MICRO(av), av_version_info(), isolation_text(settings).c_str());
}

// "512M", "1G", "1GiB", "1073741824": bytes, 0 when it is none of these.
uint64_t parse_size(const std::string& v) {
    char* end = nullptr;
    errno = 0;
    unsigned long long n = std::strtoull(v.c_str(), &end, 10);
    if (v.empty() || v[0] == '-' || end == v.c_str() || errno) return 0;
    std::string unit = end;
    static const struct {
        const char* name;
        unsigned shift;
    } kUnits[] = {{"", 0},    {"B", 0},    {"K", 10},   {"KiB", 10}, {"M", 20},
                  {"MiB", 20}, {"G", 30}, {"GiB", 30}, {"T", 40},   {"TiB", 40}};
    for (const auto& u : kUnits)
        if (unit == u.name) return n > (~0ull >> u.shift) ? 0 : n << u.shift;
    return 0;
}

struct Options {
    bool json = false;
    bool caps = false;
    bool recursive = false;
    bool progress = false;
    probe::PoolSettings isolation;  // -j, --max-memory, --timeout, and --fourcc / --type
    std::string dump_dir;
    std::string html_path;
    std::string remedy_dir = probe::kDefaultRemedyFolder;
    bool remedy_dir_given = false;
    probe::CodecChange remedy_codec = probe::CodecChange::Any;
    std::string apply_dir;  // --apply
    std::vector<std::string> paths;
};

// The status to exit with once everything is written: a write that failed
// (a full disk, a closed pipe) is no success, whatever was found.
int finish(int status) {
    std::cout.flush();
    bool failed = !std::cout || std::ferror(stdout);
    int reason = errno;  // of the write that failed, where nothing came after it
    if (std::fflush(stdout) != 0) {
        failed = true;
        reason = errno;
    }
    if (!failed) return status;
    std::fprintf(stderr, "svcp-probe: cannot write the output: %s\n", reason ? std::strerror(reason) : "write error");
    return kExitNotDone;
}

bool usage_error(const std::string& what) {
    std::fprintf(stderr, "svcp-probe: %s\nTry 'svcp-probe --help' for more information.\n",
                 probe::terminal_text(what).c_str());
    return false;
}

enum LongOnly { kJson = 256, kCaps, kDumpConfig, kFourcc, kType, kVersion, kHtml, kProgress, kMaxMemory, kTimeout,
                kRemedyDir, kRemedyCodec, kApply };

// Below this a worker cannot even load libavformat; above the most a
// process's address space holds (x86-64's 47 bits of user space, all of a
// 32-bit one) a limit limits nothing.
constexpr uint64_t kLeastMemory = uint64_t{64} << 20;
constexpr uint64_t kMostMemory = sizeof(void*) >= 8 ? uint64_t{128} << 40 : uint64_t{4} << 30;

// A shorter deadline than this fails on a cold cache, not on a slow file.
constexpr double kLeastTimeout = 0.1;
constexpr double kMostTimeout = 86400;

bool parse(int argc, char** argv, Options& o) {
    static const option kOptions[] = {
        {"json", no_argument, nullptr, kJson},
        {"caps", no_argument, nullptr, kCaps},
        {"recursive", no_argument, nullptr, 'r'},
        {"jobs", required_argument, nullptr, 'j'},
        {"dump-config", required_argument, nullptr, kDumpConfig},
        {"html", required_argument, nullptr, kHtml},
        {"fourcc", required_argument, nullptr, kFourcc},
        {"type", required_argument, nullptr, kType},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, kVersion},
        {"progress", no_argument, nullptr, kProgress},
        {"max-memory", required_argument, nullptr, kMaxMemory},
        {"timeout", required_argument, nullptr, kTimeout},
        {"remedy-dir", required_argument, nullptr, kRemedyDir},
        {"remedy-codec", required_argument, nullptr, kRemedyCodec},
        {"apply", required_argument, nullptr, kApply},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, ":rj:h", kOptions, nullptr)) != -1;) {
        std::string v = optarg ? optarg : "";
        switch (c) {
        case kJson: o.json = true; break;
        case kCaps: o.caps = true; break;
        case 'r': o.recursive = true; break;
        case kProgress: o.progress = true; break;
        case 'h': usage(); std::exit(finish(0));
        case kVersion: version(o.isolation); std::exit(finish(0));
        case kMaxMemory:
            o.isolation.max_memory = parse_size(v);
            if (o.isolation.max_memory < kLeastMemory || o.isolation.max_memory > kMostMemory)
                return usage_error("--max-memory takes a size from " + probe::memory_text(kLeastMemory) + " to " +
                                   probe::memory_text(kMostMemory) + " (512M, 2G), not '" + v + "'");
            break;
        case kTimeout: {
            char* end = nullptr;
            double t = std::strtod(v.c_str(), &end);
            if (v.empty() || *end != '\0' || !(t >= kLeastTimeout) || !(t <= kMostTimeout))
                return usage_error("--timeout takes seconds, from " + probe::seconds_text(kLeastTimeout) + " to " +
                                   probe::seconds_text(kMostTimeout) + ", not '" + v + "'");
            o.isolation.timeout = t;
            break;
        }
        case kDumpConfig:
            if (v.empty()) return usage_error("--dump-config needs a folder");
            o.dump_dir = v;
            break;
        case kRemedyDir:
            if (v.empty()) return usage_error("--remedy-dir needs a folder");
            o.remedy_dir = v;
            o.remedy_dir_given = true;
            break;
        case kApply:
            if (v.empty()) return usage_error("--apply needs a folder");
            o.apply_dir = v;
            break;
        case kRemedyCodec:
            if (v != "same" && v != "any") return usage_error("--remedy-codec takes same or any, not '" + v + "'");
            o.remedy_codec = v == "same" ? probe::CodecChange::Same : probe::CodecChange::Any;
            break;
        case kHtml:
            if (v.empty()) return usage_error("--html needs a file name");
            o.html_path = v;
            break;
        case 'j': {
            char* end = nullptr;
            unsigned long n = std::strtoul(v.c_str(), &end, 10);
            if (v.empty() || *end != '\0' || v[0] == '-' || n == 0 || n > 1024)
                return usage_error("--jobs takes 1 to 1024, not '" + v + "'");
            o.isolation.jobs = static_cast<unsigned>(n);
            break;
        }
        case kFourcc:
            o.isolation.forced_fourcc = probe::fourcc_from_text(v);
            if (o.isolation.forced_fourcc == 0 || chk_fcc2mt(o.isolation.forced_fourcc) == 0)
                return usage_error("'" + v + "' is not a FourCC of the library's table");
            break;
        case kType:
            o.isolation.forced_fourcc = probe::fourcc_for_type(v);
            if (o.isolation.forced_fourcc == 0)
                return usage_error("unknown type '" + v + "' (one of: " + probe::type_names() + ")");
            break;
        case ':': return usage_error(std::string(argv[optind - 1]) + " needs a value");
        default: {
            // getopt_long gives the option's value in optopt both for an unknown
            // short option and for "--json=1", a long one that takes none.
            std::string arg = argv[optind - 1];
            if (optopt && arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos)
                for (const option& opt : kOptions)
                    if (opt.name && opt.val == optopt)
                        return usage_error(std::string("option '--") + opt.name + "' takes no value");
            return usage_error(optopt ? std::string("unknown option -") + static_cast<char>(optopt)
                                      : "unknown option " + arg);
        }
        }
    }
    for (int i = optind; i < argc; ++i) o.paths.push_back(argv[i]);
    if (!o.caps && o.paths.empty()) return usage_error("no file given");
    if (!o.html_path.empty() && !o.recursive)
        return usage_error("--html writes the report of an audit: add --recursive");
    // An audited folder's author could plant a name where a remedy writes.
    std::vector<std::string> audited = o.recursive ? o.paths : std::vector<std::string>{};
    if (!o.apply_dir.empty()) {
        std::string problem = probe::remedy_folder_problem(o.apply_dir, audited);
        if (!problem.empty()) return usage_error("--apply: " + problem);
        if (!o.remedy_dir_given) o.remedy_dir = o.apply_dir;  // the remedies shown write where --apply does
    }
    std::string problem = probe::remedy_folder_problem(o.remedy_dir, audited);
    if (!problem.empty() && o.remedy_dir_given) return usage_error(problem + ": name another with --remedy-dir");
    if (!problem.empty()) {
        std::fprintf(stderr, "svcp-probe: no remedy shown: %s; name a folder outside it with --remedy-dir\n",
                     probe::terminal_text(problem).c_str());
        o.remedy_dir.clear();
    }
    return true;
}

// --caps with files in JSON: one document, {"caps": [...], "files": [...]}
// (with --recursive the caps are the first line of the JSON Lines).
std::string caps_json() {
    std::ostringstream caps;
    probe::print_caps(true, caps);
    std::string one_line;
    for (char c : caps.str())
        if (c != '\n') one_line += c;  // JSON strings hold no raw newline: these are between values
    return one_line;
}

// Runs the remedies after the audit: the audit's status where it is 2 (a
// file not read, a report not written), else 0 only when every file that
// needed mending was mended and no stream was an error.
int apply(const Options& o, std::vector<probe::MendJob>& mends, int audit_status) {
    probe::ApplyOptions a;
    a.out = o.apply_dir;
    a.codec_change = o.remedy_codec;
    a.jobs = o.isolation.jobs;
    a.progress = o.progress || probe::progress_by_default();
    a.json = o.json;
    a.isolation = o.isolation;
    if (!o.json) std::cout << "\n";
    int status = probe::apply_remedies(mends, a, std::cout);
    if (status >= 128 || audit_status == kExitNotDone) return status >= 128 ? status : audit_status;
    bool errors = false;
    for (const probe::MendJob& m : mends)
        for (const probe::StreamReport& s : m.report.streams) errors = errors || s.verdict == probe::Verdict::Error;
    return status ? status : audit_status == 1 && errors ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    probe::hold_interrupts();
    probe::hold_media_library_messages();
    Options o;
    if (!parse(argc, argv, o)) return kExitNotDone;
    bool caps_and_files_json = o.caps && o.json && !o.paths.empty();
    if (o.caps && !caps_and_files_json) {
        probe::print_caps(o.json, std::cout);
        if (o.paths.empty()) return finish(0);
    }
    if (o.recursive) {
        if (caps_and_files_json) std::cout << "{\"caps\":" << caps_json() << "}\n";
        probe::AuditOptions a;
        a.json = o.json;
        a.progress = o.progress || probe::progress_by_default();
        a.stdout_is_terminal = isatty(STDOUT_FILENO) != 0;
        a.dump_dir = o.dump_dir;
        a.html_path = o.html_path;
        a.remedy_dir = o.remedy_dir;
        a.remedy_codec = o.remedy_codec;
        a.isolation = o.isolation;
        std::vector<probe::MendJob> mends;
        auto cache = std::make_shared<probe::FolderCache>();
        if (!o.apply_dir.empty())
            a.on_file = [&](const probe::WalkEntry& e, dev_t dev, ino_t ino, const probe::FileReport& r) {
                if (!probe::needs_mending(r)) return;
                mends.push_back({r, e.below, dev, ino, [e, cache] { return probe::open_walk_entry(e, *cache); }});
            };
        int status = probe::run_audit(o.paths, a, std::cout);
        if (!o.apply_dir.empty() && status < 128) status = apply(o, mends, status);
        return finish(status);
    }

    std::vector<probe::FileReport> files;
    std::vector<mode_t> modes;
    std::vector<std::pair<dev_t, ino_t>> identities;
    std::string pool_problem;
    bool pool_ok = probe::probe_named_files(o.paths, o.isolation, files, modes, pool_problem, &identities);
    if (!pool_ok) std::fprintf(stderr, "svcp-probe: %s\n", probe::terminal_text(pool_problem).c_str());
    bool dump_failed = false;
    probe::RemedyFolder remedies{o.remedy_dir, o.remedy_codec, {}};
    probe::OutputPlace dump_place;
    std::string dump_problem;
    if (!o.dump_dir.empty() && !probe::place_output_folder(o.dump_dir, {}, dump_place, dump_problem)) {
        std::fprintf(stderr, "svcp-probe: %s (no more configurations written)\n",
                     probe::terminal_text(dump_problem).c_str());
        dump_failed = true;
    }
    probe::DumpFolder dump_folder{dump_place.folder.fd, o.dump_dir};
    for (size_t i = 0; i < files.size(); ++i) {
        probe::FileReport& f = files[i];
        const std::string& p = f.path;
        size_t slash = p.find_last_of('/');
        const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
        probe::place_remedy(f, name, remedies);
        if (!f.readable)
            std::fprintf(stderr, "svcp-probe: %s: %s\n", probe::terminal_text(f.path).c_str(),
                         probe::terminal_text(f.problem).c_str());
        std::string problem;
        if (!o.dump_dir.empty() && !dump_failed && f.readable &&
            !probe::dump_configs(f, name, dump_folder, problem, modes[i])) {
            std::fprintf(stderr, "svcp-probe: %s (no more configurations written)\n",
                         probe::terminal_text(problem).c_str());
            dump_failed = true;
        }
    }
    if (o.json) {
        std::cout << (caps_and_files_json ? "{\"caps\":" + caps_json() + ",\"files\":" : "") << "[\n";
        for (size_t i = 0; i < files.size(); ++i)
            std::cout << probe::file_json(files[i]) << (i + 1 < files.size() ? "," : "") << "\n";
        std::cout << "]" << (caps_and_files_json ? "}" : "") << "\n";
    } else {
        probe::print_table(files, std::cout, isatty(STDOUT_FILENO) ? probe::terminal_columns(STDOUT_FILENO) : 0);
    }
    if (int sig = probe::interrupted()) {
        finish(0);
        return 128 + sig;
    }
    int status = dump_failed || !pool_ok ? kExitNotDone : probe::exit_status(files);
    if (!o.apply_dir.empty()) {
        std::vector<probe::MendJob> mends;
        for (size_t i = 0; i < files.size(); ++i) {
            if (!probe::needs_mending(files[i])) continue;
            std::string path = files[i].path, name = path.substr(path.find_last_of('/') + 1);
            mends.push_back({files[i], name, identities[i].first, identities[i].second,
                             [path] { return probe::open_audited_file(AT_FDCWD, path.c_str(), true); }});
        }
        status = apply(o, mends, status);
    }
    return finish(status);
}
