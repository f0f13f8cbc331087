// SPDX-License-Identifier: Apache-2.0
#include "report/sinks.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sstream>

#include "report/dump_config.h"
#include "report/replace_file.h"
#include "report/report.h"
#include "report/text_safety.h"

namespace probe {
namespace {

void emit(Sinks& sinks, const std::string& text) {
    if (sinks.before_output) sinks.before_output();
    *sinks.os << text;
    sinks.os->flush();
    if (!sinks.os->good() && !sinks.write_errno) sinks.write_errno = errno ? errno : EIO;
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

void complain(const Sinks& sinks, const std::string& problem) {
    if (sinks.before_output) sinks.before_output();
    std::fprintf(stderr, "svcp-probe: %s\n", terminal_text(problem).c_str());
}

void start_sinks(Sinks& sinks, const SinkOptions& options, std::ostream& os, const std::vector<size_t>& widths) {
    sinks.options = options;
    sinks.os = &os;
    sinks.dumping = options.dump.fd >= 0;
    sinks.remedies = {options.remedy_dir, options.remedy_codec, {}};
    sinks.table_rows = {table_header()};
    if (options.json || !options.stream_table) return;
    std::ostringstream header;
    sinks.table = start_table_stream(table_header(), streamed_table_widths(streamed_first_column(widths)), header);
    emit(sinks, header.str());
}

void sink_file(Sinks& sinks, FileReport& file, const std::string& below, mode_t mode, bool folder, bool mendable) {
    if (mendable) place_remedy(file, below, sinks.remedies);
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

void finish_sinks(Sinks& sinks, const WalkNotes& walk, unsigned jobs, const Interruption& stopped) {
    const SinkOptions& o = sinks.options;
    if (o.json) {
        emit(sinks, json_text(summary_record(sinks.summary, walk, jobs, o.fail_on, stopped)) + "\n");
        return;
    }
    std::ostringstream out;
    if (!o.stream_table) print_table_rows(sinks.table_rows, out, o.columns);
    if (o.table_summary) out << summary_text(sinks.summary, walk, jobs, stopped);
    emit(sinks, out.str());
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
