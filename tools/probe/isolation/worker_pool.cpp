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
#include "media/media_module.h"
#include "media/muxer_answers.h"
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
// audit to write a row before it starts the next.  A worker is topped up
// only once it is down to half of them, so each message carries several.
constexpr size_t kQueueDepth = 4;
constexpr size_t kTopUpAt = kQueueDepth / 2;

// A new worker loads the media module and says what it could set within
// this, or it is not used.
constexpr int64_t kHelloMs = 10000;

// A reply larger than this is no report: a file's configurations are at
// most 1 MiB each (probe_file.cpp), its other fields a few KiB a stream.
// Each worker's reply in the audit's memory is bounded by it.
constexpr uint64_t kMaxReply = uint64_t{16} << 20;

// What the audit reads of a socket at once.
constexpr size_t kChunk = 65536;

// A worker killed has this long to have its last bytes read.
constexpr int kDrainMs = 2000;

// A fork that fails for want of processes or memory is tried again after
// 50, 100, 200 and 400 ms.
constexpr int kForkAttempts = 5;
constexpr long kForkPauseMs = 50;

// A message to a worker: this header, `count` path sizes (uint64_t), the
// paths, and with its first byte the files' `count` descriptors.
struct BatchHeader {
    uint32_t count;
    uint32_t forced_fourcc;
};

// Room for one message's descriptors: a stream socket gives at most one
// message's descriptors to a recvmsg.
constexpr size_t kMaxFdsPerRead = kQueueDepth;

int64_t now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1000000;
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

// A reply's length and bytes in one call.
bool send_message(int fd, const std::string& payload) {
    uint64_t n = payload.size();
    iovec parts[2] = {{&n, sizeof n}, {const_cast<char*>(payload.data()), payload.size()}};
    msghdr m{};
    m.msg_iov = parts;
    m.msg_iovlen = 2;
    ssize_t sent;
    while ((sent = sendmsg(fd, &m, MSG_NOSIGNAL)) < 0 && errno == EINTR) {}
    if (sent < 0) return false;
    size_t done = static_cast<size_t>(sent);
    if (done < sizeof n) return send_all(fd, reinterpret_cast<char*>(&n) + done, sizeof n - done) &&
                                send_all(fd, payload.data(), payload.size());
    done -= sizeof n;
    return send_all(fd, payload.data() + done, payload.size() - done);
}

// What a worker has read of its socket and not yet taken: bytes, and the
// descriptors that came with them, in order.
struct Inbound {
    std::string bytes;
    size_t at = 0;
    std::deque<int> fds;
};

// One recvmsg into `data`, retried on EINTR, each descriptor that came with
// it handed to `take` in order; `cut` where some were cut off for want of
// room in `control`.
template <typename Take>
ssize_t receive_with_descriptors(int sock, char* data, size_t size, char* control, size_t control_size, bool& cut,
                                 Take take) {
    iovec iov{data, size};
    msghdr m{};
    m.msg_iov = &iov;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = control_size;
    ssize_t n;
    while ((n = recvmsg(sock, &m, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {}
    for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
        size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(c) + i * sizeof fd, sizeof fd);
            take(fd);
        }
    }
    cut = n > 0 && (m.msg_flags & MSG_CTRUNC);
    return n;
}

// Reads what the socket holds (waiting for something); false at its end.
bool receive_more(int sock, Inbound& in) {
    char data[kChunk];
    char control[CMSG_SPACE(sizeof(int) * kMaxFdsPerRead)] = {};
    bool cut = false;
    ssize_t n = receive_with_descriptors(sock, data, sizeof data, control, sizeof control, cut,
                                         [&](int fd) { in.fds.push_back(fd); });
    // Descriptors cut off would leave a file without its own.
    if (n <= 0 || cut) return false;
    if (in.at == in.bytes.size()) {
        in.bytes.clear();
        in.at = 0;
    }
    in.bytes.append(data, static_cast<size_t>(n));
    return true;
}

// The next `size` bytes of the socket, waiting for them.
bool take_bytes(int sock, Inbound& in, void* out, size_t size) {
    char* p = static_cast<char*>(out);
    while (size > 0) {
        if (in.at == in.bytes.size() && !receive_more(sock, in)) return false;
        size_t n = std::min(size, in.bytes.size() - in.at);
        std::memcpy(p, in.bytes.data() + in.at, n);
        in.at += n;
        p += n;
        size -= n;
    }
    return true;
}

struct Request {
    int fd = -1;
    std::string path;
};

