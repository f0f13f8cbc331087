// SPDX-License-Identifier: Apache-2.0
// What the web page lists for every stream or file, kept on disk as the
// audit goes instead of in memory: records of a key and a body each, in the
// order they came, read back once the audit is over.  The first
// kSpillMemory bytes of each spill stay in memory; past them the records go
// to a file of no name (O_TMPFILE) in the page's folder, else in $TMPDIR or
// /tmp, which vanishes with the process however it ends.  Where no such file
// can be made, the records stay in memory.
#ifndef SVCP_TOOLS_PROBE_REPORT_PAGE_SPILL_H
#define SVCP_TOOLS_PROBE_REPORT_PAGE_SPILL_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace probe {

constexpr size_t kSpillMemory = 64 * 1024;

struct Spill {
    int folder = -1;      // where the file goes first; -1: $TMPDIR, /tmp
    int fd = -1;          // the file, once the records outgrew kSpillMemory
    bool in_memory = false;  // no file could be made: all of it in `tail`
    uint64_t on_disk = 0;    // the file's bytes: the records' first ones
    std::string tail;        // the bytes after them
    Spill() = default;
    Spill(const Spill&) = delete;
    Spill& operator=(const Spill&) = delete;
    ~Spill();
};

// Where the next record starts (for spill_records' `from`).
inline uint64_t spill_size(const Spill& s) { return s.on_disk + s.tail.size(); }

// Adds one record; where the file cannot take it, it and those after it
// stay in memory.
void spill_record(Spill& s, const std::string& key, const std::string& body);

// Each record between the offsets `from` and `to` in order, whose key is
// `key` (any key when `key` is null), given to `each` until it returns
// false.  False with errno on a read that failed.
bool spill_records(const Spill& s, uint64_t from, uint64_t to, const std::string* key,
                   const std::function<bool(const std::string& body)>& each);

}  // namespace probe

#endif
