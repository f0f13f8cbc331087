// SPDX-License-Identifier: Apache-2.0
#include "walk/audit.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "isolation/interrupts.h"
#include "isolation/report_wire.h"
#include "isolation/worker_pool.h"
#include "report/progress.h"
#include "report/replace_file.h"
#include "report/sinks.h"
#include "report/text_safety.h"
#include "walk/cpu_budget.h"
#include "walk/file_list.h"
#include "walk/ladders.h"
#include "walk/output_place.h"
#include "walk/walk.h"

namespace probe {
namespace {

// The bytes that reports waiting for an earlier, slower file may hold
// before no further file is started (each report is at most 16 MiB, its
// configurations at most 1 MiB each).
constexpr size_t kMaxWaitingBytes = size_t{64} << 20;

// The names of --files-from read ahead of the files being audited, and
// those read before a streamed table's header, whose first column they fit.
constexpr size_t kReadAhead = 1024;

void say(const std::string& problem) { std::fprintf(stderr, "svcp-probe: %s\n", terminal_text(problem).c_str()); }

// What a worker reads: a file of its own, or a ladder's rendition (its
// segments joined).
struct Item {
    size_t entry;
    const RenditionJob* rendition;        // null for a file of its own
    const WalkEntries* from = nullptr;    // where its segments are, when not in the walk
};

// A ladder named as such, its folder walked for what it names.
struct NamedLadder {
    WalkEntries entries;
    LadderPlan plan;
    const std::vector<RenditionJob>* renditions = nullptr;  // the ladder's, in plan
};
// The walk of a named ladder's folder stops here (a folder of more files
// is no ladder's), and the walks held at once for the renditions to come
// add up to no more.
constexpr size_t kMostInLadderFolder = 50000;

// A file named as such, or a rendition of a ladder named as such.
struct Named {
    std::string path;
    std::shared_ptr<const NamedLadder> ladder;  // held until its last rendition is out
    const RenditionJob* rendition = nullptr;
    std::string problem;  // why a file is not read
};

// The ladder at `path`, named as such, planned in a walk of its own folder:
// null when it is no ladder the probe reads (no such name, not read, a
// link leaving its folder), and then `problem` says so where its folder
// holds too many files.
std::shared_ptr<NamedLadder> plan_named(const std::string& path, FolderCache& cache, std::string& problem) {
    if (!is_ladder_name(path) || path.find('\0') != std::string::npos) return nullptr;
    size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    auto ladder = std::make_shared<NamedLadder>();
    WalkNotes notes;
    ladder->entries = walk_paths({folder}, notes, kMostInLadderFolder);
    const WalkEntries& entries = ladder->entries;
    if (entries.cut) {
        problem = "its folder holds more than " + std::to_string(kMostInLadderFolder) +
                  " files: not read as a ladder (its segments are found by walking the folder)";
        return nullptr;
    }
    size_t at = 0;
    while (at < entries.size() && (entries.packed[at].folder != 0 || entry_name(entries, at) != name)) ++at;
    if (at < entries.size() && !entries.folders.empty()) ladder->plan = plan_named_ladder(entries, at, cache);
    auto jobs = ladder->plan.jobs.find(at);
    if (jobs == ladder->plan.jobs.end() || jobs->second.empty()) return nullptr;
    // Shown as named: a bare name's folder is no part of what it names.
    for (RenditionJob& job : jobs->second) {
        job.facts.playlist = path;
        if (slash == std::string::npos)
            for (std::string& read : job.facts.read)
                if (read.rfind("./", 0) == 0) read.erase(0, 2);
    }
    ladder->renditions = &jobs->second;
    return ladder;
}

// Each rendition of the ladder at `path`, or the file alone when it is no
// ladder the probe reads.
void add_named(std::deque<Named>& named, std::string path, FolderCache& cache, size_t& held) {
    std::string problem;
    std::shared_ptr<NamedLadder> ladder = plan_named(path, cache, problem);
    if (!ladder) {
        named.push_back({std::move(path), nullptr, nullptr, std::move(problem)});
        return;
    }
    for (const RenditionJob& job : *ladder->renditions) named.push_back({path, ladder, &job, {}});
    held += ladder->entries.size();
}

// A file as the audit opened it, from its open to its output.
struct Opened {
    mode_t mode = 0;  // its permission bits
    dev_t dev = 0;    // for a link, the same as the walk checked
    ino_t ino = 0;
};

}  // namespace

int run_audit(std::vector<std::string> paths, const AuditOptions& options, std::ostream& os) {
    FileList list;
    const bool listing = !options.files_from.empty() && !options.recursive;
    std::string list_problem;
    if (listing && !open_file_list(list, options.files_from, options.nul, list_problem)) {
        say(list_problem);
        return kExitAuditFailed;
    }
    // The outputs' folders reached and held before a long walk, not after,
    // never through a link inside the audited folders.
    std::set<FolderId> audited = options.recursive ? folder_ids(paths) : std::set<FolderId>{};
    std::string html_problem;
    OutputPlace html_place, dump_place;
    bool html = !options.html_path.empty();
    if (html && (!place_output_file(options.html_path, audited, html_place, html_problem) ||
                 !can_replace_file(html_place.folder.fd, html_place.name, options.html_path, html_problem))) {
        say(html_problem);
        return kExitAuditFailed;
    }
    bool dump_failed = false;
    std::string dump_problem;
    if (!options.dump_dir.empty() && !place_output_folder(options.dump_dir, audited, dump_place, dump_problem)) {
        say(dump_problem + " (no more configurations written)");
        dump_failed = true;
    }

    WalkNotes notes;
    std::vector<std::string> sinks_page_folders;  // as given, for the page
    if (html) sinks_page_folders = paths;
    if (html && listing) sinks_page_folders.push_back("--files-from " + options.files_from);
    WalkEntries entries;
    if (options.recursive) entries = walk_paths(paths, notes);
    // Files named as such (not walked): the command line's, then the
    // list's as it is read, each held from its name to its record.
    // A name becomes its items (a ladder's renditions, its folder walked)
    // when its turn comes, so the walks held stay bounded.
    FolderCache folders;
    std::deque<std::string> names;
    std::deque<Named> named;  // the items from named_base on
    size_t named_base = 0, held = 0;
    if (!options.recursive)
        for (std::string& p : paths) names.push_back(std::move(p));
    paths = {};
    auto expand = [&] {
        while (!names.empty() && named.size() < kReadAhead && held < kMostInLadderFolder) {
            add_named(named, std::move(names.front()), folders, held);
            names.pop_front();
        }
    };
    auto read_list = [&] {
        std::vector<std::string> got;
        read_file_list(list, got);
        for (std::string& name : got) names.push_back(std::move(name));
        expand();
    };
    expand();
    // What the list holds already: as many workers as files, and a streamed
    // table's first column fitted to them.
    while (listing && names.size() + named.size() < kReadAhead && file_list_ready(list)) read_list();
    auto all_known = [&] { return names.empty() && (!listing || list.ended); };
    // A ladder of the walk is judged rendition by rendition, where the
    // ladder stands in the walk; the files it names are no items of their own.
    LadderPlan ladders;
    if (options.recursive) ladders = plan_ladders(entries, folders);
    // A ladder among the paths, named as such, is judged in a walk of its
    // own folder, as without --recursive.
    std::map<size_t, std::shared_ptr<const NamedLadder>> named_ladders;
    for (size_t e = 0; e < entries.size(); ++e) {
        if (entries.packed[e].folder != WalkEntries::kNone || ladders.named[e]) continue;
        std::string ignored;  // a folder of too many files: the walk's plan stands
        if (auto ladder = plan_named(std::string(entry_name(entries, e)), folders, ignored)) named_ladders[e] = ladder;
    }
    // Without a ladder the items are the entries, and no list of them is kept.
    bool plain = ladders.jobs.empty() && named_ladders.empty();
    std::vector<Item> items;
    for (size_t e = 0; !plain && e < entries.size(); ++e) {
        if (ladders.named[e]) continue;
        auto own = named_ladders.find(e);
        if (own != named_ladders.end()) {
            for (const RenditionJob& job : *own->second->renditions) items.push_back({e, &job, &own->second->entries});
            continue;
        }
        auto ladder = ladders.jobs.find(e);
        if (ladder == ladders.jobs.end()) {
            items.push_back({e, nullptr});
            continue;
        }
        for (const RenditionJob& job : ladder->second) items.push_back({e, &job});
    }
    // Items so far: a list being read adds to them.
    size_t item_count = !options.recursive ? named.size() : plain ? entries.size() : items.size();
    auto item_at = [&](size_t k) {
        if (!options.recursive) {
            const Named& n = named[k - named_base];
            return Item{k, n.rendition, n.ladder ? &n.ladder->entries : nullptr};
        }
        return plain ? Item{k, nullptr} : items[k];
    };
    auto entry_at = [&](const Item& it) {
        if (options.recursive) return entries[it.entry];
        const Named& n = named[it.entry - named_base];
        WalkEntry e = named_entry(n.path);
        if (!n.problem.empty()) e.problem = n.problem;
        return e;
    };
    // Where a rendition's segments are: the walk, or its named ladder's own.
    auto segments_of = [&](const Item& it) -> const WalkEntries& { return it.from ? *it.from : entries; };
    auto of_ladder = [&](const Item& it) { return it.rendition && !it.rendition->facts.ladder.empty(); };
    auto shown_path = [&](const Item& it) {
        return of_ladder(it) ? it.rendition->facts.playlist + "[" + it.rendition->facts.name + "]"
                             : entry_at(it).path;
    };

    unsigned jobs = worker_count(options.isolation.jobs, all_known() ? item_count : SIZE_MAX);
    Pool pool;
    PoolSettings settings = options.isolation;
    settings.jobs = jobs;
    std::string pool_problem;
    if (!interrupted() && !start_pool(pool, settings, pool_problem)) {
        stop_pool(pool);
        say(pool_problem);
        return kExitAuditFailed;
    }

    Progress progress;
    progress.on = options.progress;
    progress.total = item_count;
    Sinks sinks;
    // The progress line leaves the terminal before a record goes to it or
    // a message to stderr.
    sinks.before_output = [&] { clear_progress(progress); };
    SinkOptions so;
    so.json = options.json;
    so.stream_table = options.stream_table && !options.stdout_is_terminal;
    so.columns = options.stdout_is_terminal ? terminal_columns(STDOUT_FILENO) : 0;
    so.table_summary = options.table_summary;
    so.dump = {dump_failed ? -1 : dump_place.folder.fd, options.dump_dir};
    so.page = html;
    so.remedy_dir = options.remedy_dir;
    so.remedy_codec = options.remedy_codec;
    so.fail_on = options.fail_on;
    std::vector<size_t> widths;  // of each path as the terminal shows it, with room for "#10"
    if (!so.json && so.stream_table) {
        widths.reserve(item_count);
        for (size_t k = 0; k < item_count; ++k) widths.push_back(terminal_width(shown_path(item_at(k))) + 3);
    }
    start_sinks(sinks, so, os, widths);
    widths = {};
    sinks.dump_failed = dump_failed;
    sinks.page.folders = std::move(sinks_page_folders);
    sinks.page.walk = notes;
    if (html) place_spills(sinks.page, html_place.folder.fd);

    // The files opened and not yet output.
    std::map<size_t, Opened> opened;
    std::map<size_t, std::vector<FileIdentity>> rendition_read;  // and each rendition's
    auto output = [&](size_t k, FileReport&& r, size_t bytes) {
        Item item = item_at(k);
        const WalkEntry e = entry_at(item);
        const RenditionJob* rendition = item.rendition;
        Opened as_opened;
        auto it = opened.find(k);
        if (it != opened.end()) {
            as_opened = it->second;
            opened.erase(it);
        } else if (!rendition) {
            as_opened = {0, e.dev, e.ino};
        }
        // A file named as such that cannot be read is said on stderr too.
        if (!r.readable && !options.recursive) complain(sinks, r.path + ": " + r.problem);
        std::string below = of_ladder(item) ? e.below() + "[" + rendition->facts.name + "]" : e.below();
        // A segment read behind its initialisation segment is no file ffmpeg
        // reads alone; a rendition is mended whole.  What --apply is told
        // comes after the remedy is placed, on the sinks' thread.
        std::function<void(const FileReport&)> then;
        if (!rendition && options.on_file)  // the file as the audit opened it
            then = [&options, e, as_opened](const FileReport& done) {
                options.on_file(e, as_opened.dev, as_opened.ino, done);
            };
        if (of_ladder(item) && options.on_rendition) {
            // Its files as the walk found them, those the audit read as it opened them.
            std::vector<FileIdentity> read = std::move(rendition_read[k]);
            rendition_read.erase(k);
            std::vector<WalkEntry> media;
            for (size_t m : rendition->media) {
                media.push_back(segments_of(item)[m]);
                for (size_t p = 0; p < read.size() && p < rendition->pieces.size(); ++p)
                    if (rendition->pieces[p].entry == m) media.back().dev = read[p].dev, media.back().ino = read[p].ino;
            }
            then = [&options, media = std::move(media)](const FileReport& done) mutable {
                options.on_rendition(std::move(media), done);
            };
        }
        sink_file(sinks, std::move(r), below, as_opened.mode, e.folder, !rendition || of_ladder(item), bytes,
                  std::move(then));
        if (!options.recursive && k == named_base) {
            const NamedLadder* ladder = named.front().ladder.get();
            if (ladder && (named.size() == 1 || named[1].ladder.get() != ladder)) held -= ladder->entries.size();
            named.pop_front();
            ++named_base;
        }
    };

    // Reports wait here only until those before them are out; the window
    // bounds how far ahead of a slow file the workers may run.
    std::map<size_t, FileReport> waiting;
    size_t next_out = 0, finished = 0, waiting_bytes = 0;
    const size_t window = 64 * static_cast<size_t>(jobs);
    PoolWork work;
    work.count = item_count;
    work.may_start = [&](size_t i) { return i < next_out + window && waiting_bytes < kMaxWaitingBytes; };
    work.open = [&](size_t k) {
        Ticket t;
        Item item = item_at(k);
        if (const RenditionJob* job = item.rendition) {
            // The worker reads the rendition's segments joined, by the first
            // segment's name (its extension weighs in libavformat's probe).
            t.path = job->pieces.empty() ? shown_path(item) : segments_of(item)[job->pieces.back().entry].path;
            t.problem = job->problem;
            std::vector<FileIdentity> read;
            if (t.problem.empty()) t.fd = joined_descriptor(*job, segments_of(item), folders, t.problem, &read);
            if (options.on_rendition) rendition_read[k] = std::move(read);  // what a remedy's run must find again
            return t;
        }
        WalkEntry e = entry_at(item);
        t.path = e.path;
        if (!e.problem.empty()) {
            t.problem = e.problem;
            return t;
        }
        OpenedFile f = open_walk_entry(e, folders);
        t.fd = f.fd;
        t.problem = f.problem;
        Opened& o = opened[k];
        o = {f.mode, e.dev, e.ino};
        if (f.fd >= 0) o.dev = f.dev, o.ino = f.ino;  // for a link, the same as checked
        return t;
    };
    work.done = [&](size_t i, FileReport r) {
        ++finished;
        if (const RenditionJob* job = item_at(i).rendition) finish_rendition(r, *job);
        waiting_bytes += report_size(r);
        waiting.emplace(i, std::move(r));
        for (auto it = waiting.begin(); it != waiting.end() && it->first == next_out; it = waiting.begin()) {
            size_t bytes = report_size(it->second);
            waiting_bytes -= bytes;
            output(next_out++, std::move(it->second), bytes);
            waiting.erase(it);
        }
    };
    // The list read as its names are wanted, while the workers run; the
    // pool wakes when it has more.
    auto read_ahead = [&] {
        if (options.recursive) return;
        auto wanted = [&] { return listing && !list.ended && names.size() + item_count - next_out < kReadAhead; };
        if (wanted() && file_list_ready(list)) read_list();
        expand();
        item_count = named_base + named.size();
        work.count = progress.total = item_count;
        work.more = wanted() ? list.fd : -1;
    };
    read_ahead();
    work.go_on = [&] {
        read_ahead();
        return sinks_between_replies(sinks, [&] { draw_progress(progress, finished); }) && !interrupted();
    };
    work.idle = [&] { sinks_idle(sinks); };
    work.note = [&](const std::string& text) { complain(sinks, text); };
    bool pool_ok = interrupted() || run_pool(pool, work, pool_problem);
    stop_pool(pool);
    int stopped_by = interrupted();
    for (auto& [i, r] : waiting) output(i, std::move(r), report_size(r));  // the rows done after a file that was not
    if (!pool_ok) complain(sinks, pool_problem);
    list_problem = file_list_problem(list);
    if (!list_problem.empty() && !stopped_by) complain(sinks, list_problem);
    Interruption stopped;
    if (stopped_by) stopped = {signal_name(stopped_by), finished, item_count};
    finish_sinks(sinks, notes, jobs, stopped);
    if (sinks.write_errno) errno = sinks.write_errno;
    if (stopped_by) return 128 + stopped_by;  // an earlier report stays: this audit is not complete
    if (!pool_ok || !list_problem.empty()) return kExitAuditFailed;
    if (html && !write_page(sinks, html_place.folder.fd, html_place.name, options.html_path, html_problem)) {
        say(html_problem);
        return kExitAuditFailed;
    }
    if (sinks.dump_failed) return kExitAuditFailed;
    return exit_status(sinks.summary, options.fail_on);
}

}  // namespace probe
