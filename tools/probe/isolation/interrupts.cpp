// SPDX-License-Identifier: Apache-2.0
#include "isolation/interrupts.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace probe {
namespace {

// Set by the handler or from the signal descriptor, read by the audit's one
// thread.
volatile sig_atomic_t stop_signal = 0;

// The stop signals, held, as a descriptor the audit's poll watches with its
// workers' sockets: no mask to change and restore around each wait.  -1
// where signalfd is missing: then ppoll with the signals let through.
int signal_fd = -1;

// The last wait watched signal_fd and found nothing: a signal since then
// ends the next wait at once, so the check right after a wait needs no call.
bool just_waited = false;

void note_signal(int sig) {
    if (!stop_signal) stop_signal = sig;
}

sigset_t stop_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kStopSignals) sigaddset(&set, sig);
    return set;
}

// Takes a stop signal waiting in signal_fd, if one is.
void read_signal_fd() {
    signalfd_siginfo info{};
    ssize_t n;
    while ((n = read(signal_fd, &info, sizeof info)) < 0 && errno == EINTR) {}
    if (n == static_cast<ssize_t>(sizeof info)) note_signal(static_cast<int>(info.ssi_signo));
}

}  // namespace

void hold_interrupts() {
    struct sigaction a {};
    a.sa_handler = note_signal;
    sigemptyset(&a.sa_mask);
    for (int sig : kStopSignals) sigaction(sig, &a, nullptr);
    signal(SIGPIPE, SIG_IGN);
    sigset_t set = stop_signals();
    sigprocmask(SIG_BLOCK, &set, nullptr);
    if (signal_fd < 0) signal_fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

int interrupted() {
    if (!stop_signal && just_waited) {
        just_waited = false;
    } else if (!stop_signal) {
        int saved = errno;  // a write's failure stays the one reported
        if (signal_fd >= 0) {
            read_signal_fd();
        } else {
            sigset_t set = stop_signals();
            timespec none{0, 0};
            int sig = sigtimedwait(&set, nullptr, &none);
            if (sig > 0) note_signal(sig);
        }
        errno = saved;
    }
    return stop_signal;
}

bool wait_for_events(std::vector<pollfd>& fds, int timeout_ms) {
    just_waited = false;
    if (signal_fd >= 0) {
        fds.push_back({signal_fd, POLLIN, 0});
        int n;
        while ((n = poll(fds.data(), fds.size(), timeout_ms)) < 0 && errno == EINTR) {}
        bool signalled = n > 0 && (fds.back().revents & POLLIN);
        fds.pop_back();
        if (n < 0) return false;
        if (signalled) read_signal_fd();
        just_waited = !signalled;
        return true;
    }
    sigset_t open_mask;
    sigprocmask(SIG_SETMASK, nullptr, &open_mask);
    for (int sig : kStopSignals) sigdelset(&open_mask, sig);
    timespec t{timeout_ms / 1000, static_cast<long>(timeout_ms % 1000) * 1000000};
    int n = ppoll(fds.data(), fds.size(), &t, &open_mask);
    if (n < 0 && errno == EINTR) {
        for (pollfd& p : fds) p.revents = 0;
        return true;
    }
    return n >= 0;
}

void unblock_signals() {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

std::string signal_name(int sig) {
    const char* name = sigabbrev_np(sig);
    return name ? std::string("SIG") + name : "signal " + std::to_string(sig);
}

}  // namespace probe
