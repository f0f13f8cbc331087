// SPDX-License-Identifier: Apache-2.0
// The isolation stage (isolation/): each file probed in a worker process under limits, Landlock and a seccomp filter.
// Every file of an audit is probed in a worker process: a pool of them,
// started once and fed over sockets.  The audit opens each file itself and
// hands the worker the descriptor (SCM_RIGHTS, several files a message), so
// a worker opens nothing by name.  A worker that overruns its time, its memory or crashes costs that
// one file; it is replaced and the audit goes on.
#ifndef SVCP_TOOLS_PROBE_ISOLATION_WORKER_POOL_H
#define SVCP_TOOLS_PROBE_ISOLATION_WORKER_POOL_H

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "isolation/worker_limits.h"
#include "probe.h"

namespace probe {

constexpr uint64_t kDefaultMaxMemory = uint64_t{1} << 30;
constexpr double kDefaultTimeoutSeconds = 30;

struct PoolSettings {
    unsigned jobs = 0;                        // workers; 0: one per usable CPU (worker_count)
    uint64_t max_memory = kDefaultMaxMemory;  // address space of each worker
    double timeout = kDefaultTimeoutSeconds;  // wall clock of each file
    uint32_t forced_fourcc = 0;
};

// A file to probe, opened by the audit: fd >= 0, or `problem` and no worker.
struct Ticket {
    int fd = -1;
    std::string path;
    std::string problem;
};

struct PoolWork {
    size_t count = 0;
    // Files may come beyond `count` (a list still being read) while this is
    // a descriptor: the pool wakes when it is readable, and go_on may raise
    // count.
    int more = -1;
    std::function<bool(size_t)> may_start;         // false holds file i back (the output's window)
    std::function<Ticket(size_t)> open;            // the pool closes the descriptor
    std::function<void(size_t, FileReport)> done;  // in any order, once a file
    std::function<bool()> go_on;                   // at least every 250 ms; false stops the audit
    std::function<void()> idle;                    // before a wait that no reply ends at once
    std::function<void(const std::string&)> note;  // what the user should know: a worker killed, one not started
};

struct Pool {
    PoolSettings settings;
    struct Job {
        size_t index = 0;
        std::string path;
        bool alone = false;  // a worker died on it: run again with nothing queued behind it
    };
    struct Worker {
        pid_t pid = -1;
        int socket = -1;         // -1: a worker that could not be started again
        std::deque<Job> queue;   // handed to it, in order; the first is the one it works on
        int64_t kill_at_ms = 0;  // of the first
        std::string inbox;       // at most one reply (or its hello) not yet whole
        bool fresh = true;       // it has been handed no file yet
        bool ready = false;      // its hello is read: it loaded the media module and set its limits
        int64_t hello_by_ms = 0;
    };
    std::vector<Worker> workers;
    pid_t zygote = -1;      // the process that loaded the media module and forks the workers
    int zygote_socket = -1;
    WorkerLimits limits;    // what the first worker could set
    bool limits_known = false;
    bool growing = true;    // false once a worker could not be started: the pool stays as it is
    std::string shortfall;  // why fewer workers started than were asked for, or ""
};

// Readies a pool of up to settings.jobs workers.  None is started yet:
// run_pool forks them as files come, so an audit of nothing forks none and
// a few files only as many as they keep busy.  Always true (kept for a pool
// that could fail at its start).
bool start_pool(Pool& pool, const PoolSettings& settings, std::string& problem);

// Runs work.count files through the pool, forking workers up to
// settings.jobs while files wait (a failed fork is tried again first; the
// audit is told why it goes on with fewer).  False with `problem` (naming
// the call that failed and its errno) when no worker can be started, or the
// pool itself failed; an audit stopped by go_on returns true.
bool run_pool(Pool& pool, PoolWork& work, std::string& problem);

// What one worker could set here (--version): a worker started, asked and
// stopped; false with `problem` when it could not be started.
bool worker_limits_here(const PoolSettings& settings, WorkerLimits& limits, std::string& problem);

// Stops every worker and waits for them.
void stop_pool(Pool& pool);

}  // namespace probe

#endif
