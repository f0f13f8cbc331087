// SPDX-License-Identifier: Apache-2.0
#include "report/summary.h"

#include <algorithm>

namespace probe {

// Reduces stream verdicts to one verdict per file, a set of --fail-on bits, and running totals for
// an audit. Summary::add feeds the totals from both views: file_verdict picks the single worst
// stream, while fail_classes ORs together what the streams hold, so one file can count in several
// classes. exit_status then tests those totals against the mask parse_fail_on built. The table
// below drives both the parsing and the per-file class counts, so a class left out of it could be
// neither named nor counted there.
const FailClassName kFailClassNames[3] = {
    {kFailNotPlayable, "not-playable"},
    {kFailNotChecked, "not-checked"},
    {kFailUnreadable, "unreadable"},
};

namespace {

constexpr char kContainerPrefix[] = "container: ";  // a container the probe does not demux

// How bad a stream's verdict is, for the file's: higher is worse.
int badness(const StreamReport& s) {
    switch (s.verdict) {
    case Verdict::Error: return 4;
    case Verdict::NotPlayable: return 3;
    // Cover art or subtitles rank 0, below playable's 1, so a playable stream beside them still
    // makes the file playable.
    case Verdict::NotChecked: return unchecked_media(s) ? 2 : 0;
    default: return 1;
    }
}

FileClass class_of(Verdict v) {
    switch (v) {
    case Verdict::Playable: return FileClass::Playable;
    case Verdict::NotPlayable: return FileClass::NotPlayable;
    case Verdict::NotChecked: return FileClass::NotChecked;
    default: return FileClass::Error;
    }
}

}  // namespace

bool unchecked_media(const StreamReport& s) {
    const ContainerFacts& c = s.track.container;
    // A stream without container facts does not count as media here, so it neither outranks a
    // playable one nor sets kFailNotChecked.
    return s.verdict == Verdict::NotChecked && c.present && !c.attached_picture &&
           (c.kind == "video" || c.kind == "audio");
}

FileVerdict file_verdict(const FileReport& f) {
    if (!f.readable) return {FileClass::Unreadable, -1, f.problem};
    if (f.whole) return {class_of(f.whole_verdict), -1, f.whole_why};
    int worst = -1;
    // The strict comparison keeps the first of equals: badness 1, 3, 3 gives stream 1.
    for (size_t i = 0; i < f.streams.size(); ++i)
        if (worst < 0 || badness(f.streams[i]) > badness(f.streams[static_cast<size_t>(worst)]))
            worst = static_cast<int>(i);
    // Only a file with no streams gets here.
    if (worst < 0) return {FileClass::NotChecked, -1, ""};
    const StreamReport& s = f.streams[static_cast<size_t>(worst)];
    return {class_of(s.verdict), worst, s.verdict == Verdict::Playable ? "" : s.why};
}

const char* file_class_key(FileClass c) {
    switch (c) {
    case FileClass::Playable: return "playable";
    case FileClass::NotPlayable: return "not playable";
    case FileClass::NotChecked: return "not checked";
    case FileClass::Error: return "error";
    default: return "unreadable";
    }
}

std::string file_verdict_text(const FileVerdict& v) {
    switch (v.verdict) {
    case FileClass::Playable: return "playable";
    case FileClass::NotChecked: return "not checked (" + v.why + ")";
    default: return std::string(file_class_key(v.verdict)) + ": " + v.why;
    }
}

bool parse_fail_on(const std::string& list, unsigned& classes, std::string& unknown) {
    classes = 0;
    size_t start = 0;
    for (;;) {
        // An empty list or a trailing comma yields an empty word, which matches no name and is
        // refused. "not-playable,unreadable" gives 1 | 4 = 5; a repeated word changes nothing.
        size_t comma = list.find(',', start);
        std::string word = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const FailClassName* found = nullptr;
        for (const FailClassName& n : kFailClassNames)
            if (word == n.name) found = &n;
        if (!found) {
            // The bits of the words before this one stay set in classes, so use it only after
            // true.
            unknown = word;
            return false;
        }
        classes |= found->cls;
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

unsigned fail_classes(const FileReport& f) {
    if (!f.readable) return kFailUnreadable;
    if (f.whole) {
        if (f.whole_verdict == Verdict::Error) return kFailUnreadable;
        // rfind from position 0 is a starts-with test; the reason's wording decides the class, so
        // the prefix must match it exactly.
        return f.whole_why.rfind(kContainerPrefix, 0) == 0 ? unsigned{kFailNotChecked} : 0u;
    }
    unsigned classes = 0;
    for (const StreamReport& s : f.streams) {
        if (s.verdict == Verdict::NotPlayable) classes |= kFailNotPlayable;
        if (s.verdict == Verdict::Error) classes |= kFailUnreadable;
        if (unchecked_media(s)) classes |= kFailNotChecked;
    }
    return classes;
}

void Summary::add(const FileReport& f, bool folder) {
    // Returns before ++files, yet adds to found, so an unreadable folder can still make
    // exit_status return 1.
    if (folder) {
        ++folders_unreadable;
        ++found[kFailUnreadable];
        unreadable.push_back(f.path + ": " + f.problem);
        return;
    }
    ++files;
    ++files_by_class[file_class(f)];
    // Counts a file once per class, however many of its streams share it.
    for (const FailClassName& n : kFailClassNames)
        if (fail_classes(f) & n.cls) ++found[n.cls];
    if (!f.readable) {
        unreadable.push_back(f.path + ": " + f.problem);
        return;
    }
    if (f.whole) {
        // The conditional picks one of the two maps by reference, so the increment lands in the
        // member itself.
        ++(f.whole_verdict == Verdict::Error ? errors : not_checked)[f.whole_why];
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

int exit_status(const Summary& s, unsigned fail_on) {
    for (const auto& [cls, n] : s.found)
        if ((fail_on & cls) && n) return 1;
    return 0;
}

std::vector<std::pair<std::string, size_t>> by_count(const std::map<std::string, size_t>& m) {
    std::vector<std::pair<std::string, size_t>> v(m.begin(), m.end());
    // The map hands its entries over sorted by name and the stable sort keeps that order among
    // ties: a 2, b 5, c 2 becomes b, a, c.
    std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return v;
}

}  // namespace probe
