// SPDX-License-Identifier: Apache-2.0
#include "report/remedy_folder.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include "media/media_file.h"
#include "report/text_safety.h"
#include "verdict/remedy.h"
#include "verdict/remedy_container.h"

namespace probe {
namespace {

// Tries of "name~2", "name~3", ... before a file goes without a remedy.
constexpr int kMaxTries = 1000;
constexpr size_t kNameMax = NAME_MAX;
constexpr char kPlayable[] = ".playable";

uint64_t path_hash(const std::string& path) { return std::hash<std::string>{}(path); }

struct Audited {
    std::string path;
    dev_t dev;
    ino_t ino;
};

// The audited folder that `real` (a path without links) or a folder above
// it is, or null.
const Audited* inside(const std::string& real, const std::vector<Audited>& roots) {
    for (size_t end = 1; end <= real.size(); ++end) {
        if (end < real.size() && real[end] != '/') continue;
        struct stat st;
        if (stat(real.substr(0, end).c_str(), &st) != 0) return nullptr;  // the rest does not exist yet
        for (const Audited& a : roots)
            if (a.dev == st.st_dev && a.ino == st.st_ino) return &a;
    }
    return nullptr;
}

// `real` is an audited folder, and not inside another.
bool is_audited(const std::string& real, const std::vector<Audited>& roots) {
    const Audited* a = inside(real, roots);
    struct stat st;
    return a && stat(real.c_str(), &st) == 0 && a->dev == st.st_dev && a->ino == st.st_ino;
}

std::string parent_of(const std::string& real) {
    size_t slash = real.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? "/" : real.substr(0, slash);
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Nothing there: no file, folder or link, dangling or not.
bool nothing_at(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

bool real_folder_at(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string remedy_folder_problem(const std::string& dir, const std::vector<std::string>& audited) {
    std::vector<Audited> roots;
    for (const std::string& a : audited) {
        struct stat st;
        if (stat(a.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) roots.push_back({a, st.st_dev, st.st_ino});
    }
    if (roots.empty() || dir.empty()) return "";
    std::string resolved = "/";
    if (dir[0] != '/') {
        std::unique_ptr<char, decltype(&free)> cwd(getcwd(nullptr, 0), &free);
        if (!cwd) return "the current folder cannot be named: " + std::string(std::strerror(errno));
        resolved = cwd.get();
    }
    const Audited* passed = nullptr;  // the first audited folder a name was looked up in
    for (const std::string& name : below_segments(dir)) {
        // ".." of an audited folder itself is where the audit found it; of
        // a folder inside one, wherever the author last moved that folder.
        if (!passed && !(name == ".." && is_audited(resolved, roots))) passed = inside(resolved, roots);
        if (name == "..") {
            resolved = parent_of(resolved);
            continue;
        }
        std::string next = joined(resolved, name);
        struct stat st;
        if (lstat(next.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            std::unique_ptr<char, decltype(&free)> target(realpath(next.c_str(), nullptr), &free);
            if (!target) return "the remedies' folder " + dir + " passes through a link that leads nowhere: " + next;
            next = target.get();
        }
        resolved = next;
    }
    if (const Audited* a = inside(resolved, roots))
        return "the remedies' folder " + dir + " lies inside the audited folder " + a->path;
    if (passed)
        return "the remedies' folder " + dir + " is reached through the audited folder " + passed->path +
               ", where a link could lead it anywhere";
    return "";
}

std::vector<std::string> below_segments(const std::string& below) {
    std::vector<std::string> out;
    for (size_t start = 0; start <= below.size();) {
        size_t slash = below.find('/', start);
        if (slash == std::string::npos) slash = below.size();
        std::string seg = below.substr(start, slash - start);
        if (!seg.empty() && seg != ".") out.push_back(seg);
        start = slash + 1;
    }
    return out;
}

std::string mirrored_folder(const std::string& segment, int n) {
    std::string mark = n > 1 ? "~" + std::to_string(n) : "";
    return readable_segment(segment, kNameMax - mark.size()) + mark;
}

std::string mirrored_file(const std::string& name, const std::string& extension, int n) {
    std::string stem = name.substr(0, name.size() - extension_of(name).size());
    std::string suffix = std::string(kPlayable) + (n > 1 ? "~" + std::to_string(n) : "") + safe_segment(extension, 32);
    return readable_segment(stem, kNameMax - suffix.size()) + suffix;
}

void place_remedy(FileReport& file, const std::string& below, RemedyFolder& folder) {
    file.remedy.clear();
    file.remedy_notes.clear();
    for (StreamReport& s : file.streams) s.remedy.clear();
    RemedyPlan plan;
    if (folder.dir.empty() || !file.readable || holds_no_samples(file) ||
        !plan_remedy(file.path, file.streams, folder.codec_change, plan))
        return;
    std::vector<std::string> segments = below_segments(below);
    if (segments.empty()) return;
    std::string at = folder.dir;
    while (at.size() > 1 && at.back() == '/') at.pop_back();
    // A folder below the remedies' one: a real folder there, or nothing yet;
    // never a file or a link.
    for (size_t k = 0; k + 1 < segments.size(); ++k) {
        int n = 1;
        for (; n <= kMaxTries; ++n) {
            std::string path = joined(at, mirrored_folder(segments[k], n));
            auto given = folder.handed_out.find(path_hash(path));
            bool free = (given == folder.handed_out.end() || given->second) && (real_folder_at(path) || nothing_at(path));
            if (free) {
                folder.handed_out[path_hash(path)] = true;
                at = path;
                break;
            }
        }
        if (n > kMaxTries) return;
    }
    std::string output;
    for (int n = 1; n <= kMaxTries && output.empty(); ++n) {
        std::string path = joined(at, mirrored_file(segments.back(), plan.extension, n));
        if (!folder.handed_out.count(path_hash(path)) && nothing_at(path)) output = path;
    }
    if (output.empty()) return;
    folder.handed_out[path_hash(output)] = false;
    file.remedy = shell_command({"mkdir", "-p", "--", at}) + " && " +
                  shell_command(ffmpeg_words(plan, file.path, output));
    for (size_t i : plan.mended) file.streams[i].remedy = file.remedy;
    file.remedy_notes = plan.notes;
}

}  // namespace probe
