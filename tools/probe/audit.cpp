/*
 * Lists the files under the given paths, probes them on a pool of threads and writes the results
 * in list order, then a summary. Workers claim indexes from an atomic counter and hand each
 * FileReport over through `results` and `ready`, both under one mutex. The calling thread waits
 * for index 0, 1, 2 and so on; it alone writes to the output stream and adds to the Summary, so
 * neither needs a lock. JSON lines go out as each file's turn comes, while table rows are held
 * until the last file is in.
 */
#include "audit.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "dump_config.h"
#include "probe_file.h"
#include "report.h"

namespace probe {
namespace {

namespace fs = std::filesystem;

// The class of a whole file: its worst stream, where not checked is better
// than none checked only in that it is no failure.
enum class FileClass { Playable, NotPlayable, NotChecked, Error, Unreadable };

struct Summary {
    std::map<FileClass, size_t> files_by_class;
    std::map<Verdict, size_t> streams_by_verdict;
    size_t files = 0, streams = 0;
    std::map<std::string, size_t> not_playable;  // by reason
    std::map<std::string, size_t> not_checked;   // by codec
    std::map<std::string, size_t> errors;        // by cause
    std::vector<std::string> unreadable;         // "path: problem"

    // Counts one file and its streams. An unreadable file adds to no stream count, so `streams`
    // stays the sum over the verdicts.
    void add(const FileReport& f) {
        ++files;
        if (!f.readable) {
            ++files_by_class[FileClass::Unreadable];
            unreadable.push_back(f.path + ": " + f.problem);
            return;
        }
        bool any_checked = false, refused = false, failed = false;
        for (const StreamReport& s : f.streams) {
            ++streams;
            ++streams_by_verdict[s.verdict];
            switch (s.verdict) {
            case Verdict::Playable: any_checked = true; break;
            case Verdict::NotPlayable:
                any_checked = refused = true;
                ++not_playable[s.why];
                break;
            case Verdict::NotChecked: ++not_checked[s.why]; break;
            case Verdict::Error: any_checked = failed = true; ++errors[s.why]; break;
            }
        }
        // Error outranks not playable, which outranks playable; not checked is left for files
        // where no stream was checked, one without streams included. A playable and an unchecked
        // stream make the file playable; a refused and a failed one make it an error.
        ++files_by_class[failed ? FileClass::Error : refused ? FileClass::NotPlayable
                                                    : any_checked ? FileClass::Playable : FileClass::NotChecked];
    }
    // at() throws on a missing key and operator[] does not work on a const map, so a class not
    // seen yet is answered with 0 here.
    size_t of(FileClass c) const { return files_by_class.count(c) ? files_by_class.at(c) : 0; }
    size_t of(Verdict v) const { return streams_by_verdict.count(v) ? streams_by_verdict.at(v) : 0; }
};

std::string counts_json(const std::map<std::string, size_t>& m) {
    std::string o = "{";
    for (const auto& [key, n] : m) o += (o.size() > 1 ? "," : "") + json_string(key) + ":" + std::to_string(n);
    return o + "}";
}

// Largest group first, then by name, so the order never depends on the walk.
std::vector<std::pair<std::string, size_t>> by_count(const std::map<std::string, size_t>& m) {
    // The map hands the pairs over sorted by name and the stable sort keeps that order among
    // equals: a=2, b=2, c=5 comes out as c, a, b.
    std::vector<std::pair<std::string, size_t>> v(m.begin(), m.end());
    std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return v;
}

void print_summary(const Summary& s, bool json, std::ostream& os) {
    using F = FileClass;
    using V = Verdict;
    // One object on a single line, so that it follows the per-file lines as one more JSON line.
    if (json) {
        std::string unreadable = "[";
        for (const std::string& u : s.unreadable) unreadable += (unreadable.size() > 1 ? "," : "") + json_string(u);
        os << "{\"summary\":{\"files\":" << s.files << ",\"files_playable\":" << s.of(F::Playable)
           << ",\"files_not_playable\":" << s.of(F::NotPlayable) << ",\"files_not_checked\":" << s.of(F::NotChecked)
           << ",\"files_error\":" << s.of(F::Error) << ",\"files_unreadable\":" << s.of(F::Unreadable)
           << ",\"streams\":" << s.streams << ",\"streams_playable\":" << s.of(V::Playable)
           << ",\"streams_not_playable\":" << s.of(V::NotPlayable) << ",\"streams_not_checked\":" << s.of(V::NotChecked)
           << ",\"streams_error\":" << s.of(V::Error) << ",\"not_playable\":" << counts_json(s.not_playable)
           << ",\"not_checked\":" << counts_json(s.not_checked) << ",\"errors\":" << counts_json(s.errors)
           << ",\"unreadable\":" << unreadable << "]}}\n";
        return;
    }
    os << "\nfiles:   " << s.files << " (playable " << s.of(F::Playable) << ", not playable " << s.of(F::NotPlayable)
       << ", not checked " << s.of(F::NotChecked) << ", error " << s.of(F::Error) << ", unreadable "
       << s.of(F::Unreadable) << ")\n";
    os << "streams: " << s.streams << " (playable " << s.of(V::Playable) << ", not playable " << s.of(V::NotPlayable)
       << ", not checked " << s.of(V::NotChecked) << ", error " << s.of(V::Error) << ")\n";
    auto grouped = [&os](const char* title, const std::map<std::string, size_t>& m) {
        if (m.empty()) return;
        os << title << ":\n";
        for (const auto& [key, n] : by_count(m)) {
            // Room for the 20 digits of the largest 64-bit count, two spaces and the terminator.
            char count[24];
            std::snprintf(count, sizeof count, "%7zu  ", n);
            os << count << key << "\n";
        }
    };
    grouped("not playable, by reason", s.not_playable);
    grouped("not checked, by codec", s.not_checked);
    grouped("errors", s.errors);
    if (!s.unreadable.empty()) {
        os << "unreadable:\n";
        for (const std::string& u : s.unreadable) os << "  " << u << "\n";
    }
}

void draw_progress(size_t done, size_t total) {
    constexpr size_t kBar = 40;
    // Rounds down: 5 of 8 files fill 25 of the 40 places. `done` must not exceed `total`, or the
    // count of dots below would wrap around.
    size_t filled = total ? done * kBar / total : kBar;
    std::string bar(filled, '#');
    bar += std::string(kBar - filled, '.');
    std::fprintf(stderr, "\r[%s] %zu/%zu files", bar.c_str(), done, total);
    // After the last file 72 blanks overwrite the bar, and the cursor returns to the start of the
    // line for what is printed next.
    if (done == total) std::fprintf(stderr, "\r%*s\r", static_cast<int>(kBar + 32), "");
    std::fflush(stderr);
}

}  // namespace

std::vector<std::string> collect_files(const std::vector<std::string>& paths, std::vector<FileReport>& unreadable) {
    std::vector<std::string> files;
    for (const std::string& p : paths) {
        std::error_code ec;
        // A path that does not exist is no directory either, so it goes to probe_file like a plain
        // file.
        if (!fs::is_directory(p, ec)) {
            files.push_back(p);
            continue;
        }
        std::vector<std::string> found;
        // The iterator does not descend into links to folders unless told to, and folders it may
        // not open are passed over without an error.
        fs::recursive_directory_iterator it(p, fs::directory_options::skip_permission_denied, ec), end;
        if (ec) {
            FileReport r;
            r.path = p;
            r.problem = "cannot walk: " + ec.message();
            unreadable.push_back(r);
            continue;
        }
        for (; it != end; it.increment(ec)) {
            if (ec) break;
            std::error_code type_ec;
            // is_directory looks through links, so a link to a folder is not listed. An entry
            // whose type cannot be read is listed as a file.
            if (!it->is_directory(type_ec)) found.push_back(it->path().string());
        }
        // Sorted for each argument by itself; a file reached through two arguments stays in the
        // list twice.
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

int run_audit(const std::vector<std::string>& paths, const AuditOptions& options, std::ostream& os) {
    std::vector<FileReport> walk_problems;
    std::vector<std::string> files = collect_files(paths, walk_problems);
    // Both vectors get their full size before a thread starts and are not resized later, so the
    // elements stay in place while workers write to them.
    std::vector<FileReport> results(files.size());
    std::vector<char> ready(files.size(), 0);
    std::mutex m;
    std::condition_variable cv;
    std::atomic<size_t> next{0};

    // hardware_concurrency may return 0 when the number is not known.
    unsigned jobs = options.jobs ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    // No more threads than files: 16 cores and 3 files give 3. An empty list still gets one
    // worker, which ends at once.
    jobs = static_cast<unsigned>(std::min<size_t>(jobs, std::max<size_t>(files.size(), 1)));
    std::vector<std::thread> workers;
    for (unsigned j = 0; j < jobs; ++j) {
        workers.emplace_back([&] {
            // fetch_add gives each index to one worker. probe_file runs outside the lock, so
            // several calls run at the same time.
            for (size_t i; (i = next.fetch_add(1)) < files.size();) {
                FileReport r = probe_file(files[i], options.forced_fourcc);
                std::lock_guard<std::mutex> lock(m);
                results[i] = std::move(r);
                ready[i] = 1;
                // One wake-up is enough, as the calling thread is the sole waiter.
                cv.notify_one();
            }
        });
    }

    // Results go out in the order of the walk, whatever thread finished first.
    Summary summary;
    for (const FileReport& r : walk_problems) {
        summary.add(r);
        if (options.json) os << file_json(r) << "\n";
    }
    std::vector<FileReport> table_batch;
    for (size_t i = 0; i < files.size(); ++i) {
        FileReport r;
        {
            std::unique_lock<std::mutex> lock(m);
            // A wake-up may be for a later file, so the test looks at this index alone.
            cv.wait(lock, [&] { return ready[i] != 0; });
            r = std::move(results[i]);
        }
        if (options.progress) draw_progress(i + 1, files.size());
        // Must come before the bytes are dropped below. A failed dump is told on stderr and
        // changes neither the walk nor the exit status.
        if (!options.dump_dir.empty() && r.readable) {
            std::string problem;
            if (!dump_configs(r, options.dump_dir, problem)) std::fprintf(stderr, "svcp-probe: %s\n", problem.c_str());
        }
        summary.add(r);
        if (options.json) {
            os << file_json(r) << "\n";
            os.flush();
        } else {
            // Swapping with an empty vector gives the memory back, which clear() would not; the
            // rows are kept until every file is done.
            for (StreamReport& st : r.streams) std::vector<uint8_t>().swap(st.track.bytes);  // not shown
            table_batch.push_back(std::move(r));
        }
    }
    for (std::thread& t : workers) t.join();
    if (!options.json) print_table(table_batch, os);
    print_summary(summary, options.json, os);

    // 2 for an unreadable file or folder wins over 1 for a refused or failed stream. Streams not
    // checked leave the status at 0.
    if (summary.of(FileClass::Unreadable)) return 2;
    return summary.of(Verdict::NotPlayable) || summary.of(Verdict::Error) ? 1 : 0;
}

}  // namespace probe
