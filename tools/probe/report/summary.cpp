// SPDX-License-Identifier: Apache-2.0
#include "report/summary.h"

#include <algorithm>

namespace probe {

FileClass file_class(const FileReport& f) {
    if (!f.readable) return FileClass::Unreadable;
    bool any_checked = false, refused = false, failed = false;
    for (const StreamReport& s : f.streams) {
        any_checked |= s.verdict != Verdict::NotChecked;
        refused |= s.verdict == Verdict::NotPlayable;
        failed |= s.verdict == Verdict::Error;
    }
    return failed        ? FileClass::Error
           : refused     ? FileClass::NotPlayable
           : any_checked ? FileClass::Playable
                         : FileClass::NotChecked;
}

void Summary::add(const FileReport& f, bool folder) {
    if (folder) {
        ++folders_unreadable;
        unreadable.push_back(f.path + ": " + f.problem);
        return;
    }
    ++files;
    ++files_by_class[file_class(f)];
    if (!f.readable) {
        unreadable.push_back(f.path + ": " + f.problem);
        return;
    }
    for (const StreamReport& s : f.streams) {
        ++streams;
        ++streams_by_verdict[s.verdict];
        switch (s.verdict) {
        case Verdict::Playable: break;
        case Verdict::NotPlayable: ++not_playable[s.why]; break;
        case Verdict::NotChecked: ++not_checked[s.why]; break;
        case Verdict::Error: ++errors[s.why]; break;
        }
    }
}

std::vector<std::pair<std::string, size_t>> by_count(const std::map<std::string, size_t>& m) {
    std::vector<std::pair<std::string, size_t>> v(m.begin(), m.end());
    std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return v;
}

}  // namespace probe