// The next message: its files, each with its descriptor.
bool receive_batch(int sock, Inbound& in, std::vector<Request>& batch, uint32_t& forced_fourcc) {
    batch.clear();
    BatchHeader h{};
    if (!take_bytes(sock, in, &h, sizeof h) || h.count == 0 || h.count > kQueueDepth) return false;
    forced_fourcc = h.forced_fourcc;
    uint64_t sizes[kQueueDepth];
    if (!take_bytes(sock, in, sizes, sizeof sizes[0] * h.count)) return false;
    for (uint32_t i = 0; i < h.count; ++i) {
        Request r;
        r.path.resize(sizes[i]);
        if (!take_bytes(sock, in, r.path.data(), r.path.size())) return false;
        batch.push_back(std::move(r));
    }
    if (in.fds.size() < h.count) return false;  // they come with the message's first byte
    for (Request& r : batch) {
        r.fd = in.fds.front();
        in.fds.pop_front();
    }
    return true;
}

// One message of up to kQueueDepth files: the header, the path sizes and
// the paths, the descriptors with them.
bool send_batch(int sock, uint32_t forced_fourcc, const std::vector<Ticket>& files) {
    if (files.empty() || files.size() > kQueueDepth) return false;
    BatchHeader h{static_cast<uint32_t>(files.size()), forced_fourcc};
    std::string bytes(reinterpret_cast<const char*>(&h), sizeof h);
    for (const Ticket& t : files) {
        uint64_t n = t.path.size();
        bytes.append(reinterpret_cast<const char*>(&n), sizeof n);
    }
    for (const Ticket& t : files) bytes += t.path;
    char control[CMSG_SPACE(sizeof(int) * kQueueDepth)] = {};
    iovec iov{bytes.data(), bytes.size()};
    msghdr m{};
    m.msg_iov = &iov;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = CMSG_SPACE(sizeof(int) * files.size());
    cmsghdr* c = CMSG_FIRSTHDR(&m);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int) * files.size());
    int fds[kQueueDepth] = {};
    for (size_t i = 0; i < files.size(); ++i) fds[i] = files[i].fd;
    std::memcpy(CMSG_DATA(c), fds, sizeof(int) * files.size());
    ssize_t n;
    while ((n = sendmsg(sock, &m, MSG_NOSIGNAL)) < 0 && errno == EINTR) {}
    if (n <= 0) return false;
    return send_all(sock, bytes.data() + n, bytes.size() - static_cast<size_t>(n));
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
std::string report_too_large() { return "report larger than " + memory_text(kMaxReply); }
std::string needed_more(const PoolSettings& s) { return "needed more than " + memory_text(s.max_memory); }

void out_of_memory() { _exit(kExitOutOfMemory); }

[[noreturn]] void worker_main(int sock, const PoolSettings& settings) {
    // Ctrl-C reaches the whole process group: the audit decides what stops.
    for (int sig : kStopSignals) signal(sig, SIG_IGN);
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
    // libavformat and its libraries are loaded here, by name, before
    // Landlock and the seccomp filter shut every name out.
    std::string unloaded;
    const MediaModule* media = media_module(&unloaded);
    WorkerLimits limits;
    if (media) limits = limit_worker(settings.max_memory);
    std::string hello;
    for (bool set : {limits.address_space, limits.capabilities_dropped, limits.landlock, limits.seccomp})
        hello += static_cast<char>(set);
    for (const std::string* why : {&limits.address_space_problem, &limits.capabilities_problem,
                                   &limits.landlock_problem, &limits.seccomp_problem, &unloaded})
        hello += *why + '\n';
    if (!send_message(kWorkerSocket, hello) || !media) _exit(0);
    Inbound in;
    std::vector<Request> batch;
    uint32_t forced_fourcc = 0;
    for (;;) {
        if (!receive_batch(kWorkerSocket, in, batch, forced_fourcc)) _exit(0);
        for (const Request& r : batch) {
            media->set_read_deadline(std::chrono::steady_clock::now() +
                                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                         std::chrono::duration<double>(settings.timeout)));
            FileReport report = probe_descriptor(r.fd, r.path, forced_fourcc);
            bool late = media->read_deadline_passed();
            media->clear_read_deadline();
            close(r.fd);
            if (late)
                report = unreadable(r.path, took_longer(settings));
            else if (mentions_out_of_memory(report))
                report = unreadable(r.path, needed_more(settings));
            std::string reply = encode_report(report);
            if (reply.size() > kMaxReply)
                reply = encode_report(whole_file_verdict(r.path, Verdict::Error, report_too_large()));
            if (!send_message(kWorkerSocket, reply)) _exit(0);
        }
    }
}

