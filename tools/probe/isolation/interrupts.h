// SPDX-License-Identifier: Apache-2.0
// SIGHUP, SIGINT, SIGQUIT and SIGTERM stop an audit at a point of its own
// choosing: they are held blocked and taken only while the audit waits for
// its workers, or when it asks, so a configuration or a report is never left
// half written, and the summary says what was done.
#ifndef SVCP_TOOLS_PROBE_ISOLATION_INTERRUPTS_H
#define SVCP_TOOLS_PROBE_ISOLATION_INTERRUPTS_H

#include <poll.h>
#include <signal.h>

#include <string>
#include <vector>

namespace probe {

// The signals that ask an audit to stop (a terminal closed, Ctrl-C, Ctrl-\,
// kill); each ends it with the status 128 + its number.
constexpr int kStopSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

// Blocks the stop signals and ignores SIGPIPE (a closed output is an
// error the probe reports, EPIPE, not a silent death).
void hold_interrupts();

// "SIGINT", "SIGSEGV", ...; "signal N" for one without a name.
std::string signal_name(int sig);

// The signal that asked the audit to stop, or 0.
int interrupted();

// poll(), taking the stop signals meanwhile; false on a failure other
// than a signal (errno set).
bool wait_for_events(std::vector<pollfd>& fds, int timeout_ms);

// In a new worker, once it has set its own signal actions: nothing blocked.
void unblock_signals();

}  // namespace probe

#endif
