// SPDX-License-Identifier: Apache-2.0
#include "apply/apply.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "apply/output_file.h"
#include "apply/rendition_run.h"
#include "apply/run_ffmpeg.h"
#include "isolation/interrupts.h"
#include "media/media_file.h"
#include "media/names.h"
#include "report/json_records.h"
#include "report/progress.h"
#include "report/remedy_folder.h"
#include "report/report.h"
#include "report/text_safety.h"
#include "verdict/remedy.h"
#include "verdict/remedy_container.h"
#include "verdict/rendition_remedy.h"
#include "walk/audit.h"
#include "walk/cpu_budget.h"

namespace probe {
namespace {

// Where a job stands.
enum class Outcome { NotMended, Ready, Running, Encoded, Already, Mended };

struct Job {
    MendJob* mend = nullptr;
    Outcome outcome = Outcome::NotMended;
    std::string why;  // the reason it is not mended, or what the output is
    RemedyPlan plan;
    std::unique_ptr<PendingOutput> output;
    std::unique_ptr<Encode> encode;
    OpenedFile source;
    std::string output_path;  // once named, or found done
    // A rendition's: its plan, the names in its new folder, the process
    // feeding its segments, the output joined for the probe.
    bool rendition = false;
    RenditionRemedy rendition_plan;
    RenditionNames names;
    std::unique_ptr<Feeder> feeder;
    int probe_fd = -1;
    std::string probe_name;  // of the first segment: its extension weighs in libavformat's probe
};

// How often the encodes are looked at, and SIGINT or SIGTERM taken.
constexpr int kPollMs = 50;

// "H.264 High 4.0, 1920x1080, 4:2:0 8-bit" of each checked video stream;
// the audio ones by their codec.
std::string what_plays(const FileReport& r) {
    std::string o;
    for (const StreamReport& s : r.streams) {
        if (!s.called || s.verdict != Verdict::Playable) continue;
        std::string format = s.audio ? audio_format_name(s.media_type, s.sound.format) : "";
        std::string one = format.empty() ? codec_family(s.media_type) : format;  // "AAC LC"
        if (!s.audio) {
            std::string profile = profile_name(s.media_type, s.video.profile);
            std::string level = level_name(s.media_type, s.video.level);
            if (!profile.empty()) one += " " + profile;
            if (!level.empty()) one += " " + level;
            one += ", " + std::to_string(s.video.width) + "x" + std::to_string(s.video.height);
            const ContainerFacts& c = s.track.container;
            if (!c.chroma_format.empty() && c.bit_depth)
                one += ", " + c.chroma_format + " " + std::to_string(c.bit_depth) + "-bit";
        }
        o += (o.empty() ? "" : "; ") + one;
    }
    return o;
}

// The first stream of the output that does not play, in the table's words.
std::string first_refusal(const FileReport& r) {
    if (!r.readable) return "unreadable: " + r.problem;
    for (const StreamReport& s : r.streams)
        if (s.verdict == Verdict::NotPlayable || s.verdict == Verdict::Error)
            return "#" + std::to_string(s.track.index) + " " + verdict_text(s);
    return "";
}

std::string not_mended_reason(const FileReport& r) {
    if (holds_no_samples(r)) return "no media samples to re-encode (an initialization segment alone)";
    for (const StreamReport& s : r.streams)
        if (s.track.container.stand_in_configuration)
            return "#" + std::to_string(s.track.index) + " has no avcC: its configuration is libavformat's "
                   "stand-in for AVC-Intra, which no re-encode reads right";
    for (const StreamReport& s : r.streams)
        if (!s.track.container.encryption.empty())
            return "#" + std::to_string(s.track.index) + " is encrypted (" + s.track.container.encryption +
                   "): no re-encode can read it";
    for (const StreamReport& s : r.streams)
        if (s.verdict == Verdict::NotPlayable)
            return "no re-encode mends #" + std::to_string(s.track.index) + " (" + s.why + ")";
    return "no re-encode mends it";
}

// The output's mode: world-readable only from a world-readable source.
mode_t output_mode(mode_t source) { return (source & S_IROTH) ? 0644 : 0600; }

// A frame of the rendition's video, within which a new segment's duration
// is the source's: a tenth of a second where the container gives no rate.
double frame_of(const FileReport& r) {
    for (const StreamReport& s : r.streams)
        if (!s.audio && s.track.container.frame_rate > 0) return 1.0 / s.track.container.frame_rate;
    return 0.1;
}

// The ffmpeg words of a remedy on descriptors: the source by the demuxer
// that read it for the audit (a descriptor's name has no extension to
// guess from), the output by the muxer of its extension, the encoders'
// threads within the budget; -y, as the output is the probe's own new file.
std::vector<std::string> encode_words(const Job& j, unsigned threads) {
    const std::vector<StreamReport>& streams = j.mend->report.streams;
    std::string demuxer = streams.empty() ? "" : streams[0].track.container.format;
    demuxer = demuxer.substr(0, demuxer.find(','));
    std::vector<std::string> w = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    w.insert(w.end(), j.plan.input_options.begin(), j.plan.input_options.end());
    if (!demuxer.empty()) w.insert(w.end(), {"-f", demuxer});
    w.insert(w.end(), {"-i", descriptor_url(kSourceFd)});
    w.insert(w.end(), j.plan.output_options.begin(), j.plan.output_options.end());
    w.insert(w.end(), {"-threads", std::to_string(threads), "-f", muxer_of(j.plan.extension),
                       descriptor_url(kOutputFd)});
    return w;
}

// The rendition remedy's words on descriptors: the segments as one pipe,
// the new folder by its /proc link.
std::vector<std::string> rendition_words(const Job& j, unsigned threads) {
    std::vector<std::string> w = rendition_ffmpeg_words(j.rendition_plan, descriptor_url(kSourceFd),
                                                        "/proc/self/fd/" + std::to_string(kOutputFd) + "/", j.names);
    w.insert(w.begin() + 1, {"-nostdin", "-hide_banner", "-loglevel", "error"});
    // "-f hls" or "-f dash": the threads go with the output's options.
    auto muxer = std::find(w.begin() + 1, w.end(), j.rendition_plan.muxer);
    if (muxer != w.end() && *(muxer - 1) == "-f") w.insert(muxer - 1, {"-threads", std::to_string(threads)});
    return w;
}

// Starts the feeder of its segments and ffmpeg on the pipe.
bool start_rendition(Job& j, unsigned threads, std::string& problem) {
    j.feeder = std::make_unique<Feeder>();
    int input = start_feeder(j.mend->media, *j.feeder, problem);
    if (input < 0) return false;
    bool ok = start_ffmpeg(rendition_words(j, threads), input, j.output->fd, *j.encode, problem);
    close(input);
    return ok;
}

// A rendition's: its plan, its first file opened once as audited (for its
// mode, and to refuse a swapped one before any encode), its new folder's place.
void prepare_rendition(Job& j, const ApplyOptions& o, int top) {
    MendJob& m = *j.mend;
    j.rendition = true;
    std::string why;
    if (!plan_rendition_remedy(m.report, o.codec_change, j.rendition_plan, why) || m.media.empty()) {
        j.why = why.empty() ? not_mended_reason(m.report) : "no remedy rebuilds this rendition: " + why;
        return;
    }
    std::vector<std::string> segments = below_segments(m.report.rendition.media.playlist_below);
    if (segments.empty()) {
        j.why = "no name to write it under";
        return;
    }
    j.names = rendition_names(j.rendition_plan, rendition_file_name(segments.back()));
    for (size_t k = 0; k + 1 < segments.size(); ++k) segments[k] = mirrored_folder(segments[k], 1);
    segments.back() = mirrored_rendition_folder(segments.back(), 1);
    FolderCache cache;
    j.source = open_walk_entry(m.media[0], cache);
    if (j.source.fd < 0) {
        j.why = m.media[0].path + ": " + j.source.problem;
        return;
    }
    if ((m.media[0].dev || m.media[0].ino) && (j.source.dev != m.media[0].dev || j.source.ino != m.media[0].ino)) {
        j.why = m.media[0].path + ": the file is not the one audited any more (replaced since): not read";
        return;
    }
    j.output = std::make_unique<PendingOutput>();
    OutputSlot slot;
    std::string problem;
    if (!open_output_folder(top, o.out, segments, *j.output, slot, problem) || slot == OutputSlot::Blocked) {
        j.why = problem;
        return;
    }
    j.output_path = j.output->shown + "/" + j.names.playlist;
    j.outcome = slot == OutputSlot::Done ? Outcome::Already : Outcome::Ready;
}

// Everything before the encode: the plan, the source as audited, the output's place.
void prepare(Job& j, const ApplyOptions& o, int top) {
    MendJob& m = *j.mend;
    if (m.report.rendition.present) {
        prepare_rendition(j, o, top);
        return;
    }
    if (holds_no_samples(m.report) || !plan_remedy(m.report.path, m.report.streams, o.codec_change, j.plan)) {
        j.why = not_mended_reason(m.report);
        return;
    }
    std::vector<std::string> segments = below_segments(m.below);
    if (segments.empty()) {
        j.why = "no name to write it under";
        return;
    }
    for (size_t k = 0; k + 1 < segments.size(); ++k) segments[k] = mirrored_folder(segments[k], 1);
    segments.back() = mirrored_file(segments.back(), j.plan.extension, 1);
    j.source = m.reopen();
    if (j.source.fd < 0) {
        j.why = j.source.problem;
        return;
    }
    if (j.source.dev != m.dev || j.source.ino != m.ino) {
        j.why = "the file is not the one audited any more (replaced since): not read";
        return;
    }
    j.output = std::make_unique<PendingOutput>();
    OutputSlot slot;
    std::string problem;
    if (!open_output(top, o.out, segments, output_mode(j.source.mode), *j.output, slot, problem) ||
        slot == OutputSlot::Blocked) {
        j.why = problem;
        return;
    }
    j.output_path = j.output->shown;
    if (slot == OutputSlot::Done) {
        j.outcome = Outcome::Already;
        return;
    }
    j.outcome = Outcome::Ready;
}

Json apply_summary_record(size_t files, size_t mended, size_t already, size_t failed) {
    Json o;
    o["files"] = files;
    o["mended"] = mended;
    o["mended_already"] = already;
    o["not_mended"] = failed;
    Json record = record_head("apply_summary");
    record["apply_summary"] = std::move(o);
    return record;
}

const char* outcome_word(Outcome o) {
    return o == Outcome::Mended ? "mended" : o == Outcome::Already ? "mended already" : "not mended";
}

std::string json_line(const Job& j) {
    const char* state = outcome_word(j.outcome);
    Json o;
    o["file"] = j.mend->report.path;
    o["output"] = text_or_null(j.output_path);
    o["result"] = state;
    o["text"] = j.why;
    Json record = record_head("apply");
    record["apply"] = std::move(o);
    return json_text(record) + "\n";
}

std::string text_line(const Job& j) {
    std::string where = terminal_text(j.mend->report.path);
    if (!j.output_path.empty()) where += " -> " + terminal_text(j.output_path);
    return std::string(outcome_word(j.outcome)) + ": " + where + ": " + terminal_text(j.why) + "\n";
}

// The outputs probed in workers, as the audit probes a file, each by a
// descriptor of its own (an encoded one has no name yet; one there already
// is opened without following a link).
bool probe_outputs(const std::vector<Job*>& jobs, const PoolSettings& settings, std::vector<FileReport>& reports,
                   std::vector<char>& done, std::string& problem) {
    if (jobs.empty()) return true;
    Pool pool;
    PoolSettings s = settings;
    s.jobs = worker_count(s.jobs, jobs.size());
    if (!start_pool(pool, s, problem)) {
        stop_pool(pool);
        return false;
    }
    PoolWork work;
    work.count = jobs.size();
    work.may_start = [](size_t) { return true; };
    work.open = [&](size_t i) {
        const PendingOutput& out = *jobs[i]->output;
        Ticket t;
        t.path = out.shown;
        if (jobs[i]->rendition) {  // joined already; the pool closes it
            t.path = jobs[i]->probe_name;
            t.fd = jobs[i]->probe_fd;
            jobs[i]->probe_fd = -1;
            if (t.fd < 0) t.problem = jobs[i]->why;
            return t;
        }
        t.fd = out.fd >= 0 ? open(("/proc/self/fd/" + std::to_string(out.fd)).c_str(), O_RDONLY | O_CLOEXEC)
                           : openat(out.folder, out.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (t.fd < 0) t.problem = std::string("cannot open: ") + std::strerror(errno);
        return t;
    };
    work.done = [&](size_t i, FileReport r) {
        reports[i] = std::move(r);
        done[i] = 1;
    };
    work.go_on = [] { return !interrupted(); };
    bool ok = run_pool(pool, work, problem);
    stop_pool(pool);
    return ok;
}

}  // namespace

bool needs_mending(const FileReport& report) {
    for (const StreamReport& s : report.streams)
        if (s.verdict == Verdict::NotPlayable) return true;
    return false;
}

void encode_budget(unsigned requested, unsigned cpus, unsigned& at_once, unsigned& threads) {
    cpus = std::max(1u, cpus);
    at_once = requested ? std::min(requested, cpus) : std::max(1u, cpus / 4);
    threads = std::max(1u, cpus / at_once);
}

namespace {

// Files prepared at a time: each holds its source, its output and the
// output's folder open until its output is probed and named, so a large
// audit's many files never hold more descriptors than this allows.
constexpr size_t kFilesAtATime = 64;

void release(Job& j) {
    j.encode.reset();
    j.feeder.reset();
    if (j.probe_fd >= 0) close(j.probe_fd);
    j.probe_fd = -1;
    j.output.reset();  // an unnamed or hidden file goes with it
    if (j.source.fd >= 0) close(j.source.fd);
    j.source.fd = -1;
}

struct Budget {
    unsigned at_once = 1, threads = 1;
};

// The jobs of [from, to): prepared, encoded (at_once at a time), their
// outputs probed and the playable ones named.  False when the outputs could
// not be probed.
bool run_files(std::vector<Job>& jobs, size_t from, size_t to, const ApplyOptions& o, int top, const Budget& budget,
               Progress& progress, size_t& settled) {
    for (size_t i = from; i < to; ++i) {
        prepare(jobs[i], o, top);
        if (jobs[i].outcome != Outcome::Ready) ++settled;
        if (jobs[i].outcome == Outcome::NotMended) release(jobs[i]);
    }
    size_t next = from, running = 0;
    for (;;) {
        if (interrupted()) break;
        for (; next < to && running < budget.at_once; ++next) {
            Job& j = jobs[next];
            if (j.outcome != Outcome::Ready) continue;
            j.outcome = Outcome::Running;
            j.encode = std::make_unique<Encode>();
            std::string problem;
            bool started = j.rendition ? start_rendition(j, budget.threads, problem)
                                       : start_ffmpeg(encode_words(j, budget.threads), j.source.fd, j.output->fd,
                                                      *j.encode, problem);
            if (!started) {
                j.outcome = Outcome::NotMended;
                j.why = problem;
                j.output_path.clear();
                release(j);
                ++settled;
                continue;
            }
            ++running;
            progress.current = j.mend->report.path;
        }
        for (size_t i = from; i < to; ++i) {
            Job& j = jobs[i];
            if (j.outcome != Outcome::Running) continue;
            bool ok = false;
            std::string problem;
            if (!ffmpeg_ended(*j.encode, ok, problem)) continue;
            --running;
            ++settled;
            j.encode.reset();
            if (j.feeder) {  // ffmpeg's own error first: the feeder stops when it does
                std::string fed = feeder_result(*j.feeder);
                if (ok && !fed.empty()) ok = false, problem = fed;
            }
            if (ok) {
                j.outcome = Outcome::Encoded;  // named once probed playable
            } else {
                j.outcome = Outcome::NotMended;
                j.why = problem;
                j.output_path.clear();
                release(j);
            }
        }
        draw_progress(progress, settled);
        if (running == 0 && next >= to) break;
        std::vector<pollfd> none;
        wait_for_events(none, kPollMs);
    }
    int stopped_by = interrupted();
    for (size_t i = from; i < to; ++i) {
        Job& j = jobs[i];
        if (j.outcome == Outcome::Ready || j.outcome == Outcome::Running) {  // stopped, or never started
            release(j);
            j.outcome = Outcome::NotMended;
            j.why = stopped_by ? "interrupted by " + signal_name(stopped_by) : "not run";
            j.output_path.clear();
        }
    }

    // Each output probed as any file, by descriptor; only a playable one
    // gets its name.
    std::vector<Job*> probed;
    for (size_t i = from; i < to; ++i)
        if (jobs[i].outcome == Outcome::Encoded || jobs[i].outcome == Outcome::Already) probed.push_back(&jobs[i]);
    // A new rendition checked against its source and joined for the probe first.
    for (Job* j : probed) {
        if (!j->rendition) continue;
        int folder = j->output->fd;
        if (j->outcome == Outcome::Already)
            folder = openat(j->output->folder, j->output->name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        std::string problem = folder < 0 ? std::string("cannot open: ") + std::strerror(errno) : "";
        if (folder >= 0)
            j->probe_fd = new_rendition(folder, j->rendition_plan.muxer, j->names, j->mend->report.rendition.media,
                                        frame_of(j->mend->report),
                                        j->outcome == Outcome::Encoded, j->probe_name, problem);
        if (folder >= 0 && folder != j->output->fd) close(folder);
        if (j->probe_fd < 0) j->why = problem;
        j->probe_name = j->output->shown + "/" + j->probe_name;
    }
    std::vector<FileReport> reports(probed.size());
    std::vector<char> done(probed.size(), 0);
    std::string problem;
    clear_progress(progress);  // the workers' messages may follow
    bool probe_ok = probe_outputs(probed, o.isolation, reports, done, problem);
    for (size_t k = 0; k < probed.size(); ++k) {
        Job& j = *probed[k];
        std::string refusal = j.rendition && j.probe_fd < 0 && !j.why.empty() ? j.why
                              : done[k]                                   ? first_refusal(reports[k])
                                                                          : "not probed: " + problem;
        if (!refusal.empty()) {
            j.why = (j.outcome == Outcome::Already ? "there already, left as it is, but not playable: "
                                                   : "the output would not play, so it is not kept: ") +
                    refusal;
            if (j.outcome == Outcome::Encoded) j.output_path.clear();
            j.outcome = Outcome::NotMended;
        } else if (j.outcome == Outcome::Encoded && !name_output(*j.output, problem, output_mode(j.source.mode) | 0100 |
                                                                                       ((j.source.mode & S_IROTH) ? 0011 : 0))) {
            j.why = problem;
            j.outcome = Outcome::NotMended;
            j.output_path.clear();
        } else {
            j.why = "playable (" + what_plays(reports[k]) + ")";
            if (j.outcome == Outcome::Encoded) j.outcome = Outcome::Mended;
        }
    }
    for (size_t i = from; i < to; ++i) release(jobs[i]);
    return probe_ok;
}

}  // namespace

int apply_remedies(std::vector<MendJob>& mends, const ApplyOptions& o, std::ostream& os) {
    if (mkdir(o.out.c_str(), 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "svcp-probe: cannot make %s: %s\n", terminal_text(o.out).c_str(), std::strerror(errno));
        return 2;
    }
    int top = open(o.out.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) {
        std::fprintf(stderr, "svcp-probe: cannot open %s: %s\n", terminal_text(o.out).c_str(), std::strerror(errno));
        return 2;
    }
    std::vector<Job> jobs(mends.size());
    for (size_t i = 0; i < mends.size(); ++i) jobs[i].mend = &mends[i];
    Budget budget;
    encode_budget(o.jobs, usable_cpus(), budget.at_once, budget.threads);
    Progress progress;
    progress.on = o.progress;
    progress.total = jobs.size();
    size_t settled = 0;
    bool probe_ok = true;
    for (size_t from = 0; from < jobs.size(); from += kFilesAtATime) {
        size_t to = std::min(jobs.size(), from + kFilesAtATime);
        if (interrupted()) {
            for (size_t i = from; i < jobs.size(); ++i) jobs[i].why = "interrupted by " + signal_name(interrupted());
            break;
        }
        probe_ok = run_files(jobs, from, to, o, top, budget, progress, settled) && probe_ok;
    }
    close(top);
    clear_progress(progress);
    int stopped_by = interrupted();

    size_t mended = 0, already = 0;
    for (const Job& j : jobs) {
        os << (o.json ? json_line(j) : text_line(j));
        mended += j.outcome == Outcome::Mended;
        already += j.outcome == Outcome::Already;
    }
    size_t failed = jobs.size() - mended - already;
    if (o.json)
        os << json_text(apply_summary_record(jobs.size(), mended, already, failed)) << "\n";
    else
        os << "apply:   " << jobs.size() << " files to mend (mended " << mended << ", mended already " << already
           << ", not mended " << failed << ")\n";
    os.flush();
    if (stopped_by) return 128 + stopped_by;
    return failed || !probe_ok ? 1 : 0;
}

}  // namespace probe