// A worker's first message: a byte for each limit it set, why each could
// not be, and why the media module could not be loaded ("" when it was).
bool parse_hello(const std::string& hello, WorkerLimits& limits, std::string& unloaded) {
    if (hello.size() < 4) return false;
    bool* set[] = {&limits.address_space, &limits.capabilities_dropped, &limits.landlock, &limits.seccomp};
    std::string* why[] = {&limits.address_space_problem, &limits.capabilities_problem, &limits.landlock_problem,
                          &limits.seccomp_problem, &unloaded};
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

// Takes the hello from a new worker's inbox once it is whole: true when
// there was one to take, with `problem` set where it says the worker cannot
// work (or cannot be read).
bool take_hello(Pool::Worker& w, WorkerLimits& limits, std::string& problem) {
    uint64_t n = 0;
    if (w.inbox.size() < sizeof n) return false;
    std::memcpy(&n, w.inbox.data(), sizeof n);
    if (n < 4 || n > 65536) {
        problem = "cannot start a worker: it said nothing a worker says";
        return true;
    }
    if (w.inbox.size() < sizeof n + n) return false;
    std::string unloaded;
    bool read = parse_hello(w.inbox.substr(sizeof n, n), limits, unloaded);
    w.inbox.erase(0, sizeof n + n);
    if (!read)
        problem = "cannot start a worker: it said nothing a worker says";
    else if (!unloaded.empty())
        problem = "cannot start a worker: " + unloaded;
    else
        w.ready = true;
    return true;
}

// fork(), tried again a few times while the system is short of processes
// or memory for a moment.
pid_t fork_retrying() {
    for (int attempt = 0;; ++attempt) {
        pid_t pid = fork();
        if (pid >= 0 || attempt + 1 == kForkAttempts || (errno != EAGAIN && errno != ENOMEM)) return pid;
        timespec pause{0, (kForkPauseMs << attempt) * 1000000L};
        while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {}
    }
}

// The pool's zygote: the one process that loads the media module
// (libavformat and its hundred and more libraries, relocated once) and
// forks every worker from itself, so the workers share those pages and
// none loads them again, while the audit itself never loads them.  The
// audit asks it over a datagram socket: fork a worker on the socket that
// comes with the request (its pid, or -errno), or the status of a worker
// that ended (waitpid's).  A worker is reaped only when the audit asks, so
// its pid stays its own while the audit may still signal it.
struct ZygoteRequest {
    uint32_t op;  // kForkWorker, kWaitWorker
    int32_t pid;
};
constexpr uint32_t kForkWorker = 'F';
constexpr uint32_t kWaitWorker = 'W';
// A muxer question (media/muxer_answers.h) the audit asks it, that the
// audit need not load libavformat to choose a remedy's container: the kind,
// then the two strings, each after its size; answered by its text.
constexpr uint32_t kMuxerQuestion = 'Q';
constexpr size_t kLongestQuestion = 4096;

std::string pack_question(char kind, const std::string& a, const std::string& b) {
    std::string q(1, kind);
    for (const std::string* part : {&a, &b}) {
        uint32_t size = static_cast<uint32_t>(part->size());
        q.append(reinterpret_cast<const char*>(&size), sizeof size);
        q += *part;
    }
    return q;
}

bool unpack_question(const char* q, size_t size, char& kind, std::string& a, std::string& b) {
    if (size < 1) return false;
    kind = q[0];
    size_t at = 1;
    for (std::string* part : {&a, &b}) {
        uint32_t n = 0;
        if (size - at < sizeof n) return false;
        std::memcpy(&n, q + at, sizeof n);
        at += sizeof n;
        if (size - at < n) return false;
        part->assign(q + at, n);
        at += n;
    }
    return at == size;
}

[[noreturn]] void zygote_main(int sock, const PoolSettings& settings) {
    for (int sig : kStopSignals) signal(sig, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    unblock_signals();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
    }
    // On the workers' descriptor, which each worker's own socket replaces.
    if (sock != kWorkerSocket) {
        dup2(sock, kWorkerSocket);
        close(sock);
    }
    if (close_range(kWorkerSocket + 1, ~0u, 0) != 0)
        for (int fd = kWorkerSocket + 1; fd < 65536; ++fd) close(fd);
    media_module();  // where it cannot be loaded, each worker's hello says why
    for (;;) {
        char in[sizeof(ZygoteRequest) + kLongestQuestion];
        char control[CMSG_SPACE(sizeof(int))] = {};
        int fd = -1;
        bool cut = false;
        ssize_t n = receive_with_descriptors(kWorkerSocket, in, sizeof in, control, sizeof control, cut, [&](int got) {
            if (fd < 0) fd = got;
            else close(got);
        });
        if (n <= 0) _exit(0);  // the audit is done with it
        ZygoteRequest r{};
        size_t got = static_cast<size_t>(n);
        if (got >= sizeof r) std::memcpy(&r, in, sizeof r);
        if (got >= sizeof r && r.op == kMuxerQuestion) {
            std::string a, b, text;
            char kind = 0;
            if (unpack_question(in + sizeof r, got - sizeof r, kind, a, b)) text = answer_muxer_question(kind, a, b);
            if (fd >= 0) close(fd);
            if (send(kWorkerSocket, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size()))
                _exit(0);
            continue;
        }
        int32_t answer = -EINVAL;
        if (got == sizeof r && r.op == kForkWorker && fd >= 0) {
            pid_t pid = fork_retrying();
            if (pid == 0) worker_main(fd, settings);
            answer = pid < 0 ? -errno : pid;
        } else if (got == sizeof r && r.op == kWaitWorker && r.pid > 0) {
            int status = 0;
            while (waitpid(r.pid, &status, 0) < 0 && errno == EINTR) {}
            answer = status;
        }
        if (fd >= 0) close(fd);
        if (send(kWorkerSocket, &answer, sizeof answer, MSG_NOSIGNAL) != sizeof answer) _exit(0);
    }
}

bool ask_question(Pool& pool, char kind, const std::string& a, const std::string& b, std::string& answer);

// Starts the pool's zygote; false with `problem` when it cannot be.
bool start_zygote(Pool& pool, std::string& problem) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        problem = std::string("cannot start a worker: socketpair: ") + std::strerror(errno);
        return false;
    }
    pid_t pid = fork_retrying();
    if (pid < 0) {
        problem = std::string("cannot start a worker: fork: ") + std::strerror(errno);
        close(pair[0]);
        close(pair[1]);
        return false;
    }
    if (pid == 0) {
        close(pair[0]);
        zygote_main(pair[1], pool.settings);
    }
    close(pair[1]);
    pool.zygote = pid;
    pool.zygote_socket = pair[0];
    // While it runs, it answers the audit's muxer questions.
    answer_muxers_by([&pool](char kind, const std::string& a, const std::string& b, std::string& answer) {
        return ask_question(pool, kind, a, b, answer);
    });
    return true;
}

