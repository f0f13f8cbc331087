// SPDX-License-Identifier: Apache-2.0
#include "report/progress.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "report/table_layout.h"
#include "report/text_safety.h"

namespace probe {

// With 120 of 2000 files done in 1.5 s, the rate is 80 files/s and the 1880 left take 23.5 s,
// which the added 0.5 rounds to 24: "120/2000 files  80 files/s  0:24 left".
std::string progress_line(size_t done, size_t total, double seconds, size_t columns) {
    char counts[64], rate[48] = "", left[48] = "";
    std::snprintf(counts, sizeof counts, "%zu/%zu files", done, total);
    // Waits for a finished file, since a rate of zero would divide the time left by zero, and for
    // 0.2 s, before which the rate says little.
    if (done > 0 && seconds > 0.2) {
        double per_second = static_cast<double>(done) / seconds;
        std::snprintf(rate, sizeof rate, "  %.*f files/s", per_second < 10 ? 1 : 0, per_second);
        auto remaining = static_cast<unsigned long>(static_cast<double>(total - done) / per_second + 0.5);
        std::snprintf(left, sizeof left, "  %lu:%02lu left", remaining / 60, remaining % 60);
    }
    size_t room = columns > 1 ? columns - 1 : 0;
    std::string text = std::string(counts) + rate + left;
    constexpr size_t kMinBar = 10, kMaxBar = 40;
    // The 3 is the two brackets and the space. A 37-character text in 80 columns leaves 79 - 37 -
    // 3 = 39 for the bar, and 120 of 2000 fills 120 * 39 / 2000 = 2 of them.
    if (text.size() + kMinBar + 3 <= room) {
        size_t bar = std::min(kMaxBar, room - text.size() - 3);
        // A total of zero draws a full bar instead of dividing by it.
        size_t filled = total ? done * bar / total : bar;
        return "[" + std::string(filled, '#') + std::string(bar - filled, '.') + "] " + text;
    }
    // With no room for a bar, the time left goes first, then the rate; the counts are cut only
    // when even they do not fit.
    for (const std::string& shorter : {text, std::string(counts) + rate, std::string(counts)})
        if (shorter.size() <= room) return shorter;
    return std::string(counts).substr(0, room);
}

bool progress_by_default() {
    if (!isatty(STDERR_FILENO)) return false;
    if (isatty(STDOUT_FILENO)) return true;  // cleared before each record
    struct stat out {};
    struct stat null {};
    if (fstat(STDOUT_FILENO, &out) != 0) return false;
    if (S_ISREG(out.st_mode)) return true;
    return S_ISCHR(out.st_mode) && stat("/dev/null", &null) == 0 && out.st_rdev == null.st_rdev;
}

size_t terminal_columns(int fd) {
    winsize ws{};
    if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
    const char* env = std::getenv("COLUMNS");
    long n = env ? std::strtol(env, nullptr, 10) : 0;
    return n > 0 ? static_cast<size_t>(n) : 80;
}

void draw_progress(Progress& p, size_t done) {
    auto now = std::chrono::steady_clock::now();
    // The first line, the first after clear_progress and the final one skip the 100 ms wait.
    if (!p.on || (done < p.total && p.shown && now - p.drawn < std::chrono::milliseconds(100))) return;
    p.drawn = now;
    double seconds = std::chrono::duration<double>(now - p.start).count();
    size_t columns = terminal_columns();
    // The bar gives up room to the file's name.
    std::string line = progress_line(done, p.total, seconds, p.current.empty() ? columns : columns * 3 / 5);
    if (!p.current.empty()) {
        auto whole = static_cast<unsigned long>(seconds);
        char elapsed[48];
        std::snprintf(elapsed, sizeof elapsed, "  %lu:%02lu so far  ", whole / 60, whole % 60);
        std::string name = terminal_text(p.current);
        // Leaves the name at least 8 columns, and keeps the unsigned subtraction below from
        // wrapping.
        if (line.size() + std::strlen(elapsed) + 8 < columns)
            line += elapsed + shorten_middle(name, columns - 1 - line.size() - std::strlen(elapsed));
    }
    size_t old = p.shown;
    p.shown = display_width(line);
    // "\r" erases nothing, so spaces cover what a longer earlier line left: 60 columns, then 52,
    // adds 8.
    if (p.shown < old) line += std::string(old - p.shown, ' ');
    std::fprintf(stderr, "\r%s", line.c_str());
    std::fflush(stderr);
}

void clear_progress(Progress& p) {
    if (!p.on || p.shown == 0) return;
    std::fprintf(stderr, "\r%s\r", std::string(p.shown, ' ').c_str());
    std::fflush(stderr);
    p.shown = 0;
}

}  // namespace probe
