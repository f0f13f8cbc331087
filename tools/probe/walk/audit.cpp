// SPDX-License-Identifier: Apache-2.0
#include "walk/audit.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "isolation/interrupts.h"
#include "isolation/report_wire.h"
#include "isolation/worker_pool.h"
#include "probe_file.h"
#include "report/dump_config.h"
#include "report/html_report.h"
#include "report/progress.h"
#include "report/remedy_folder.h"
#include "report/replace_file.h"
#include "report/report.h"
#include "report/summary.h"
#include "walk/cpu_budget.h"
#include "walk/ladders.h"
#include "walk/output_place.h"
#include "walk/walk.h"

namespace probe {
namespace {

std::string counts_json(const std::map<std::string, size_t>& m) {
    std::string o = "{";
    for (const auto& [key, n] : m) o += (o.size() > 1 ? "," : "") + json_string(key) + ":" + std::to_string(n);
    return o + "}";
}

void print_summary(const Summary& s, const std::string& walk, bool json, std::ostream& os) {
    using F = FileClass;
    using V = Verdict;
    if (json) {
        std::string unreadable = "[";
        for (const std::string& u : s.unreadable) unreadable += (unreadable.size() > 1 ? "," : "") + json_string(u);
        os << "{\"summary\":{\"files\":" << s.files << ",\"files_playable\":" << s.of(F::Playable)
           << ",\"files_not_playable\":" << s.of(F::NotPlayable) << ",\"files_not_checked\":" << s.of(F::NotChecked)
           << ",\"files_error\":" << s.of(F::Error) << ",\"files_unreadable\":" << s.of(F::Unreadable)
           << ",\"folders_unreadable\":" << s.folders_unreadable << ",\"streams\":" << s.streams
           << ",\"streams_playable\":" << s.of(V::Playable) << ",\"streams_not_playable\":" << s.of(V::NotPlayable)
           << ",\"streams_not_checked\":" << s.of(V::NotChecked) << ",\"streams_error\":" << s.of(V::Error)
           << ",\"not_playable\":" << counts_json(s.not_playable) << ",\"not_checked\":" << counts_json(s.not_checked)
           << ",\"errors\":" << counts_json(s.errors) << ",\"unreadable\":" << unreadable << "]" << walk << "}}\n";
        return;
    }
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
    os << walk;
}

// The walk's own facts, for the summary: how many jobs, which symbolic
// links to folders were followed, which were loops or led to a folder
// walked already, which folder arguments were given twice.
std::string walk_summary(const WalkNotes& w, unsigned jobs, bool json) {
    struct List {
        const char* key;
        const char* label;
        const std::vector<std::string>* items;
    } lists[] = {{"links_followed", "followed", &w.followed},
                 {"loops_not_followed", "loop, not followed", &w.loops},
                 {"walked_already", "walked already", &w.repeats},
                 {"given_twice", "given twice", &w.given_twice}};
    if (json) {
        std::string o = ",\"walk\":{\"jobs\":" + std::to_string(jobs);
        for (const auto& [key, label, list] : lists) {
            std::string items;
            for (const std::string& l : *list) items += (items.empty() ? "" : ",") + json_string(l);
            o += ",\"" + std::string(key) + "\":[" + items + "]";
        }
        return o + "}";
    }
    std::string o = "walk:    " + std::to_string(jobs) + (jobs == 1 ? " job" : " jobs");
    if (!w.followed.empty() || !w.loops.empty() || !w.repeats.empty())
        o += "; symbolic links to folders: followed " + std::to_string(w.followed.size()) + ", loops not followed " +
             std::to_string(w.loops.size()) + ", to a folder walked already " + std::to_string(w.repeats.size());
    if (!w.given_twice.empty()) o += "; folders given twice " + std::to_string(w.given_twice.size());
    o += "\n";
    for (const auto& [key, label, list] : lists)
        for (const std::string& l : *list) o += "  " + std::string(label) + ": " + terminal_text(l) + "\n";
    return o;
}

// The bytes that reports waiting for an earlier, slower file may hold
// before no further file is started (each report is at most 16 MiB, its
// configurations at most 1 MiB each).
constexpr size_t kMaxWaitingBytes = size_t{64} << 20;

// The summary's last words after SIGINT or SIGTERM: the rows above are
// those done.
std::string interruption_note(int sig, size_t done, size_t files, bool json) {
    std::string name = signal_name(sig);
    if (json)
        return ",\"interrupted\":{\"signal\":\"" + name + "\",\"files_done\":" + std::to_string(done) +
               ",\"files\":" + std::to_string(files) + "}";
    return "interrupted by " + name + ": " + std::to_string(done) + " of " + std::to_string(files) + " files done\n";
}

}  // namespace

int run_audit(const std::vector<std::string>& paths, const AuditOptions& options, std::ostream& os) {
    bool html = !options.html_path.empty();
    std::string html_problem;
    // The outputs' folders reached and held before a long walk, not after,
    // never through a link inside the audited folders.
    std::set<FolderId> audited = folder_ids(paths);
    OutputPlace html_place, dump_place;
    if (html && (!place_output_file(options.html_path, audited, html_place, html_problem) ||
                 !can_replace_file(html_place.folder.fd, html_place.name, options.html_path, html_problem))) {
        std::fprintf(stderr, "svcp-probe: %s\n", terminal_text(html_problem).c_str());
        return 2;
    }
    bool dumping = !options.dump_dir.empty(), dump_failed = false;
    std::string dump_problem;
    if (dumping && !place_output_folder(options.dump_dir, audited, dump_place, dump_problem)) {
        std::fprintf(stderr, "svcp-probe: %s (no more configurations written)\n", terminal_text(dump_problem).c_str());
        dumping = false;
        dump_failed = true;
    }
    DumpFolder dump_folder{dump_place.folder.fd, options.dump_dir};
    WalkNotes notes;
    std::vector<WalkEntry> entries = walk_paths(paths, notes);
    // A ladder's renditions stand where the ladder stands in the walk; the
    // files it names are no items of their own.
    FolderCache folders;
    LadderPlan ladders = plan_ladders(entries, folders);
    struct Item {
        size_t entry;
        const RenditionJob* rendition;  // null for a file of its own
    };
    std::vector<Item> items;
    for (size_t e = 0; e < entries.size(); ++e) {
        if (ladders.named[e]) continue;
        auto ladder = ladders.jobs.find(e);
        if (ladder == ladders.jobs.end()) {
            items.push_back({e, nullptr});
            continue;
        }
        for (const RenditionJob& job : ladder->second) items.push_back({e, &job});
    }
    auto shown_path = [&](const Item& it) {
        if (!it.rendition || it.rendition->facts.ladder.empty()) return entries[it.entry].path;
        return it.rendition->facts.playlist + "[" + it.rendition->facts.name + "]";
    };

    unsigned jobs = worker_count(options.isolation.jobs, items.size());
    Pool pool;
    PoolSettings settings = options.isolation;
    settings.jobs = jobs;
    std::string pool_problem;
    if (!interrupted() && !start_pool(pool, settings, pool_problem)) {
        stop_pool(pool);
        std::fprintf(stderr, "svcp-probe: %s\n", terminal_text(pool_problem).c_str());
        return 2;
    }

    Progress progress;
    progress.on = options.progress;
    progress.total = items.size();
    int write_errno = 0;  // of the output's first failed write, which the caller reports
    // The progress line leaves the terminal before a record or a message
    // goes to it, and comes back after.
    auto emit = [&](const std::string& text) {
        if (options.stdout_is_terminal) clear_progress(progress);
        os << text;
        os.flush();
        if (!os.good() && !write_errno) write_errno = errno ? errno : EIO;
    };
    auto complain = [&](const std::string& problem) {
        clear_progress(progress);
        std::fprintf(stderr, "svcp-probe: %s\n", terminal_text(problem).c_str());
    };

    // Results go out in the order of the walk, whatever worker finished
    // first: JSON and a table to a pipe or file as they come, a table for
    // the terminal at the end, with its columns fitted.
    bool stream_table = !options.json && !options.stdout_is_terminal;
    TableStream table;
    if (stream_table) {
        std::vector<size_t> widths;  // of each path, with room for "#10"
        for (const Item& it : items) widths.push_back(display_width(terminal_text(shown_path(it))) + 3);
        std::ostringstream header;
        table = start_table_stream(table_header(), streamed_table_widths(streamed_first_column(widths)), header);
        emit(header.str());
    }
    Summary summary;
    std::vector<TableRow> table_batch = {table_header()};  // cells only: a report's bytes go with it
    HtmlReport page;
    page.folders = paths;
    page.walk = notes;
    RemedyFolder remedies{options.remedy_dir, options.remedy_codec, {}};
    std::vector<std::pair<dev_t, ino_t>> opened(entries.size());  // each file as the audit opened it
    auto output = [&](size_t item, FileReport& r) {
        const WalkEntry& e = entries[items[item].entry];
        const RenditionJob* rendition = items[item].rendition;
        bool of_ladder = rendition && !rendition->facts.ladder.empty();
        std::string below = of_ladder ? e.below + "[" + rendition->facts.name + "]" : e.below;
        // in the walk's order: the same names every run; a rendition is the ladder's packager's to mend,
        // and a segment read behind its init no file ffmpeg reads alone
        if (!rendition) place_remedy(r, below, remedies);
        if (!rendition && options.on_file)
            options.on_file(e, opened[items[item].entry].first, opened[items[item].entry].second, r);
        if (dumping && r.readable) {
            std::string problem;
            if (!dump_configs(r, below, dump_folder, problem, e.mode)) {
                // The reason once; the audit goes on without the dump.
                complain(problem + " (no more configurations written)");
                dumping = false;
                dump_failed = true;
            }
        }
        summary.add(r, e.folder);
        if (html) add_to_report(page, r);
        if (options.json) {
            emit(file_json(r) + "\n");
        } else if (stream_table) {
            std::ostringstream rows;
            for (const TableRow& row : table_rows(r)) write_table_row(table, row, rows);
            emit(rows.str());
        } else {
            for (TableRow& row : table_rows(r)) table_batch.push_back(std::move(row));
        }
    };

    // Reports wait here only until those before them are out; the window
    // bounds how far ahead of a slow file the workers may run.
    std::map<size_t, FileReport> waiting;
    size_t next_out = 0, finished = 0, waiting_bytes = 0;
    const size_t window = 64 * static_cast<size_t>(jobs);
    auto bytes_of = [](const FileReport& r) { return report_size(r); };
    PoolWork work;
    work.count = items.size();
    work.may_start = [&](size_t i) { return i < next_out + window && waiting_bytes < kMaxWaitingBytes; };
    work.open = [&](size_t item) {
        Ticket t;
        size_t i = items[item].entry;
        if (const RenditionJob* job = items[item].rendition) {
            // The worker reads the rendition's segments joined, by the first
            // segment's name (its extension weighs in libavformat's probe).
            t.path = job->pieces.empty() ? shown_path(items[item]) : entries[job->pieces.back().entry].path;
            t.problem = job->problem;
            if (t.problem.empty()) t.fd = joined_descriptor(*job, entries, folders, t.problem);
            entries[i].mode = job->pieces.empty() ? 0 : entries[job->pieces.back().entry].mode;
            return t;
        }
        t.path = entries[i].path;
        if (!entries[i].problem.empty()) {
            t.problem = entries[i].problem;
            return t;
        }
        OpenedFile f = open_walk_entry(entries[i], folders);
        t.fd = f.fd;
        t.problem = f.problem;
        entries[i].mode = f.mode;
        opened[i] = {f.dev, f.ino};
        return t;
    };
    work.done = [&](size_t i, FileReport r) {
        ++finished;
        if (items[i].rendition) finish_rendition(r, *items[i].rendition);
        waiting_bytes += bytes_of(r);
        waiting.emplace(i, std::move(r));
        for (auto it = waiting.begin(); it != waiting.end() && it->first == next_out; it = waiting.begin()) {
            waiting_bytes -= bytes_of(it->second);
            output(next_out++, it->second);
            waiting.erase(it);
        }
    };
    work.go_on = [&] {
        draw_progress(progress, finished);
        return !interrupted() && os.good();
    };
    work.note = complain;
    bool pool_ok = interrupted() || run_pool(pool, work, pool_problem);
    stop_pool(pool);
    int stopped_by = interrupted();
    for (auto& [i, r] : waiting) output(i, r);  // the rows done after a file that was not
    clear_progress(progress);
    if (!pool_ok) std::fprintf(stderr, "svcp-probe: %s\n", terminal_text(pool_problem).c_str());
    if (!options.json && !stream_table)
        print_table_rows(table_batch, os, options.stdout_is_terminal ? terminal_columns(STDOUT_FILENO) : 0);
    std::string walk = walk_summary(notes, jobs, options.json);
    if (stopped_by) walk += interruption_note(stopped_by, finished, items.size(), options.json);
    print_summary(summary, walk, options.json, os);
    if (write_errno) errno = write_errno;
    if (stopped_by) return 128 + stopped_by;  // an earlier report stays: this audit is not complete
    if (!pool_ok) return 2;
    if (html && !replace_file(html_place.folder.fd, html_place.name, options.html_path, html_page(page, summary),
                              html_problem)) {
        std::fprintf(stderr, "svcp-probe: %s\n", terminal_text(html_problem).c_str());
        return 2;
    }

    if (summary.of(FileClass::Unreadable) || summary.folders_unreadable || dump_failed) return 2;
    return summary.of(Verdict::NotPlayable) || summary.of(Verdict::Error) ? 1 : 0;
}

bool probe_named_files(const std::vector<std::string>& paths, const PoolSettings& settings,
                       std::vector<FileReport>& reports, std::vector<mode_t>& modes, std::string& problem,
                       std::vector<std::pair<dev_t, ino_t>>* identities) {
    reports.assign(paths.size(), FileReport{});
    modes.assign(paths.size(), 0);
    std::vector<std::pair<dev_t, ino_t>> opened(paths.size());
    std::vector<char> done(paths.size(), 0);
    Pool pool;
    PoolSettings s = settings;
    s.jobs = worker_count(s.jobs, paths.size());
    bool ok = interrupted() || start_pool(pool, s, problem);
    PoolWork work;
    work.count = paths.size();
    work.may_start = [](size_t) { return true; };
    work.open = [&](size_t i) {
        // Named by the user: a link leads where it leads.
        OpenedFile f = open_audited_file(AT_FDCWD, paths[i].c_str(), true);
        modes[i] = f.mode;
        opened[i] = {f.dev, f.ino};
        return Ticket{f.fd, paths[i], f.problem};
    };
    work.done = [&](size_t i, FileReport r) {
        reports[i] = std::move(r);
        done[i] = 1;
    };
    work.go_on = [] { return !interrupted(); };
    work.note = [](const std::string& text) { std::fprintf(stderr, "svcp-probe: %s\n", terminal_text(text).c_str()); };
    ok = ok && (interrupted() || run_pool(pool, work, problem));
    stop_pool(pool);
    for (size_t i = paths.size(); i-- > 0;)  // only what was done is reported
        if (!done[i]) {
            reports.erase(reports.begin() + static_cast<long>(i));
            modes.erase(modes.begin() + static_cast<long>(i));
            opened.erase(opened.begin() + static_cast<long>(i));
        }
    if (identities) *identities = std::move(opened);
    return ok;
}

}  // namespace probe