// Its workers are reaped by then; it holds nothing, and may have been
// stopped from outside.
void stop_zygote(Pool& pool) {
    if (pool.zygote_socket >= 0) answer_muxers_by({});
    if (pool.zygote_socket >= 0) close(pool.zygote_socket);
    pool.zygote_socket = -1;
    if (pool.zygote > 0) kill(pool.zygote, SIGKILL);
    while (pool.zygote > 0 && waitpid(pool.zygote, nullptr, 0) < 0 && errno == EINTR) {}
    pool.zygote = -1;
}

// The zygote's answer to one request (with `fd`, when >= 0); false when it
// has ended.
bool ask_zygote(Pool& pool, ZygoteRequest r, int fd, int32_t& answer) {
    if (pool.zygote_socket < 0) return false;
    char control[CMSG_SPACE(sizeof(int))] = {};
    iovec iov{&r, sizeof r};
    msghdr m{};
    m.msg_iov = &iov;
    m.msg_iovlen = 1;
    if (fd >= 0) {
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&m);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof fd);
        std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    }
    ssize_t n;
    while ((n = sendmsg(pool.zygote_socket, &m, MSG_NOSIGNAL)) < 0 && errno == EINTR) {}
    // Its answer within what a new worker may take (a fork tried again, the
    // module loaded on the first), or it is not waited for.
    for (int64_t by = now_ms() + kHelloMs; n == sizeof r;) {
        pollfd ready{pool.zygote_socket, POLLIN, 0};
        int64_t left = by - now_ms();
        int got = left <= 0 ? 0 : poll(&ready, 1, static_cast<int>(left));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        while ((n = recv(pool.zygote_socket, &answer, sizeof answer, MSG_DONTWAIT)) < 0 && errno == EINTR) {}
        if (n == sizeof answer) return true;
        break;
    }
    // It ended (killed from outside, out of memory) or stopped: the next
    // worker asked for starts another.
    stop_zygote(pool);
    return false;
}

