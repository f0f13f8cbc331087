// SPDX-License-Identifier: Apache-2.0
#include "report/page_spill.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "report/replace_file.h"

namespace probe {
namespace {

// A file of no name, readable and writable by the process alone: in the
// page's folder, else the scratch folders.  Never one with a name: it would
// outlive a process killed outright.
int unnamed_file(int folder) {
    int fd = folder >= 0 ? openat(folder, ".", O_RDWR | O_TMPFILE | O_CLOEXEC, 0600) : -1;
    const char* tmpdir = std::getenv("TMPDIR");
    for (const char* dir : {tmpdir && *tmpdir ? tmpdir : "/tmp", "/tmp"})
        if (fd < 0) fd = open(dir, O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
    return fd;
}

void put_length(std::string& o, size_t n) {
    for (int i = 0; i < 4; ++i) o += static_cast<char>(n >> (8 * i) & 0xFF);
}

uint32_t get_length(const char* p) {
    uint32_t n = 0;
    for (int i = 3; i >= 0; --i) n = n << 8 | static_cast<unsigned char>(p[i]);
    return n;
}

// `n` bytes at `at` of the spill's content, from the file or the tail.
bool read_at(const Spill& s, uint64_t at, size_t n, std::string& out) {
    out.resize(n);
    size_t done = 0;
    while (done < n && at + done < s.on_disk) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(n - done, s.on_disk - (at + done)));
        ssize_t got = pread(s.fd, &out[done], want, static_cast<off_t>(at + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(got);
    }
    if (done < n) {
        uint64_t in_tail = at + done - s.on_disk;
        if (in_tail + (n - done) > s.tail.size()) {
            errno = EIO;
            return false;
        }
        std::memcpy(&out[done], s.tail.data() + in_tail, n - done);
    }
    return true;
}

}  // namespace

Spill::~Spill() {
    if (fd >= 0) close(fd);
}

void spill_record(Spill& s, const std::string& key, const std::string& body) {
    put_length(s.tail, key.size());
    put_length(s.tail, body.size());
    s.tail += key;
    s.tail += body;
    if (s.in_memory || s.tail.size() < kSpillMemory) return;
    if (s.fd < 0) s.fd = unnamed_file(s.folder);
    if (s.fd < 0) {
        s.in_memory = true;  // as the page was always built: it fits or the audit fails
        return;
    }
    if (!write_all(s.fd, s.tail.data(), s.tail.size())) {
        s.in_memory = true;  // what the file took past on_disk is never read
        return;
    }
    s.on_disk += s.tail.size();
    s.tail.clear();
}

bool spill_records(const Spill& s, uint64_t from, uint64_t to, const std::string* key,
                   const std::function<bool(const std::string& body)>& each) {
    std::string head, k, body;
    for (uint64_t at = from; at < to;) {
        if (!read_at(s, at, 8, head)) return false;
        uint32_t key_size = get_length(head.data()), body_size = get_length(head.data() + 4);
        at += 8;
        if (key) {
            if (!read_at(s, at, key_size, k)) return false;
            if (k != *key) {
                at += key_size + body_size;
                continue;
            }
        }
        at += key_size;
        if (!read_at(s, at, body_size, body)) return false;
        at += body_size;
        if (!each(body)) break;
    }
    return true;
}

}  // namespace probe
