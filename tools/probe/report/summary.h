// SPDX-License-Identifier: Apache-2.0
// The counts of an audit: files and streams per verdict class, and the
// not-playable, not-checked and failed streams grouped by their words.  The
// terminal's and JSON's summary and the HTML report read the same counts.
#ifndef SVCP_TOOLS_PROBE_REPORT_SUMMARY_H
#define SVCP_TOOLS_PROBE_REPORT_SUMMARY_H

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "probe.h"

namespace probe {

// The class of a whole file: its worst stream, where not checked is better
// than none checked only in that it is no failure.
enum class FileClass { Playable, NotPlayable, NotChecked, Error, Unreadable };

FileClass file_class(const FileReport& f);

struct Summary {
    std::map<FileClass, size_t> files_by_class;
    std::map<Verdict, size_t> streams_by_verdict;
    size_t files = 0, streams = 0, folders_unreadable = 0;
    std::map<std::string, size_t> not_playable;  // by reason
    std::map<std::string, size_t> not_checked;   // by codec
    std::map<std::string, size_t> errors;        // by cause
    std::vector<std::string> unreadable;         // "path: problem"

    // A folder the walk could not read is listed with the unreadable files
    // but counted apart from them.
    void add(const FileReport& f, bool folder = false);
    size_t of(FileClass c) const { return files_by_class.count(c) ? files_by_class.at(c) : 0; }
    size_t of(Verdict v) const { return streams_by_verdict.count(v) ? streams_by_verdict.at(v) : 0; }
};

// Largest group first, then by name, so the order never depends on the walk.
std::vector<std::pair<std::string, size_t>> by_count(const std::map<std::string, size_t>& m);

}  // namespace probe

#endif