// A muxer question asked of the zygote; false when it cannot answer (it
// has ended, or the question is longer than it reads).
bool ask_question(Pool& pool, char kind, const std::string& a, const std::string& b, std::string& answer) {
    std::string q = pack_question(kind, a, b);
    if (pool.zygote_socket < 0 || q.size() > kLongestQuestion) return false;
    ZygoteRequest r{kMuxerQuestion, 0};
    q.insert(0, reinterpret_cast<const char*>(&r), sizeof r);
    ssize_t n;
    while ((n = send(pool.zygote_socket, q.data(), q.size(), MSG_NOSIGNAL)) < 0 && errno == EINTR) {}
    for (int64_t by = now_ms() + kHelloMs; n == static_cast<ssize_t>(q.size());) {
        pollfd ready{pool.zygote_socket, POLLIN, 0};
        int64_t left = by - now_ms();
        int got = left <= 0 ? 0 : poll(&ready, 1, static_cast<int>(left));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        char text[kLongestQuestion];
        while ((n = recv(pool.zygote_socket, text, sizeof text, MSG_DONTWAIT)) < 0 && errno == EINTR) {}
        if (n < 0) break;
        answer.assign(text, static_cast<size_t>(n));
        return true;
    }
    stop_zygote(pool);
    return false;
}

// How a worker ended, by waitpid's status; one whose zygote ended went
// with it (its death signal).
int reap(Pool& pool, Pool::Worker& w) {
    int32_t status = W_EXITCODE(0, SIGKILL);
    if (w.socket >= 0) close(w.socket);
    w.socket = -1;
    if (w.pid > 0 && !ask_zygote(pool, {kWaitWorker, w.pid}, -1, status)) status = W_EXITCODE(0, SIGKILL);
    w.pid = -1;
    return status;
}

// Forks a worker; it is ready once its hello is read (take_hello).
bool spawn(Pool& pool, Pool::Worker& w, std::string& problem) {
    w = {};
    if (pool.zygote < 0 && !start_zygote(pool, problem)) return false;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        problem = std::string("cannot start a worker: socketpair: ") + std::strerror(errno);
        return false;
    }
    int32_t pid = 0;
    bool asked = ask_zygote(pool, {kForkWorker, 0}, pair[1], pid);
    close(pair[1]);
    if (!asked || pid <= 0) {
        problem = !asked ? "cannot start a worker: the process that forks them ended"
                         : std::string("cannot start a worker: fork: ") + std::strerror(-pid);
        close(pair[0]);
        return false;
    }
    w.pid = pid;
    w.socket = pair[0];
    w.hello_by_ms = now_ms() + kHelloMs;
    return true;
}

constexpr const char* kNotReady = "cannot start a worker: it ended or stopped before it was ready";

// How a worker ended, as the report of the file it was on.
FileReport ended(const Pool& pool, const std::string& path, int status) {
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        return whole_file_verdict(path, Verdict::Error, "worker killed by SIGKILL");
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

// A file handed to a worker again: behind a file its worker died on, or,
// `alone`, the one it died on, to be run alone in a fresh worker.
struct Retry {
    size_t index = 0;
    bool alone = false;
};

}  // namespace

bool start_pool(Pool& pool, const PoolSettings& settings, std::string&) {
    protect_audit();
    pool.settings = settings;
    pool.workers.clear();
    pool.growing = true;
    pool.shortfall.clear();
    return true;
}

bool worker_limits_here(const PoolSettings& settings, WorkerLimits& limits, std::string& problem) {
    protect_audit();
    Pool pool;
    pool.settings = settings;
    Pool::Worker w;
    if (!spawn(pool, w, problem)) {
        stop_zygote(pool);
        return false;
    }
    bool said = false;
    for (bool open = true; open && !said;) {
        pollfd ready{w.socket, POLLIN, 0};
        int64_t left = w.hello_by_ms - now_ms();
        int answered = left <= 0 ? 0 : poll(&ready, 1, static_cast<int>(left));
        if (answered < 0 && errno == EINTR) continue;
        if (answered <= 0) break;  // a worker that never says it is ready must not hold up the probe
        char chunk[kChunk];
        ssize_t n = recv(w.socket, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) w.inbox.append(chunk, static_cast<size_t>(n));
        open = n > 0 || (n < 0 && (errno == EINTR || errno == EAGAIN));
        said = take_hello(w, limits, problem);
    }
    if (!said) problem = kNotReady;
    kill(w.pid, SIGKILL);
    reap(pool, w);
    stop_zygote(pool);
    return said && problem.empty();
}

