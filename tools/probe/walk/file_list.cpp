// SPDX-License-Identifier: Apache-2.0
#include "walk/file_list.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace probe {
namespace {

// What one read takes of the list.
constexpr size_t kChunk = 64 << 10;

// An empty partial adds no name, so two separators in a row give nothing. The clear is needed
// after the move: a moved-from string has no certain content, and the next name is appended to it.
void end_name(FileList& list, std::vector<std::string>& names) {
    if (!list.partial.empty()) names.push_back(std::move(list.partial));
    list.partial.clear();
    list.passing_over = false;
}

}  // namespace

FileList::~FileList() {
    if (own && fd >= 0) close(fd);
}

bool open_file_list(FileList& list, const std::string& from, bool nul, std::string& problem) {
    list.shown = from;
    list.separator = nul ? '\0' : '\n';
    if (from == "-") {
        list.fd = STDIN_FILENO;
        return true;
    }
    list.fd = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (list.fd < 0) {
        problem = "cannot read the list " + from + ": " + std::strerror(errno);
        return false;
    }
    list.own = true;
    return true;
}

bool file_list_ready(const FileList& list) {
    if (list.ended) return false;
    pollfd p{list.fd, POLLIN, 0};
    int n;
    do n = poll(&p, 1, 0);
    while (n < 0 && errno == EINTR);
    return n != 0;  // an error is found by the read
}

void read_file_list(FileList& list, std::vector<std::string>& names) {
    if (list.ended) return;
    char chunk[kChunk];
    ssize_t n;
    do n = read(list.fd, chunk, sizeof chunk);
    while (n < 0 && errno == EINTR);
    // At a clean end the pending text is the last name. After a failed read it is dropped, as its
    // end was not seen and it could be a cut path.
    if (n <= 0) {
        if (n < 0) list.error = errno;
        if (!list.error) end_name(list, names);
        list.ended = true;
        return;
    }
    for (const char* at = chunk; at < chunk + n;) {
        const char* end =
            static_cast<const char*>(std::memchr(at, list.separator, static_cast<size_t>(chunk + n - at)));
        const char* stop = end ? end : chunk + n;
        if (!list.passing_over) {
            // PATH_MAX bytes name no file open() takes, whatever follows them.
            size_t room = PATH_MAX - list.partial.size();
            // partial stays within PATH_MAX, so room cannot wrap below 0. Once it is full, bytes
            // are skipped up to the next separator, where end_name hands on the cut name.
            size_t take = std::min(room, static_cast<size_t>(stop - at));
            list.partial.append(at, take);
            list.passing_over = list.partial.size() >= PATH_MAX;
        }
        // The name goes on in the next read, with partial and passing_over kept in the list:
        // "a\nb" ends "a" and holds "b".
        if (!end) break;
        end_name(list, names);
        at = end + 1;
    }
}

std::string file_list_problem(const FileList& list) {
    return list.error ? "cannot read the list " + list.shown + ": " + std::strerror(list.error) : "";
}

bool read_whole_file_list(const std::string& from, bool nul, std::vector<std::string>& names, std::string& problem) {
    FileList list;
    // open_file_list has already set problem when it fails.
    if (!open_file_list(list, from, nul, problem)) return false;
    while (!list.ended) read_file_list(list, names);
    problem = file_list_problem(list);
    return problem.empty();
}

}  // namespace probe
