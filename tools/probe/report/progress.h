// SPDX-License-Identifier: Apache-2.0
// The audit's progress line on stderr (a terminal): files done, files per
// second and time left, fitted to the terminal's width; cleared before
// anything else is written to the terminal, so it never mixes with records.
#ifndef SVCP_TOOLS_PROBE_REPORT_PROGRESS_H
#define SVCP_TOOLS_PROBE_REPORT_PROGRESS_H

#include <chrono>
#include <cstddef>
#include <string>

namespace probe {

struct Progress {
    bool on = false;
    size_t total = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point drawn{};
    size_t shown = 0;  // columns of the line now on the terminal
    // The file being worked on (--apply's encode): the time so far and its
    // name follow the counts where the terminal has room.
    std::string current{};
};

// "[####....] 120/2000 files  85 files/s  0:22 left", cut to `columns - 1`
// (the last column would wrap on some terminals): the bar goes first.
std::string progress_line(size_t done, size_t total, double seconds, size_t columns);

// At most ten times a second, and at the end.
void draw_progress(Progress& p, size_t done);
void clear_progress(Progress& p);

// The progress line is drawn unless asked for when stderr is a terminal
// and stdout is that terminal, a regular file or /dev/null: a pipe's or a
// socket's reader may write to the same terminal, between the probe's
// erasing and redrawing, and the line would land in its output.
bool progress_by_default();

// Columns of the terminal on fd (stderr by default); $COLUMNS or 80 when it
// does not say.
size_t terminal_columns(int fd = 2);

}  // namespace probe

#endif