void stop_pool(Pool& pool) {
    for (Pool::Worker& w : pool.workers) {
        if (w.pid > 0 && (!w.queue.empty() || !w.ready)) kill(w.pid, SIGKILL);
        if (w.socket >= 0) shutdown(w.socket, SHUT_RDWR);  // an idle worker ends at the end of its requests
    }
    for (Pool::Worker& w : pool.workers) reap(pool, w);
    pool.workers.clear();
    stop_zygote(pool);
}

bool run_pool(Pool& pool, PoolWork& work, std::string& problem) {
    size_t next = 0;
    std::deque<Retry> again;  // ahead of the files not yet handed out
    std::vector<pollfd> fds;
    std::vector<size_t> polled;
    const int64_t allowed_ms = static_cast<int64_t>(pool.settings.timeout * 1000) + kKillGraceMs;
    auto note = [&](const std::string& text) {
        if (work.note) work.note(text);
    };

    // Every whole reply in the worker's inbox, each the report of the file
    // first in its queue; `broken` says why the rest cannot be read.
    auto take_replies = [&](Pool::Worker& w, std::string& broken) {
        size_t taken = 0;
        while (!w.queue.empty()) {
            uint64_t n = 0;
            if (w.inbox.size() < sizeof n) break;
            std::memcpy(&n, w.inbox.data(), sizeof n);
            if (n > kMaxReply) {
                broken = report_too_large();
                break;
            }
            if (w.inbox.size() < sizeof n + n) {
                w.inbox.reserve(sizeof n + n);
                break;
            }
            FileReport report;
            bool read = decode_report(w.inbox.substr(sizeof n, n), report);
            w.inbox.erase(0, sizeof n + n);
            if (!read) {
                broken = "its worker's report could not be read";
                break;
            }
            work.done(w.queue.front().index, std::move(report));
            w.queue.pop_front();
            ++taken;
            w.kill_at_ms = now_ms() + allowed_ms;  // the next one starts now
        }
        // Replies it was not asked for are no report either.
        if (broken.empty() && w.inbox.size() > sizeof(uint64_t) + kMaxReply) broken = report_too_large();
        if (w.inbox.empty() && w.inbox.capacity() > kChunk) w.inbox = std::string();
        return taken;
    };
    // What a worker sent before it ended or was killed: every byte left in
    // its socket, read to the end (its side closes as it dies).
    auto drain = [&](Pool::Worker& w, std::string& broken) {
        size_t taken = take_replies(w, broken);
        char chunk[kChunk];
        while (broken.empty() && w.socket >= 0) {
            pollfd p{w.socket, POLLIN, 0};
            int ready = poll(&p, 1, kDrainMs);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) break;
            ssize_t n = recv(w.socket, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) break;
            w.inbox.append(chunk, static_cast<size_t>(n));
            taken += take_replies(w, broken);
        }
        return taken;
    };
    auto alive = [](const Pool::Worker& w) { return w.socket >= 0; };

    // A worker that died, overran its deadline or broke its replies.  The
    // replies it sent are taken first; the first file still unanswered is
    // the one it was on.  One it died on is run again alone in a fresh
    // worker, and blamed only if that one dies on it too; the files behind
    // it go to any worker.
    enum class Ending { Died, Late, Broken };
    auto retire = [&](Pool::Worker& w, Ending why, std::string cause) {
        if (w.pid > 0) kill(w.pid, SIGKILL);  // one that ended already keeps its status
        size_t answered = 0;
        if (why != Ending::Broken) answered = drain(w, cause);
        if (!cause.empty()) why = Ending::Broken;
        int status = reap(pool, w);
        w.inbox = std::string();
        bool has_suspect = !w.queue.empty();
        Pool::Job suspect = has_suspect ? w.queue.front() : Pool::Job{};
        if (has_suspect) w.queue.pop_front();
        for (auto it = w.queue.rbegin(); it != w.queue.rend(); ++it) again.push_front({it->index, false});
        w.queue.clear();
        std::string spawn_problem;
        bool started = spawn(pool, w, spawn_problem);
        if (has_suspect) {
            if (why == Ending::Late && answered > 0) {
                again.push_front({suspect.index, false});  // answered at its deadline: the next had no time yet
            } else if (why == Ending::Late) {
                work.done(suspect.index, unreadable(suspect.path, took_longer(pool.settings)));
            } else if (why == Ending::Broken) {
                work.done(suspect.index, whole_file_verdict(suspect.path, Verdict::Error, cause));
            } else if (suspect.alone || !started) {
                work.done(suspect.index, ended(pool, suspect.path, status));
            } else {
                if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
                    note("worker killed by SIGKILL on " + suspect.path + "; the file is tried again in a fresh worker");
                again.push_front({suspect.index, true});
            }
        }
        if (started) return true;
        pool.growing = false;
        note(spawn_problem + "; the audit goes on with the workers it has");
        for (const Pool::Worker& other : pool.workers)
            if (alive(other)) return true;
        problem = spawn_problem;
        return false;
    };
    // A worker that could not be started (its fork, its module, its
    // hello): the pool grows no further, and the audit is told once it has
    // a worker ready to go on with; with none left, the pool has failed.
    std::string unstarted;  // why, not yet told
    auto alive_count = [&] {
        size_t n = 0;
        for (const Pool::Worker& w : pool.workers) n += alive(w);
        return n;
    };
    auto any_ready = [&] {
        for (const Pool::Worker& w : pool.workers)
            if (alive(w) && w.ready) return true;
        return false;
    };
    auto tell_shortfall = [&] {
        if (unstarted.empty() || !any_ready()) return;
        note(unstarted + "; the audit goes on with " + std::to_string(alive_count()) + " of " +
             std::to_string(std::max(1u, pool.settings.jobs)) + " workers");
        unstarted.clear();
    };
    auto not_started = [&](const std::string& why) {
        pool.growing = false;
        if (pool.shortfall.empty()) {
            pool.shortfall = why;
            unstarted = why;
        }
        tell_shortfall();
        if (alive_count() > 0 || (work.more < 0 && next >= work.count && again.empty())) return true;
        problem = why;
        return false;
    };
    // Files wait that the workers ready now did not take: another worker
    // is forked while the workers starting would not take them all at once.
    auto grow = [&] {
        size_t waiting = again.size() + (next < work.count && work.may_start(next) ? work.count - next : 0);
        size_t starting = 0;
        for (const Pool::Worker& w : pool.workers) starting += alive(w) && !w.ready;
        while (pool.growing && waiting > starting * kQueueDepth && alive_count() < std::max(1u, pool.settings.jobs)) {
            Pool::Worker w;
            std::string why;
            if (!spawn(pool, w, why)) return not_started(why);
            pool.workers.push_back(std::move(w));
            ++starting;
        }
        // Files that came after the last worker was lost, and none to start.
        if (waiting > 0 && !pool.growing && alive_count() == 0) {
            problem = pool.shortfall.empty() ? kNotReady : pool.shortfall;
            return false;
        }
        return true;
    };
    // A worker's hello, once it is whole; one that cannot work is not started.
    auto hear_hello = [&](Pool::Worker& w, bool gone) {
        WorkerLimits limits;
        std::string why;
        bool said = take_hello(w, limits, why);
        if (said && why.empty()) {
            if (!pool.limits_known) pool.limits = limits, pool.limits_known = true;
            tell_shortfall();
            return true;
        }
        if (!said && !gone && now_ms() < w.hello_by_ms) return true;  // not yet
        kill(w.pid, SIGKILL);
        reap(pool, w);
        w.inbox = std::string();
        return not_started(why.empty() ? kNotReady : why);
    };
    // A file run alone goes to a worker that has probed nothing yet, where
    // one is idle; else to any idle worker.
    auto may_take_alone = [&](const Pool::Worker& w) {
        if (!w.queue.empty()) return false;
        if (w.fresh) return true;
        for (const Pool::Worker& other : pool.workers)
            if (alive(other) && other.fresh && other.queue.empty()) return false;
        return true;
    };
    // Tops a worker's queue up in one message, once it is down to half.
    std::vector<Ticket> batch;
    std::vector<Retry> batch_jobs;
    auto hand_over = [&](Pool::Worker& w) {
        if (!alive(w) || !w.ready || w.queue.size() > kTopUpAt) return true;
        if (!w.queue.empty() && w.queue.front().alone) return true;  // alone until it is answered
        batch.clear();
        batch_jobs.clear();
        while (w.queue.size() + batch.size() < kQueueDepth) {
            Retry job;
            if (!again.empty()) {
                if (again.front().alone && (!batch.empty() || !may_take_alone(w))) break;
                job = again.front();
                again.pop_front();
            } else if (next < work.count && work.may_start(next)) {
                job.index = next++;
            } else {
                break;
            }
            Ticket t = work.open(job.index);
            if (t.fd < 0) {
                work.done(job.index, unreadable(t.path, t.problem));
                continue;
            }
            batch.push_back(std::move(t));
            batch_jobs.push_back(job);
            if (job.alone) break;
        }
        if (batch.empty()) return true;
        bool sent = send_batch(w.socket, pool.settings.forced_fourcc, batch);
        for (const Ticket& t : batch) close(t.fd);
        if (!sent) {
            // It ended before these files, which go to other workers.
            for (auto it = batch_jobs.rbegin(); it != batch_jobs.rend(); ++it) again.push_front(*it);
            return retire(w, Ending::Died, "");
        }
        if (w.queue.empty()) w.kill_at_ms = now_ms() + allowed_ms;
        w.fresh = false;
        for (size_t i = 0; i < batch.size(); ++i)
            w.queue.push_back({batch_jobs[i].index, std::move(batch[i].path), batch_jobs[i].alone});
        return true;
    };
    for (;;) {
        if (!work.go_on()) return true;
        for (size_t i = 0; i < pool.workers.size(); ++i)
            if (!hand_over(pool.workers[i])) return false;
        if (!grow()) return false;
        fds.clear();
        polled.clear();
        int64_t wait_ms = 250, now = now_ms();
        bool busy = false;
        for (size_t i = 0; i < pool.workers.size(); ++i) {
            const Pool::Worker& w = pool.workers[i];
            if (!alive(w) || (w.ready && w.queue.empty())) continue;
            fds.push_back({w.socket, POLLIN, 0});
            polled.push_back(i);
            busy = busy || !w.queue.empty();
            wait_ms = std::min(wait_ms, std::max<int64_t>(0, (w.ready ? w.kill_at_ms : w.hello_by_ms) - now));
        }
        if (work.more >= 0) fds.push_back({work.more, POLLIN, 0});
        if (!busy && work.more < 0 && next >= work.count && again.empty()) return true;
        bool ready = false;
        if (work.idle && wait_ms > 0) {  // only a wait that no reply ends at once lets the output go
            if (!wait_for_events(fds, 0)) {
                problem = std::string("cannot wait for the workers: poll: ") + std::strerror(errno);
                return false;
            }
            for (const pollfd& p : fds) ready = ready || p.revents;
            if (!ready && interrupted()) continue;
            if (!ready) work.idle();
        }
        if (!ready && !wait_for_events(fds, static_cast<int>(wait_ms))) {
            problem = std::string("cannot wait for the workers: poll: ") + std::strerror(errno);
            return false;
        }
        for (size_t k = 0; k < polled.size(); ++k) {
            Pool::Worker& w = pool.workers[polled[k]];
            bool gone = false;
            if (!w.ready) {
                if (fds[k].revents & (POLLIN | POLLHUP | POLLERR)) {
                    char chunk[kChunk];
                    ssize_t n = recv(w.socket, chunk, sizeof chunk, MSG_DONTWAIT);
                    if (n > 0) w.inbox.append(chunk, static_cast<size_t>(n));
                    gone = n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
                }
                if (!hear_hello(w, gone)) return false;
                continue;
            }
            // Everything it has sent, without waiting (a read that fills the
            // chunk may have left more behind it), each reply taken as it is
            // whole so the inbox holds no more than one.
            std::string broken;
            if (fds[k].revents & (POLLIN | POLLHUP | POLLERR)) {
                char chunk[kChunk];
                for (;;) {
                    ssize_t n = recv(w.socket, chunk, sizeof chunk, MSG_DONTWAIT);
                    if (n > 0) w.inbox.append(chunk, static_cast<size_t>(n));
                    gone = n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
                    take_replies(w, broken);
                    if (n != static_cast<ssize_t>(sizeof chunk) || !broken.empty()) break;
                }
            }
            if (broken.empty()) take_replies(w, broken);
            bool late = !gone && broken.empty() && !w.queue.empty() && now_ms() >= w.kill_at_ms;
            if (!gone && broken.empty() && !late) continue;
            if (!retire(w, !broken.empty() ? Ending::Broken : late ? Ending::Late : Ending::Died, broken))
                return false;
        }
    }
}

}  // namespace probe
