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
#include <string>
#include <utility>
#include <vector>

#include "apply/apply.h"
#include "isolation/interrupts.h"
#include "isolation/worker_pool.h"
#include "media/media_module.h"
#include "media/names.h"
#include "report/caps.h"
#include "report/json_records.h"
#include "report/progress.h"
#include "report/remedy_folder.h"
#include "report/summary.h"
#include "report/text_safety.h"
#include "verdict/library_version.h"
#include "walk/audit.h"
#include "walk/file_list.h"
#include "walk/output_place.h"
#include "walk/walk.h"

namespace {

// Bad usage, a list of files not read, an output not written.
constexpr int kExitNotDone = probe::kExitAuditFailed;

void usage() {
    // The whole text is a printf format whose single %s takes the codec names, so a literal
    // percent sign added here has to be written as %%.
    std::printf(
        "usage: svcp-probe [options] FILE...\n"
        "       svcp-probe --recursive [options] DIR...\n"
        "       svcp-probe --files-from LIST [options] [FILE...]\n"
        "       svcp-probe --caps [--json] [FILE...]\n"
        "\n"
        "Probes every audio and video stream of each media file (any container\n"
        "libavformat opens) through the library, or reads a raw track configuration\n"
        "(a file named <what>.<FOURCC>, or any file with --fourcc/--type).\n"
        "\n"
        "  --json             JSON Lines: one record per file as it is done, then a\n"
        "                     summary record (docs/svcp-probe.schema.json)\n"
        "  --files-from LIST  also the files named in LIST, one per line ('-': stdin)\n"
        "  -0, --null         the names in LIST end with a NUL byte, not a newline\n"
        "  --fail-on CLASSES  exit 1 when found: not-playable,not-checked,unreadable\n"
        "                     (a comma list; default not-playable,unreadable)\n"
        "  --dump-config DIR  write each stream's configuration bytes under DIR\n"
        "  --fourcc FOURCC    read each FILE as one raw configuration of this FourCC\n"
        "  --type NAME        the same, by codec name: %s\n"
        "  -r, --recursive    walk folders (and links that lead inside the folders named)\n"
        "                     and probe every file\n"
        "  --html FILE        also write the audit as a web page to FILE\n"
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
        "                     seccomp filter); with --json as a record\n"
        "\n"
        "Exit status: 0 nothing of the --fail-on classes found, 1 something was\n"
        "(not-playable: a stream the device would not play; not-checked: video or\n"
        "audio the chipset has no checker for, a container the probe does not demux;\n"
        "unreadable: a file or folder that cannot be read, a stream the probe could\n"
        "not read), 2 the audit could not run or finish (bad usage, a list of files\n"
        "not read, an output not written); 129, 130, 131 and 143 after SIGHUP,\n"
        "SIGINT, SIGQUIT and SIGTERM.\n",
        probe::type_names().c_str());
}

// What one worker could set on this machine, as it told the audit.
struct Isolation {
    bool started = false;
    std::string problem;  // why no worker started
    // Means something only when started is true; isolation_text and version both test started
    // before they report a limit from it.
    probe::WorkerLimits limits;
};

Isolation isolation_here(const probe::PoolSettings& settings) {
    Isolation i;
    i.started = probe::worker_limits_here(settings, i.limits, i.problem);
    return i;
}

std::string isolation_text(const Isolation& i, uint64_t max_memory) {
    // Without a worker there are no limits to describe, so the reason it did not start is the
    // whole answer. Otherwise each part below names either the limit that was set or, in brackets,
    // why it was not.
    if (!i.started) return "no worker (" + i.problem + ")";
    const probe::WorkerLimits& l = i.limits;
    std::string o = "worker processes; ";
    o += l.address_space ? "address space " + probe::memory_text(max_memory)
                         : "no address-space limit (" + l.address_space_problem + ")";
    o += l.capabilities_dropped ? "; no capabilities" : "; capabilities kept (" + l.capabilities_problem + ")";
    o += l.landlock ? "; no file system (Landlock)" : "; file system open (" + l.landlock_problem + ")";
    o += l.seccomp ? "; seccomp allowlist" : "; no seccomp filter (" + l.seccomp_problem + ")";
    return o;
}

void version(const probe::PoolSettings& settings, bool json) {
    // The library is looked up by the address of one of its own functions, so the version and path
    // printed are those of the copy this process is linked to.
    probe::LoadedLibrary lib = probe::loaded_library(reinterpret_cast<const void*>(&svid_config_parser));
    // The libavformat the workers load, as the module loaded here says.
    std::string unloaded;
    const probe::MediaModule* media = probe::media_module(&unloaded);
    // libavformat packs its version into one integer, major << 16 | minor << 8 | micro. 0x3C1064
    // is therefore printed as 60.16.100: 0x3C is 60, 0x10 is 16 and 0x64 is 100. Without the
    // module av stays 0 and the load error is shown in place of the numbers.
    unsigned av = media ? media->avformat_version() : 0;
    std::string libav = media ? std::to_string(av >> 16) + "." + std::to_string(av >> 8 & 0xFF) + "." +
                                    std::to_string(av & 0xFF)
                              : "(" + unloaded + ")";
    const char* ffmpeg = media ? media->ffmpeg_version() : "?";
    Isolation iso = isolation_here(settings);
    if (!json) {
        std::printf("svcp-probe %s\nlibsvcp %s (%s)\nlibavformat %s (FFmpeg %s)\nisolation: %s\n", SVCP_VERSION_STRING,
                    lib.version.empty() ? "(no version note)" : lib.version.c_str(),
                    probe::terminal_text(lib.path).c_str(), libav.c_str(), ffmpeg,
                    isolation_text(iso, settings.max_memory).c_str());
        return;
    }
    probe::Json o = probe::record_head("version");
    o["svcp_probe"] = SVCP_VERSION_STRING;
    o["libsvcp"] = {{"version", probe::text_or_null(lib.version)}, {"path", lib.path}};
    o["libavformat"] = {{"version", libav}, {"ffmpeg", ffmpeg}};
    const probe::WorkerLimits& l = iso.limits;
    probe::Json w;
    w["worker_processes"] = iso.started;
    // Set only when no worker started. In that case every limit below is false with a null
    // problem, so the one cause is reported here and not repeated for each limit.
    w["problem"] = iso.started ? probe::Json(nullptr) : probe::Json(iso.problem);
    // Each limit, and why a worker could not set it.
    auto limit = [&](const char* key, bool set, const std::string& problem) {
        w[key] = iso.started && set;
        // A reason appears only for a limit that a running worker failed to set; a limit that was
        // set has null here.
        w[std::string(key) + "_problem"] = iso.started && !set ? probe::Json(problem) : probe::Json(nullptr);
    };
    limit("address_space", l.address_space, l.address_space_problem);
    w["max_memory"] = settings.max_memory;
    limit("capabilities_dropped", l.capabilities_dropped, l.capabilities_problem);
    limit("landlock", l.landlock, l.landlock_problem);
    limit("seccomp", l.seccomp, l.seccomp_problem);
    o["isolation"] = std::move(w);
    std::cout << probe::json_text(o) << "\n";
}

// "512M", "1G", "1GiB", "1073741824": bytes, 0 when it is none of these.
uint64_t parse_size(const std::string& v) {
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an older error would
    // otherwise make a good number look bad.
    errno = 0;
    unsigned long long n = std::strtoull(v.c_str(), &end, 10);
    // strtoull accepts a minus sign and wraps the value around to a huge one, hence the separate
    // test for '-'. end == v.c_str() means no digits were read, as in "G".
    if (v.empty() || v[0] == '-' || end == v.c_str() || errno) return 0;
    // Whatever follows the digits must match a unit exactly, case included: "512M" leaves "M" and
    // gives 512 << 20 = 536870912, while "512m" or "1 G" matches nothing and gives 0.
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
    bool version = false;
    std::string files_from;  // --files-from: a list of files, "-" for stdin
    bool nul = false;        // its names end with NUL
    unsigned fail_on = probe::kDefaultFailOn;
    // Handed on whole to the audit, to --apply and to --version, so all three run their workers
    // under the same limits.
    probe::PoolSettings isolation;  // -j, --max-memory, --timeout, and --fourcc / --type
    // For this, html_path, apply_dir and files_from an empty string means the option was not
    // given; parse refuses an empty value for each of them, so the two cases cannot be confused.
    std::string dump_dir;
    std::string html_path;
    std::string remedy_dir = probe::kDefaultRemedyFolder;
    // Tells a folder the user chose from the default one: main stops on a chosen folder that
    // cannot be used, but merely shows no remedies when the default cannot.
    bool remedy_dir_given = false;
    probe::CodecChange remedy_codec = probe::CodecChange::Any;
    std::string apply_dir;  // --apply
    std::vector<std::string> paths;
};

// The status to exit with once everything is written: a write that failed
// (a full disk, a closed pipe) is no success, whatever was found.
int finish(int status) {
    // The stream's own buffer goes out first, since it may pass through stdout's; the fflush below
    // then pushes out what stdio still holds. Small outputs often fail only at this point, so the
    // status cannot be settled earlier.
    std::cout.flush();
    bool failed = !std::cout || std::ferror(stdout);
    // Saved at once, because the fflush below may change errno.
    int reason = errno;  // of the write that failed, where nothing came after it
    if (std::fflush(stdout) != 0) {
        failed = true;
        reason = errno;
    }
    if (!failed) return status;
    std::fprintf(stderr, "svcp-probe: cannot write the output: %s\n", reason ? std::strerror(reason) : "write error");
    // A run that found something (1) but could not write its output exits with 2, while 130 after
    // SIGINT remains 130.
    return status > 128 ? status : kExitNotDone;  // an interrupt stays one
}

bool usage_error(const std::string& what) {
    // The text may quote what the user typed, so it goes through terminal_text before it reaches
    // the terminal. The false returned lets parse report and fail in one statement.
    std::fprintf(stderr, "svcp-probe: %s\nTry 'svcp-probe --help' for more information.\n",
                 probe::terminal_text(what).c_str());
    return false;
}

enum LongOnly {
    // Starts above every value a char option can have, so a long-only option never collides with
    // 'r', 'j', 'h' or '0' in parse's switch.
    kJson = 256,
    kCaps,
    kDumpConfig,
    kFourcc,
    kType,
    kVersion,
    kHtml,
    kProgress,
    kMaxMemory,
    kTimeout,
    kRemedyDir,
    kRemedyCodec,
    kApply,
    kFilesFrom,
    kFailOn,
};

// Below this a worker cannot even load libavformat; above the most a
// process's address space holds (x86-64's 47 bits of user space, all of a
// 32-bit one) a limit limits nothing.
constexpr uint64_t kLeastMemory = uint64_t{64} << 20;
// 128 << 40 is 2^47 bytes, the 128T named in the help text; a 32-bit build stops at 4G. The
// constant is 64 bits wide in both cases, so the comparison in parse does not overflow.
constexpr uint64_t kMostMemory = sizeof(void*) >= 8 ? uint64_t{128} << 40 : uint64_t{4} << 30;

// A shorter deadline than this fails on a cold cache, not on a slow file.
constexpr double kLeastTimeout = 0.1;
constexpr double kMostTimeout = 86400;

// Returns false once a message has been printed, and true when the options can be used. Options
// are handled in order, so a repeated one overrides the earlier value; --fourcc and --type fill
// the same field and the later of them wins.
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
        {"files-from", required_argument, nullptr, kFilesFrom},
        {"null", no_argument, nullptr, '0'},
        {"fail-on", required_argument, nullptr, kFailOn},
        {nullptr, 0, nullptr, 0},
    };
    // Silences getopt's own messages. The leading ':' in the option string makes a missing value
    // come back as ':' instead of '?', so the two mistakes get different messages below.
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, ":rj:h0", kOptions, nullptr)) != -1;) {
        std::string v = optarg ? optarg : "";
        switch (c) {
        case kJson: o.json = true; break;
        case kCaps: o.caps = true; break;
        case 'r': o.recursive = true; break;
        case kProgress: o.progress = true; break;
        // Exits from inside the loop, so options after -h are not looked at. finish still runs,
        // and a help text that could not be written is reported as a failure.
        case 'h': usage(); std::exit(finish(0));
        // Only noted here, not acted on: the rest of the line is still parsed, so --version also
        // shows the effect of a --max-memory that comes after it.
        case kVersion: o.version = true; break;
        case '0': o.nul = true; break;
        case kFilesFrom:
            if (v.empty()) return usage_error("--files-from needs a file ('-' for stdin)");
            o.files_from = v;
            break;
        case kFailOn: {
            std::string unknown;
            if (!probe::parse_fail_on(v, o.fail_on, unknown))
                return usage_error("--fail-on takes a comma list of not-playable, not-checked, unreadable, not '" +
                                   unknown + "'");
            break;
        }
        case kMaxMemory:
            o.isolation.max_memory = parse_size(v);
            // parse_size gives 0 for text it cannot read, which is below the least size, so this
            // one range test catches both malformed and out-of-range values.
            if (o.isolation.max_memory < kLeastMemory || o.isolation.max_memory > kMostMemory)
                return usage_error("--max-memory takes a size from " + probe::memory_text(kLeastMemory) + " to " +
                                   probe::memory_text(kMostMemory) + " (512M, 2G), not '" + v + "'");
            break;
        case kTimeout: {
            char* end = nullptr;
            double t = std::strtod(v.c_str(), &end);
            // The comparisons are negated so that "nan", which strtod accepts, is refused too:
            // every comparison with NaN is false. "inf" fails the upper bound. An empty value
            // needs its own test, as strtod then leaves end on the terminating zero.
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
            // 0 is refused because PoolSettings gives it a meaning of its own, one worker per
            // usable CPU, which is what leaving out -j selects. A number too large for strtoul
            // comes back as ULONG_MAX and fails the upper bound.
            if (v.empty() || *end != '\0' || v[0] == '-' || n == 0 || n > 1024)
                return usage_error("--jobs takes 1 to 1024, not '" + v + "'");
            o.isolation.jobs = static_cast<unsigned>(n);
            break;
        }
        case kFourcc:
            o.isolation.forced_fourcc = probe::fourcc_from_text(v);
            // 0 stands for "no FourCC forced" in PoolSettings, so it must not get through as a
            // value; a code that reads well but is missing from the library's table is refused as
            // well.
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
            // Both conditions are needed: optopt holds the long option's number from LongOnly or a
            // short letter, and only an argument of the form --name=value is this mistake. For
            // "--json=1" optopt is kJson, and the table gives back the name to print.
            if (optopt && arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos)
                for (const option& opt : kOptions)
                    if (opt.name && opt.val == optopt)
                        return usage_error(std::string("option '--") + opt.name + "' takes no value");
            // For an unknown long option optopt is 0 and the argument itself is quoted; otherwise
            // optopt is the unknown letter.
            return usage_error(optopt ? std::string("unknown option -") + static_cast<char>(optopt)
                                      : "unknown option " + arg);
        }
        }
    }
    // Once getopt_long returns -1, optind is the index of the first operand, and everything from
    // there on is a file or folder name.
    for (int i = optind; i < argc; ++i) o.paths.push_back(argv[i]);
    // Returns before the checks on files, as --version needs none.
    if (o.version) return true;
    if (o.nul && o.files_from.empty()) return usage_error("-0 is for the list of --files-from");
    // --caps is complete without files; with files, main prints the answers and then goes on to
    // audit them.
    if (!o.caps && o.paths.empty() && o.files_from.empty()) return usage_error("no file given");
    return true;
}

