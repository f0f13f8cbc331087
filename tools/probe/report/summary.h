// SPDX-License-Identifier: Apache-2.0
// The counts of an audit: files and streams per verdict class, and the
// not-playable, not-checked and failed streams grouped by their words; a
// file's own verdict, and the classes --fail-on counts.  The terminal's and
// JSON's summary and the HTML report read the same counts.
#ifndef SVCP_TOOLS_PROBE_REPORT_SUMMARY_H
#define SVCP_TOOLS_PROBE_REPORT_SUMMARY_H

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "probe.h"

namespace probe {

// The class of a whole file.
enum class FileClass { Playable, NotPlayable, NotChecked, Error, Unreadable };

// A stream the chipset has no checker for that holds media: video other
// than cover art, or audio (MPEG-2, AV1, ProRes, MP3, Opus ...).
bool unchecked_media(const StreamReport& s);

// A file's verdict: its own when it could not be read or was judged whole
// (stream -1), else that of its worst stream, the first of them: an error,
// then not playable, then not checked media, then playable, then not
// checked (cover art, subtitles, data).
struct FileVerdict {
    FileClass verdict = FileClass::Unreadable;
    int stream = -1;  // into FileReport::streams, -1 for the file's own
    std::string why;  // the reason; "" for playable
};
FileVerdict file_verdict(const FileReport& f);
inline FileClass file_class(const FileReport& f) { return file_verdict(f).verdict; }

// "playable", "not playable", "not checked", "error", "unreadable".
const char* file_class_key(FileClass c);
// The text the table shows for it: "not playable: <reason>", ...
std::string file_verdict_text(const FileVerdict& v);

// What --fail-on counts: a file counts in each class it holds.
enum FailClass : unsigned {
    kFailNotPlayable = 1u << 0,  // a stream not playable
    kFailNotChecked = 1u << 1,   // media the chipset has no checker for, a container the probe does not demux
    kFailUnreadable = 1u << 2,   // a file or folder unreadable, a stream the probe could not read (error)
};
constexpr unsigned kDefaultFailOn = kFailNotPlayable | kFailUnreadable;
struct FailClassName {
    FailClass cls;
    const char* name;  // as --fail-on takes it
};
extern const FailClassName kFailClassNames[3];
// "not-playable,unreadable" into classes; false with the word it does not know.
bool parse_fail_on(const std::string& list, unsigned& classes, std::string& unknown);
unsigned fail_classes(const FileReport& f);

struct Summary {
    std::map<FileClass, size_t> files_by_class;
    std::map<Verdict, size_t> streams_by_verdict;
    size_t files = 0, streams = 0, folders_unreadable = 0;
    std::map<std::string, size_t> not_playable;  // by reason
    std::map<std::string, size_t> not_checked;   // by codec, and files judged whole by their reason
    std::map<std::string, size_t> errors;        // by cause
    std::vector<std::string> unreadable;         // "path: problem"
    std::map<FailClass, size_t> found;           // files (and unreadable folders) per --fail-on class

    // A folder the walk could not read is listed with the unreadable files
    // but counted apart from them.
    void add(const FileReport& f, bool folder = false);
    size_t of(FileClass c) const { return files_by_class.count(c) ? files_by_class.at(c) : 0; }
    size_t of(Verdict v) const { return streams_by_verdict.count(v) ? streams_by_verdict.at(v) : 0; }
    size_t of(FailClass c) const { return found.count(c) ? found.at(c) : 0; }
};

// 1 when the audit found something of the classes in fail_on, else 0.
int exit_status(const Summary& s, unsigned fail_on);

// Largest group first, then by name, so the order never depends on the walk.
std::vector<std::pair<std::string, size_t>> by_count(const std::map<std::string, size_t>& m);

}  // namespace probe

#endif
