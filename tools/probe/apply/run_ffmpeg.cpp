// SPDX-License-Identifier: Apache-2.0
#include "apply/run_ffmpeg.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "isolation/interrupts.h"
#include "walk/link_steps.h"

// Runs one ffmpeg child for each Encode. start_ffmpeg spawns it and fills in pid and log,
// ffmpeg_ended polls it and turns its end into ok or a problem text, and stop_ffmpeg kills and
// reaps it. A pid above 0 stands for a child not yet reaped; the paths that reap it set -1, so
// that the destructor does not signal a number the system may have given to another process.
extern char** environ;

namespace probe {
namespace {

// ffmpeg's error, as it ends its log: the last line that is not empty, cut
// to a length a row can hold.
constexpr size_t kLongestError = 400;

std::string last_line(int fd) {
    std::string text;
    char buf[4096];
    // The child's stderr is a duplicate of this descriptor and shares its offset, which therefore
    // stands after the last byte written.
    if (lseek(fd, 0, SEEK_SET) < 0) return "";
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) {
        text.append(buf, static_cast<size_t>(n));
        // Keeps the tail alone, so a long log costs little memory: past 25600 bytes the front goes
        // and the last 12800 stay.
        if (text.size() > 64 * kLongestError) text.erase(0, text.size() - 32 * kLongestError);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    size_t start = text.find_last_of('\n');
    std::string line = start == std::string::npos ? text : text.substr(start + 1);
    return line.size() > kLongestError ? line.substr(0, kLongestError) : line;
}

// The lowest number a duplicate may get, clear of 0 to 4, which the child's own descriptors take.
constexpr int kAbove = 10;

}  // namespace

std::string descriptor_url(int fd) { return "file:/proc/self/fd/" + std::to_string(fd); }

Encode::~Encode() {
    if (pid > 0) stop_ffmpeg(*this);
    if (log >= 0) close(log);
}

bool start_ffmpeg(const std::vector<std::string>& words, int source, int output, Encode& e, std::string& problem) {
    // From here the log belongs to e, whose destructor closes it even if the start fails below.
    e.log = memfd_create("svcp-ffmpeg-log", MFD_CLOEXEC);
    if (e.log < 0) {
        problem = std::string("cannot keep ffmpeg's messages: ") + std::strerror(errno);
        return false;
    }
    // Above every descriptor the child is given, so no dup2 overwrites one
    // it has yet to take.
    Fd log(fcntl(e.log, F_DUPFD_CLOEXEC, kAbove)), in(fcntl(source, F_DUPFD_CLOEXEC, kAbove)),
        out(fcntl(output, F_DUPFD_CLOEXEC, kAbove));
    if (log.fd < 0 || in.fd < 0 || out.fd < 0) {
        problem = std::string("cannot hand the files to ffmpeg: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t files;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&files);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // dup2 leaves close-on-exec off on its target, so 2, 3 and 4 survive the exec while the high
    // duplicates close.
    posix_spawn_file_actions_adddup2(&files, log.fd, STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&files, in.fd, kSourceFd);
    posix_spawn_file_actions_adddup2(&files, out.fd, kOutputFd);
    // The audit holds SIGINT and SIGTERM blocked and ignores SIGPIPE; ffmpeg
    // gets them as any program does.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> argv;
    // The pointers lead into `words`, which must not be empty: words[0] is the program.
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    // Returns the error number itself, hence strerror(err) below and not errno.
    int err = posix_spawnp(&e.pid, argv[0], &files, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    if (err != 0) {
        e.pid = -1;
        problem = std::string("cannot run ") + words[0] + ": " + std::strerror(err);
        return false;
    }
    return true;
}

// Call it with a started child: waitpid takes a pid of -1 to mean any child. `ok` is left alone
// while ffmpeg still runs.
bool ffmpeg_ended(Encode& e, bool& ok, std::string& problem) {
    int status = 0;
    pid_t r = waitpid(e.pid, &status, WNOHANG);
    if (r == 0) return false;
    e.pid = -1;
    ok = r > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (ok) return true;
    std::string how = r < 0                ? std::string("lost: ") + std::strerror(errno)
                      : WIFSIGNALED(status) ? "killed by " + signal_name(WTERMSIG(status))
                                            : "exit " + std::to_string(WEXITSTATUS(status));
    // 127: posix_spawnp found no ffmpeg to run.
    if (r > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 127) how = "ffmpeg could not be run";
    std::string line = last_line(e.log);
    problem = "ffmpeg failed (" + how + ")" + (line.empty() ? "" : ": " + line);
    return true;
}

void stop_ffmpeg(Encode& e) {
    if (e.pid <= 0) return;
    kill(e.pid, SIGTERM);
    // 100 polls, 10 ms apart, make up the second of grace.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(e.pid, nullptr, WNOHANG) == e.pid) {
            e.pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // SIGKILL cannot be caught, so the wait without WNOHANG comes to an end.
    kill(e.pid, SIGKILL);
    waitpid(e.pid, nullptr, 0);
    e.pid = -1;
}

}  // namespace probe