// Runs the remedies after the audit: the audit's status where it is 2 (a
// file not read, a report not written), else 0 only when every file that
// needed mending was mended and no stream was an error.
int apply(const Options& o, std::vector<probe::MendJob>& mends, int audit_status, bool unmendable) {
    probe::ApplyOptions a;
    a.out = o.apply_dir;
    a.codec_change = o.remedy_codec;
    a.jobs = o.isolation.jobs;
    a.progress = o.progress || probe::progress_by_default();
    a.json = o.json;
    a.isolation = o.isolation;
    // An empty line separates the remedies' text from the audit's; in JSON Lines output it would
    // be a line that is no record.
    if (!o.json) std::cout << "\n";
    int status = probe::apply_remedies(mends, a, std::cout);
    // An interrupt during the remedies outranks everything. Next comes an audit that could not
    // finish: its 2 is kept even when every remedy worked.
    if (status >= 128 || audit_status == kExitNotDone) return status >= 128 ? status : audit_status;
    bool errors = false;
    for (const probe::MendJob& m : mends)
        for (const probe::StreamReport& s : m.report.streams) errors = errors || s.verdict == probe::Verdict::Error;
    // A failed remedy run decides the status first. After a good one, an audit status of 1 drops
    // to 0 unless a stream was an error or something no remedy mends was found. An audit that
    // ended with 0 stays 0 even with errors among the streams.
    return status ? status : audit_status == 1 && (errors || unmendable) ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    probe::hold_interrupts();
    Options o;
    if (!parse(argc, argv, o)) return kExitNotDone;
    if (o.version) {
        version(o.isolation, o.json);
        return finish(0);
    }
    if (o.caps) {
        if (o.json)
            std::cout << probe::json_text(probe::caps_record()) << "\n";
        else
            probe::print_caps(std::cout);
        if (o.paths.empty() && o.files_from.empty()) return finish(0);
    }
    bool listed = !o.files_from.empty();
    // A walk's folders are all known before the outputs are placed outside
    // them; named files are audited as their list is read.
    if (listed && o.recursive) {
        std::string problem;
        // The names are added to o.paths, so from here on listed folders are checked and walked
        // just like those on the command line.
        if (!probe::read_whole_file_list(o.files_from, o.nul, o.paths, problem)) {
            std::fprintf(stderr, "svcp-probe: %s\n", probe::terminal_text(problem).c_str());
            return finish(kExitNotDone);
        }
    }
    // An audited folder's author could plant a name where a remedy writes
    // (a listed folder is audited too).
    const std::vector<std::string> none;  // not copied: a list may name a million files
    // Both operands are lvalues, so this binds to one of them without a copy. It may refer to
    // o.paths, which is moved from when the audit starts, so it must not be used after that.
    const std::vector<std::string>& audited = o.recursive ? o.paths : none;
    if (!o.apply_dir.empty()) {
        std::string problem = probe::remedy_folder_problem(o.apply_dir, audited);
        if (!problem.empty()) {
            usage_error("--apply: " + problem);
            return kExitNotDone;
        }
        // An explicit --remedy-dir keeps its own folder, which is then checked separately below.
        if (!o.remedy_dir_given) o.remedy_dir = o.apply_dir;  // the remedies shown write where --apply does
    }
    std::string problem = probe::remedy_folder_problem(o.remedy_dir, audited);
    if (!problem.empty() && o.remedy_dir_given) {
        usage_error(problem + ": name another with --remedy-dir");
        return kExitNotDone;
    }
    if (!problem.empty()) {
        std::fprintf(stderr, "svcp-probe: no remedy shown: %s; name a folder outside it with --remedy-dir\n",
                     probe::terminal_text(problem).c_str());
        // An empty folder name goes on to the audit as the sign that no remedy is to be shown; the
        // audit itself still runs.
        o.remedy_dir.clear();
    }
    probe::AuditOptions a;
    a.recursive = o.recursive;
    a.json = o.json;
    // Many files (a walk, a list) are a table row by row with a summary and
    // a progress line; a few named ones a table fitted to them.
    bool many = o.recursive || listed;
    a.table_summary = many;
    a.stream_table = many;
    a.progress = o.progress || (many && probe::progress_by_default());
    a.stdout_is_terminal = isatty(STDOUT_FILENO) != 0;
    a.dump_dir = o.dump_dir;
    a.html_path = o.html_path;
    a.remedy_dir = o.remedy_dir;
    a.remedy_codec = o.remedy_codec;
    a.isolation = o.isolation;
    a.fail_on = o.fail_on;
    // With --recursive the list has already been read into o.paths. Passing it again would read it
    // twice, and a list on stdin can be read only once.
    if (!o.recursive) a.files_from = o.files_from, a.nul = o.nul;
    std::vector<probe::MendJob> mends;
    bool unmendable = false;  // found something of --fail-on that no remedy mends
    // Shared by the openers stored in mends, each of which holds its own reference, so the cache
    // lives as long as any job that may still open a file through it.
    auto cache = std::make_shared<probe::FolderCache>();
    if (!o.apply_dir.empty())
        a.on_file = [&](const probe::WalkEntry& e, dev_t dev, ino_t ino, const probe::FileReport& r) {
            // The not-playable bit is masked out because that is the class a remedy may mend. With
            // --fail-on not-playable,unreadable, an unreadable file sets this flag, while a file
            // that is merely not playable does not.
            unmendable = unmendable || (probe::fail_classes(r) & o.fail_on & ~unsigned{probe::kFailNotPlayable});
            if (!probe::needs_mending(r)) return;
            // The entry is captured by value, since the reference is only good during this
            // callback while the file is opened again after the audit. The device and inode found
            // by the audit travel with the job.
            mends.push_back({r, e.below(), dev, ino, [e, cache] { return probe::open_walk_entry(e, *cache); }, {}});
        };
    if (!o.apply_dir.empty())
        a.on_rendition = [&](std::vector<probe::WalkEntry> media, const probe::FileReport& r) {
            unmendable = unmendable || (probe::fail_classes(r) & o.fail_on & ~unsigned{probe::kFailNotPlayable});
            // A rendition is made of several media entries rather than one file, so it carries
            // those entries in place of an opener and has 0 for device and inode.
            if (probe::needs_mending(r)) mends.push_back({r, r.path, 0, 0, {}, std::move(media)});
        };
    // The callbacks above fill mends and unmendable through references to main's locals while this
    // runs, so both are complete only once it returns.
    int status = probe::run_audit(std::move(o.paths), a, std::cout);
    // Skipped after an interrupt (128 and up), but not after a status of 2: what the audit did
    // find is still mended, and apply keeps the 2.
    if (!o.apply_dir.empty() && status < 128) status = apply(o, mends, status, unmendable);
    return finish(status);
}
