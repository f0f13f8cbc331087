// SPDX-License-Identifier: Apache-2.0
// Where an audit's results go, whatever named its files (the command line,
// --files-from, a walk): the remedies' outputs placed, the dump of
// configurations, the table or JSON Lines on stdout, the web page, the
// summary.  The audit's driver feeds each file
// to every sink in the order of its files, then closes them.  The sinks run
// on a thread of their own, fed through a bounded queue, so writing dumps
// and the page and formatting rows never holds up the replies; their output goes out in
// large blocks, and whenever the driver is about to wait.
#ifndef SVCP_TOOLS_PROBE_REPORT_SINKS_H
#define SVCP_TOOLS_PROBE_REPORT_SINKS_H

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "probe.h"
#include "report/dump_config.h"
#include "report/html_report.h"
#include "report/json_records.h"
#include "report/remedy_folder.h"
#include "report/summary.h"
#include "report/table_layout.h"
#include "verdict/remedy_target.h"

namespace probe {

struct SinkOptions {
    bool json = false;          // JSON Lines, else the table
    bool stream_table = false;  // rows as they come, columns fixed at the start (a pipe, a file)
    size_t columns = 0;         // the terminal's width for a table written at the end; 0: no limit
    bool table_summary = false; // the summary under the table (JSON Lines always end with theirs)
    DumpFolder dump;            // --dump-config, held open; fd -1 for none
    bool page = false;          // --html: the web page built
    std::string remedy_dir;     // where the remedies shown write; "": no remedy shown
    CodecChange remedy_codec = CodecChange::Any;
    unsigned fail_on = kDefaultFailOn;
};

struct SinkThread;

struct Sinks {
    Sinks();
    ~Sinks();
    SinkOptions options;
    std::ostream* os = nullptr;
    // Called before anything goes to stdout or stderr (the progress line
    // leaves the terminal first), with `terminal` held.
    std::function<void()> before_output;
    std::mutex terminal;  // held while anything is written to stdout or stderr, the progress line too
    Summary summary;
    TableStream table;
    std::vector<TableRow> table_rows;  // a table written at the end: cells only, no report's bytes
    HtmlReport page;
    RemedyFolder remedies;
    bool dumping = false, dump_failed = false;
    int write_errno = 0;  // of stdout's first failed write
    std::atomic<bool> write_failed{false};
    std::string unwritten;  // output not yet written: a block in the making
    std::chrono::steady_clock::time_point unwritten_since{};
    bool posted = false;  // a file or message handed over since the driver last waited
    std::unique_ptr<SinkThread> thread;
};

// The header of a streamed table takes its first column's width from the
// widths of the paths to come (as the terminal shows them, with their
// "#index").
void start_sinks(Sinks& sinks, const SinkOptions& options, std::ostream& os, const std::vector<size_t>& widths);

// One file, while its configuration bytes are still there, in the order of
// the files (so a remedy's output gets the same name every run): `below` is
// its path below the walked folder (a named file: its name), `mode` its
// permission bits; an unreadable folder of the walk is `folder`; a file
// whose remedy is shown is `mendable`; `bytes` what the report holds
// (report_size), which bounds the queue.  Its remedy placed, it is handed
// to the sinks' thread, which calls `then` with the report once its outputs
// are made.  Waits while the queue is full.
void sink_file(Sinks& sinks, FileReport&& file, const std::string& below, mode_t mode, bool folder, bool mendable,
               size_t bytes, std::function<void(const FileReport&)> then = {});

// The driver is about to wait for replies: what is done goes out, so a
// reader of JSON Lines sees each record while the audit works on.
void sinks_idle(Sinks& sinks);

// Between replies, on the driver's thread: `draw` (the progress line) runs
// unless the sinks' thread is writing to the terminal at that moment.
// False once a write to stdout failed.
bool sinks_between_replies(Sinks& sinks, const std::function<void()>& draw);

// Every file handed over made and written, the thread ended; then the
// table written at the end, then the summary; what the walk met and how the
// audit stopped go into it.
void finish_sinks(Sinks& sinks, const WalkNotes& walk, unsigned jobs, const Interruption& stopped);

// The web page, replaced whole as `name` in the folder `folder` (`shown`
// in messages); false with `problem`.
bool write_page(const Sinks& sinks, int folder, const std::string& name, const std::string& shown,
                std::string& problem);

// A message on stderr, as the probe writes them, after the output of the
// files handed over before it.
void complain(Sinks& sinks, const std::string& problem);

}  // namespace probe

#endif
