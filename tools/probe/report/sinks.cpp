// SPDX-License-Identifier: Apache-2.0
#include "report/sinks.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <sstream>
#include <thread>
#include <utility>

#include "report/dump_config.h"
#include "report/replace_file.h"
#include "report/report.h"
#include "report/text_safety.h"

namespace probe {

// What the driver hands over: a file, or a message for stderr, or a mark
// that it is about to wait.
struct SinkJob {
    enum class Kind : uint8_t { File, Message, Idle } kind = Kind::File;
    FileReport file;
    std::string below;  // or the message
    mode_t mode = 0;
    bool folder = false;
    size_t bytes = 0;
    std::function<void(const FileReport&)> then;
};

struct SinkThread {
    std::mutex m;
    std::condition_variable work, room;
    std::deque<SinkJob> jobs;
    size_t bytes = 0;  // of the reports in `jobs`
    bool closing = false;
    bool running = false;  // past its start, parked on the queue or at work
    std::thread thread;
};

namespace {

// The output is written once this much is ready, and before the driver
// waits; none is held longer than kLongestHold, should the driver be held
// up elsewhere (a slow open).
constexpr size_t kBlock = size_t{64} << 10;
constexpr auto kLongestHold = std::chrono::milliseconds(50);
// The queue holds at most this many files, and takes no more while its
// reports hold kQueuedBytes (one more report at most: 16 MiB).
constexpr size_t kQueuedJobs = 256;
constexpr size_t kQueuedBytes = size_t{16} << 20;

// Workers are forked from this process while the sinks' thread runs; a
// child that inherited a lock that thread held (the allocator's, stdio's)
// would hang on it.  So a fork waits until the thread is between jobs,
// parked on its queue: it holds this while it works.  Process-wide, as
// fork is.
std::mutex fork_gate;
std::once_flag fork_gate_set;

void hold_forks_at_gate() {
    std::call_once(fork_gate_set, [] {
        pthread_atfork([] { fork_gate.lock(); }, [] { fork_gate.unlock(); }, [] { fork_gate.unlock(); });
    });
}

bool on_sinks_thread(const Sinks& sinks) {
    return sinks.thread && sinks.thread->thread.get_id() == std::this_thread::get_id();
}

void write_unwritten(Sinks& sinks) {
    if (sinks.unwritten.empty()) return;
    {
        std::lock_guard<std::mutex> lock(sinks.terminal);
        if (sinks.before_output) sinks.before_output();
        *sinks.os << sinks.unwritten;
        sinks.os->flush();
    }
    if (!sinks.os->good() && !sinks.write_failed) {
        sinks.write_errno = errno ? errno : EIO;
        sinks.write_failed = true;
    }
    sinks.unwritten.clear();
}

void emit(Sinks& sinks, const std::string& text) {
    if (sinks.unwritten.empty()) sinks.unwritten_since = std::chrono::steady_clock::now();
    sinks.unwritten += text;
    if (sinks.unwritten.size() >= kBlock) write_unwritten(sinks);
}

// On the thread that owns the output (the sinks' own, or the driver's when
// none runs): the output before it first, so the two streams keep their order.
void say(Sinks& sinks, const std::string& problem) {
    write_unwritten(sinks);
    std::string line = "svcp-probe: " + terminal_text(problem) + "\n";
    std::lock_guard<std::mutex> lock(sinks.terminal);
    if (sinks.before_output) sinks.before_output();
    write_all(STDERR_FILENO, line.data(), line.size());
}

// The walk's own facts: how many jobs, which symbolic links to folders were
// followed, which were loops or led to a folder walked already, which
// folder arguments were given twice.
std::string walk_text(const WalkNotes& w, unsigned jobs) {
    struct List {
        const char* label;
        const std::vector<std::string>* items;
    } lists[] = {{"followed", &w.followed},
                 {"loop, not followed", &w.loops},
                 {"walked already", &w.repeats},
                 {"given twice", &w.given_twice}};
    std::string o = "walk:    " + std::to_string(jobs) + (jobs == 1 ? " job" : " jobs");
    if (!w.followed.empty() || !w.loops.empty() || !w.repeats.empty())
        o += "; symbolic links to folders: followed " + std::to_string(w.followed.size()) + ", loops not followed " +
             std::to_string(w.loops.size()) + ", to a folder walked already " + std::to_string(w.repeats.size());
    if (!w.given_twice.empty()) o += "; folders given twice " + std::to_string(w.given_twice.size());
    o += "\n";
    for (const auto& [label, list] : lists)
        for (const std::string& l : *list) o += "  " + std::string(label) + ": " + terminal_text(l) + "\n";
    return o;
}

std::string summary_text(const Summary& s, const WalkNotes& walk, unsigned jobs, const Interruption& stopped) {
    using F = FileClass;
    using V = Verdict;
    std::ostringstream os;
    os << "\nfiles:   " << s.files << " (playable " << s.of(F::Playable) << ", not playable " << s.of(F::NotPlayable)
       << ", not checked " << s.of(F::NotChecked) << ", error " << s.of(F::Error) << ", unreadable "
       << s.of(F::Unreadable) << ")\n";
    if (s.folders_unreadable) os << "folders: " << s.folders_unreadable << " unreadable\n";
    os << "streams: " << s.streams << " (playable " << s.of(V::Playable) << ", not playable " << s.of(V::NotPlayable)
       << ", not checked " << s.of(V::NotChecked) << ", error " << s.of(V::Error) << ")\n";
    auto grouped = [&os](const char* title, const std::map<std::string, size_t>& m) {
        if (m.empty()) return;
        os << title << ":\n";
        for (const auto& [key, n] : by_count(m)) {
            char count[24];
            std::snprintf(count, sizeof count, "%7zu  ", n);
            os << count << terminal_text(key) << "\n";
        }
    };
    grouped("not playable, by reason", s.not_playable);
    grouped("not checked, by codec", s.not_checked);
    grouped("errors", s.errors);
    if (!s.unreadable.empty()) {
        os << "unreadable:\n";
        for (const std::string& u : s.unreadable) os << "  " << terminal_text(u) << "\n";
    }
    os << walk_text(walk, jobs);
    // The rows above are those done.
    if (!stopped.signal.empty())
        os << "interrupted by " << stopped.signal << ": " << stopped.files_done << " of " << stopped.files
           << " files done\n";
    return os.str();
}

}  // namespace

namespace {

void post(Sinks& sinks, SinkJob&& job) {
    SinkThread& t = *sinks.thread;
    bool was_empty;
    {
        std::unique_lock<std::mutex> lock(t.m);
        t.room.wait(lock, [&] { return t.jobs.empty() || (t.jobs.size() < kQueuedJobs && t.bytes < kQueuedBytes); });
        was_empty = t.jobs.empty();
        t.bytes += job.bytes;
        t.jobs.push_back(std::move(job));
    }
    if (was_empty) t.work.notify_one();
    sinks.posted = true;
}

void make_outputs(Sinks& sinks, FileReport& file, const std::string& below, mode_t mode, bool folder);

void run_sinks(Sinks& sinks) {
    SinkThread& t = *sinks.thread;
    {
        std::lock_guard<std::mutex> lock(t.m);
        t.running = true;
    }
    t.room.notify_one();
    for (;;) {
        SinkJob job;
        {
            std::unique_lock<std::mutex> lock(t.m);
            while (t.jobs.empty() && !t.closing) {
                if (sinks.unwritten.empty()) {
                    t.work.wait(lock);
                } else if (t.work.wait_until(lock, sinks.unwritten_since + kLongestHold) == std::cv_status::timeout &&
                           t.jobs.empty()) {
                    lock.unlock();
                    std::lock_guard<std::mutex> working(fork_gate);
                    write_unwritten(sinks);
                    lock.lock();
                }
            }
            if (t.jobs.empty()) break;
        }
        std::lock_guard<std::mutex> working(fork_gate);
        {
            std::lock_guard<std::mutex> lock(t.m);
            job = std::move(t.jobs.front());
            t.jobs.pop_front();
            t.bytes -= job.bytes;
        }
        t.room.notify_one();
        switch (job.kind) {
        case SinkJob::Kind::File:
            make_outputs(sinks, job.file, job.below, job.mode, job.folder);
            if (job.then) job.then(job.file);
            break;
        case SinkJob::Kind::Message: say(sinks, job.below); break;
        case SinkJob::Kind::Idle: write_unwritten(sinks); break;
        }
        job = {};  // freed before the gate opens
    }
    std::lock_guard<std::mutex> working(fork_gate);
    write_unwritten(sinks);
}

// Every job handed over done, the thread ended.
void stop_thread(Sinks& sinks) {
    if (!sinks.thread || !sinks.thread->thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(sinks.thread->m);
        sinks.thread->closing = true;
    }
    sinks.thread->work.notify_one();
    sinks.thread->thread.join();
}

}  // namespace

Sinks::Sinks() = default;
Sinks::~Sinks() { stop_thread(*this); }

void complain(Sinks& sinks, const std::string& problem) {
    if (sinks.thread && sinks.thread->thread.joinable() && !on_sinks_thread(sinks))
        post(sinks, {SinkJob::Kind::Message, {}, problem, 0, false, 0, {}});
    else
        say(sinks, problem);
}

void start_sinks(Sinks& sinks, const SinkOptions& options, std::ostream& os, const std::vector<size_t>& widths) {
    sinks.options = options;
    sinks.os = &os;
    sinks.dumping = options.dump.fd >= 0;
    sinks.remedies = {options.remedy_dir, options.remedy_codec, {}};
    sinks.table_rows = {table_header()};
    if (!options.json && options.stream_table) {
        std::ostringstream header;
        sinks.table = start_table_stream(table_header(), streamed_table_widths(streamed_first_column(widths)), header);
        emit(sinks, header.str());
        write_unwritten(sinks);
    }
    // The thread takes no signal: the driver takes them at its safe points.
    hold_forks_at_gate();
    sinks.thread = std::make_unique<SinkThread>();
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    sinks.thread->thread = std::thread(run_sinks, std::ref(sinks));
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    // A thread's start takes the allocator's locks outside the fork gate: no
    // fork until it is past it.
    std::unique_lock<std::mutex> lock(sinks.thread->m);
    sinks.thread->room.wait(lock, [&] { return sinks.thread->running; });
}

void sink_file(Sinks& sinks, FileReport&& file, const std::string& below, mode_t mode, bool folder, bool mendable,
               size_t bytes, std::function<void(const FileReport&)> then) {
    // The remedy is placed here, on the driver's thread: choosing its
    // container may ask the worker pool's process, whose socket that thread
    // owns.
    if (mendable) place_remedy(file, below, sinks.remedies);
    SinkJob job{SinkJob::Kind::File, std::move(file), below, mode, folder, bytes, std::move(then)};
    if (!sinks.thread || !sinks.thread->thread.joinable()) {
        make_outputs(sinks, job.file, job.below, job.mode, job.folder);
        if (job.then) job.then(job.file);
        return;
    }
    post(sinks, std::move(job));
}

void sinks_idle(Sinks& sinks) {
    if (!sinks.posted || !sinks.thread || !sinks.thread->thread.joinable()) return;
    post(sinks, {SinkJob::Kind::Idle, {}, {}, 0, false, 0, {}});
    sinks.posted = false;
}

bool sinks_between_replies(Sinks& sinks, const std::function<void()>& draw) {
    std::unique_lock<std::mutex> lock(sinks.terminal, std::try_to_lock);
    if (lock && draw) draw();
    return !sinks.write_failed;
}

namespace {

void make_outputs(Sinks& sinks, FileReport& file, const std::string& below, mode_t mode, bool folder) {
    if (sinks.dumping && file.readable) {
        std::string problem;
        if (!dump_configs(file, below, sinks.options.dump, problem, mode)) {
            // The reason once; the audit goes on without the dump.
            complain(sinks, problem + " (no more configurations written)");
            sinks.dumping = false;
            sinks.dump_failed = true;
        }
    }
    sinks.summary.add(file, folder);
    if (sinks.options.page) add_to_report(sinks.page, file);
    if (sinks.options.json) {
        emit(sinks, json_text(file_record(file)) + "\n");
    } else if (sinks.options.stream_table) {
        std::ostringstream rows;
        for (const TableRow& row : table_rows(file)) write_table_row(sinks.table, row, rows);
        emit(sinks, rows.str());
    } else {
        for (TableRow& row : table_rows(file)) sinks.table_rows.push_back(std::move(row));
    }
}

}  // namespace

void finish_sinks(Sinks& sinks, const WalkNotes& walk, unsigned jobs, const Interruption& stopped) {
    stop_thread(sinks);
    const SinkOptions& o = sinks.options;
    if (o.json) {
        emit(sinks, json_text(summary_record(sinks.summary, walk, jobs, o.fail_on, stopped)) + "\n");
    } else {
        std::ostringstream out;
        if (!o.stream_table) print_table_rows(sinks.table_rows, out, o.columns);
        if (o.table_summary) out << summary_text(sinks.summary, walk, jobs, stopped);
        emit(sinks, out.str());
    }
    write_unwritten(sinks);
    std::lock_guard<std::mutex> lock(sinks.terminal);
    if (sinks.before_output) sinks.before_output();  // the progress line gone, whatever was written
}

bool write_page(const Sinks& sinks, int folder, const std::string& name, const std::string& shown,
                std::string& problem) {
    return replace_file(
        folder, name, shown,
        [&sinks](int fd) {
            return write_html_page(sinks.page, sinks.summary,
                                   [fd](const std::string& block) { return write_all(fd, block.data(), block.size()); });
        },
        problem);
}

}  // namespace probe
