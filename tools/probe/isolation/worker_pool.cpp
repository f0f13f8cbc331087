// SPDX-License-Identifier: Apache-2.0
#include "isolation/worker_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>

#include "isolation/interrupts.h"
#include "isolation/report_wire.h"
#include "media/descriptor_input.h"
#include "probe_file.h"

namespace probe {
namespace {

// The descriptor a worker talks to the audit on.
constexpr int kWorkerSocket = 3;

// A worker that ran out of memory outside libavformat (operator new) ends so.
constexpr int kExitOutOfMemory = 86;

// The kill timer stands behind libavformat's interrupt callback, which
// gives up at the deadline itself when the demuxer polls it.
constexpr int64_t kKillGraceMs = 1000;

// Files handed to a worker ahead of its replies, so it never waits for the
// audit to write a row before it starts the next.
constexpr size_t kQueueDepth = 4;

// A new worker says what it could set at once, or it is not used.
constexpr int kHelloMs = 10000;

// A reply larger than this is no report (a raw configuration is at most 64 MiB).
constexpr uint64_t kMaxReply = uint64_t{80} << 20;

struct Request {
    uint64_t path_size;
    uint32_t forced_fourcc;
    uint32_t reserved;
};

int64_t now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1000000;
}

bool read_all(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    for (size_t done = 0; done < size;) {
        ssize_t n = recv(fd, p + done, size - done, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool send_all(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    for (size_t done = 0; done < size;) {
        ssize_t n = send(fd, p + done, size - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool send_message(int fd, const std::string& payload) {
    uint64_t n = payload.size();
    return send_all(fd, &n, sizeof n) && send_all(fd, payload.data(), payload.size());
}

// The request's header and, with it, the descriptor of the file.
bool receive_request(int sock, Request& r, int& fd) {
    fd = -1;
    char control[CMSG_SPACE(sizeof(int))] = {};
    iovec iov{&r, sizeof r};
    msghdr m{};
    m.msg_iov = &iov;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    ssize_t n;
    while ((n = recvmsg(sock, &m, MSG_WAITALL | MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {}
    for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
    return n == static_cast<ssize_t>(sizeof r) && fd >= 0;
}

bool send_request(int sock, const Request& r, int fd) {
    char control[CMSG_SPACE(sizeof(int))] = {};
    iovec iov{const_cast<Request*>(&r), sizeof r};
    msghdr m{};
    m.msg_iov = &iov;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&m);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    ssize_t n;
    while ((n = sendmsg(sock, &m, MSG_NOSIGNAL)) < 0 && errno == EINTR) {}
    return n == static_cast<ssize_t>(sizeof r);
}

// libavformat refuses a file with more streams than its max_streams with
// ENOMEM and names the limit: that file did not run out of memory.
constexpr const char* kStreamLimitWords = "exceeds max_streams";

bool mentions_out_of_memory(const FileReport& r) {
    const char* words = std::strerror(ENOMEM);
    if (r.problem.find(kStreamLimitWords) != std::string::npos) return false;
    if (r.problem.find(words) != std::string::npos) return true;
    for (const StreamReport& s : r.streams)
        if (s.why.find(words) != std::string::npos) return true;
    return false;
}

FileReport unreadable(const std::string& path, const std::string& problem) {
    FileReport r;
    r.path = path;
    r.problem = problem;
    return r;
}

std::string took_longer(const PoolSettings& s) { return "took longer than " + seconds_text(s.timeout); }
std::string needed_more(const PoolSettings& s) { return "needed more than " + memory_text(s.max_memory); }

void out_of_memory() { _exit(kExitOutOfMemory); }

[[noreturn]] void worker_main(int sock, const PoolSettings& settings) {
    // Ctrl-C reaches the whole process group: the audit decides what stops.
    signal(SIGINT, SIG_IGN);
    signal(SIGTERM, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    unblock_signals();  // only now: a signal held for the audit must not reach its handler here
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);  // a worker writes no part of the output
    }
    if (sock != kWorkerSocket) {
        dup2(sock, kWorkerSocket);
        close(sock);
    }
    // The audit's files and the other workers' sockets.
    if (close_range(kWorkerSocket + 1, ~0u, 0) != 0)
        for (int fd = kWorkerSocket + 1; fd < 65536; ++fd) close(fd);
    std::set_new_handler(out_of_memory);
    WorkerLimits limits = limit_worker(settings.max_memory);
    std::string hello;
    for (bool set : {limits.address_space, limits.capabilities_dropped, limits.landlock, limits.seccomp})
        hello += static_cast<char>(set);
    for (const std::string* why : {&limits.address_space_problem, &limits.capabilities_problem,
                                   &limits.landlock_problem, &limits.seccomp_problem})
        hello += *why + '\n';
    if (!send_message(kWorkerSocket, hello)) _exit(0);
    for (;;) {
        Request r{};
        int fd = -1;
        if (!receive_request(kWorkerSocket, r, fd)) _exit(0);
        std::string path(r.path_size, '\0');
        if (!read_all(kWorkerSocket, path.data(), path.size())) _exit(0);
        set_read_deadline(std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(settings.timeout)));
        FileReport report = probe_descriptor(fd, path, r.forced_fourcc);
        bool late = read_deadline_passed();
        clear_read_deadline();
        close(fd);
        if (late)
            report = unreadable(path, took_longer(settings));
        else if (mentions_out_of_memory(report))
            report = unreadable(path, needed_more(settings));
        if (!send_message(kWorkerSocket, encode_report(report))) _exit(0);
    }
}

bool read_hello(Pool::Worker& w, WorkerLimits& limits) {
    pollfd ready{w.socket, POLLIN, 0};
    int answered;
    while ((answered = poll(&ready, 1, kHelloMs)) < 0 && errno == EINTR) {}
    if (answered <= 0) return false;  // a worker that never says it is ready must not hold up the audit
    uint64_t n = 0;
    if (!read_all(w.socket, &n, sizeof n) || n < 4 || n > 65536) return false;
    std::string hello(n, '\0');
    if (!read_all(w.socket, hello.data(), n)) return false;
    bool* set[] = {&limits.address_space, &limits.capabilities_dropped, &limits.landlock, &limits.seccomp};
    std::string* why[] = {&limits.address_space_problem, &limits.capabilities_problem, &limits.landlock_problem,
                          &limits.seccomp_problem};
    for (size_t i = 0; i < 4; ++i) *set[i] = hello[i] != 0;
    size_t at = 4;
    for (std::string* w_ : why) {
        size_t newline = hello.find('\n', at);
        if (newline == std::string::npos) return false;
        *w_ = hello.substr(at, newline - at);
        at = newline + 1;
    }
    return at == hello.size();
}

int reap(Pool::Worker& w) {
    int status = 0;
    if (w.socket >= 0) close(w.socket);
    w.socket = -1;
    while (w.pid > 0 && waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {}
    w.pid = -1;
    return status;
}

bool spawn(Pool& pool, Pool::Worker& w, std::string& problem) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        problem = std::string("cannot start a worker: socketpair: ") + std::strerror(errno);
        return false;
    }
    pid_t pid = fork();
    if (pid < 0) {
        problem = std::string("cannot start a worker: fork: ") + std::strerror(errno);
        close(pair[0]);
        close(pair[1]);
        return false;
    }
    if (pid == 0) {
        close(pair[0]);
        worker_main(pair[1], pool.settings);
    }
    close(pair[1]);
    w = {};
    w.pid = pid;
    w.socket = pair[0];
    WorkerLimits limits;
    if (!read_hello(w, limits)) {
        problem = "cannot start a worker: it ended or stopped before it was ready";
        kill(w.pid, SIGKILL);
        reap(w);
        return false;
    }
    if (&w == &pool.workers.front()) pool.limits = limits;
    return true;
}

// How a worker ended, as the file's report.
FileReport ended(const Pool& pool, const std::string& path, int status) {
    if (WIFSIGNALED(status)) {
        return whole_file_verdict(path, Verdict::Error,
                                  "libavformat crashed on this file (" + signal_name(WTERMSIG(status)) + ")");
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kExitOutOfMemory)
        return unreadable(path, needed_more(pool.settings));
    return whole_file_verdict(path, Verdict::Error,
                              "the probe's worker ended on this file (exit status " +
                                  std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")");
}

// A whole reply in the inbox: the report, taken out.
bool take_reply(Pool::Worker& w, FileReport& report, bool& broken) {
    broken = false;
    uint64_t n = 0;
    if (w.inbox.size() < sizeof n) return false;
    std::memcpy(&n, w.inbox.data(), sizeof n);
    if (n > kMaxReply) return broken = true, false;
    if (w.inbox.size() < sizeof n + n) return false;
    std::string payload = w.inbox.substr(sizeof n, n);
    w.inbox.erase(0, sizeof n + n);
    if (!decode_report(payload, report)) return broken = true, false;
    return true;
}

}  // namespace

bool start_pool(Pool& pool, const PoolSettings& settings, std::string& problem) {
    // No process of this user, a worker least of all, may trace the audit
    // or read its memory; the workers inherit it.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    pool.settings = settings;
    pool.workers.resize(std::max(1u, settings.jobs));
    for (Pool::Worker& w : pool.workers)
        if (!spawn(pool, w, problem)) return false;
    return true;
}

void stop_pool(Pool& pool) {
    for (Pool::Worker& w : pool.workers) {
        if (w.pid > 0 && !w.queue.empty()) kill(w.pid, SIGKILL);
        if (w.socket >= 0) shutdown(w.socket, SHUT_RDWR);  // an idle worker ends at the end of its requests
    }
    for (Pool::Worker& w : pool.workers) reap(w);
    pool.workers.clear();
}

bool run_pool(Pool& pool, PoolWork& work, std::string& problem) {
    size_t next = 0;
    std::deque<size_t> again;  // files handed to a worker that died before them
    std::vector<pollfd> fds;
    std::vector<size_t> polled;
    const int64_t allowed_ms = static_cast<int64_t>(pool.settings.timeout * 1000) + kKillGraceMs;
    // A worker that died, overran its deadline or broke its replies: the first
    // file handed to it did it; the files behind it go to a fresh worker.
    auto retire = [&](Pool::Worker& w, bool late) {
        if (w.pid > 0) kill(w.pid, SIGKILL);  // one that ended already keeps its status
        int status = reap(w);
        if (!w.queue.empty()) {
            Pool::Job culprit = w.queue.front();
            w.queue.pop_front();
            for (auto it = w.queue.rbegin(); it != w.queue.rend(); ++it) again.push_front(it->index);
            work.done(culprit.index,
                      late ? unreadable(culprit.path, took_longer(pool.settings)) : ended(pool, culprit.path, status));
        }
        return spawn(pool, w, problem);
    };
    auto hand_over = [&](Pool::Worker& w) {
        while (w.queue.size() < kQueueDepth) {
            size_t job;
            if (!again.empty()) {
                job = again.front();
                again.pop_front();
            } else if (next < work.count && work.may_start(next)) {
                job = next++;
            } else {
                return true;
            }
            Ticket t = work.open(job);
            if (t.fd < 0) {
                work.done(job, unreadable(t.path, t.problem));
                continue;
            }
            Request r{t.path.size(), pool.settings.forced_fourcc, 0};
            bool sent = send_request(w.socket, r, t.fd) && send_all(w.socket, t.path.data(), t.path.size());
            close(t.fd);
            if (!sent) {
                // It died on a file before this one, which goes to a fresh worker.
                again.push_front(job);
                return retire(w, false);
            }
            if (w.queue.empty()) w.kill_at_ms = now_ms() + allowed_ms;
            w.queue.push_back({job, t.path});
        }
        return true;
    };
    for (;;) {
        if (!work.go_on()) return true;
        for (Pool::Worker& w : pool.workers)
            if (!hand_over(w)) return false;
        fds.clear();
        polled.clear();
        int64_t wait_ms = 250, now = now_ms();
        for (size_t i = 0; i < pool.workers.size(); ++i) {
            if (pool.workers[i].queue.empty()) continue;
            fds.push_back({pool.workers[i].socket, POLLIN, 0});
            polled.push_back(i);
            wait_ms = std::min(wait_ms, std::max<int64_t>(0, pool.workers[i].kill_at_ms - now));
        }
        if (fds.empty() && next >= work.count && again.empty()) return true;
        if (!wait_for_events(fds, static_cast<int>(wait_ms))) {
            problem = std::string("cannot wait for the workers: poll: ") + std::strerror(errno);
            return false;
        }
        for (size_t k = 0; k < fds.size(); ++k) {
            Pool::Worker& w = pool.workers[polled[k]];
            bool gone = false;
            if (fds[k].revents & (POLLIN | POLLHUP | POLLERR)) {
                char chunk[65536];
                ssize_t n = recv(w.socket, chunk, sizeof chunk, MSG_DONTWAIT);
                if (n > 0) w.inbox.append(chunk, static_cast<size_t>(n));
                gone = n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
            }
            FileReport report;
            bool broken = false;
            while (!w.queue.empty() && take_reply(w, report, broken)) {
                work.done(w.queue.front().index, std::move(report));
                w.queue.pop_front();
                report = {};
                w.kill_at_ms = now_ms() + allowed_ms;  // the next one starts now
            }
            bool late = !gone && !broken && !w.queue.empty() && now_ms() >= w.kill_at_ms;
            if (!gone && !broken && !late) continue;
            if (!retire(w, late)) return false;
        }
    }
}

}  // namespace probe
