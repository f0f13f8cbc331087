// SPDX-License-Identifier: Apache-2.0
#include "isolation/interrupts.h"

#include <signal.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace probe {
namespace {

// Set by the handler only, read by the audit's one thread.
volatile sig_atomic_t stop_signal = 0;

void note_signal(int sig) {
    if (!stop_signal) stop_signal = sig;
}

sigset_t stop_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kStopSignals) sigaddset(&set, sig);
    return set;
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
}

int interrupted() {
    if (!stop_signal) {
        int saved = errno;  // a write's failure stays the one reported
        sigset_t set = stop_signals();
        timespec none{0, 0};
        int sig = sigtimedwait(&set, nullptr, &none);
        if (sig > 0) note_signal(sig);
        errno = saved;
    }
    return stop_signal;
}

bool wait_for_events(std::vector<pollfd>& fds, int timeout_ms) {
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
