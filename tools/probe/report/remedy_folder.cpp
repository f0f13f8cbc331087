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
#include "verdict/rendition_remedy.h"

namespace probe {
namespace {

// Tries of "name~2", "name~3", ... before a file goes without a remedy.
constexpr int kMaxTries = 1000;
constexpr size_t kNameMax = NAME_MAX;
constexpr char kPlayable[] = ".playable";
// Of the names one program is given, well within ARG_MAX beside the environment.
constexpr size_t kMostArgumentBytes = size_t{1} << 20;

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

namespace {

// The folders of `segments` but the last, mirrored below the remedies'
// folder: each a real folder there, or nothing yet; never a file or a link.
// False when no name is free.
bool free_folders(const std::vector<std::string>& segments, RemedyFolder& folder, std::string& at) {
    at = folder.dir;
    while (at.size() > 1 && at.back() == '/') at.pop_back();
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
        if (n > kMaxTries) return false;
    }
    return true;
}

// The first of `name(1)`, `name(2)`, ... in `at` that nothing holds and no
// earlier remedy took; "" when none is.
template <typename Name>
std::string free_name(RemedyFolder& folder, const std::string& at, Name name) {
    for (int n = 1; n <= kMaxTries; ++n) {
        std::string path = joined(at, name(n));
        if (!folder.handed_out.count(path_hash(path)) && nothing_at(path)) {
            folder.handed_out[path_hash(path)] = false;
            return path;
        }
    }
    return "";
}

void place_rendition_remedy(FileReport& file, RemedyFolder& folder) {
    RenditionRemedy plan;
    std::string why;
    if (!plan_rendition_remedy(file, folder.codec_change, plan, why)) {
        if (!why.empty()) file.warnings.push_back("no remedy rebuilds this rendition: " + why);
        return;
    }
    std::vector<std::string> segments = below_segments(file.rendition.media.playlist_below);
    std::string at;
    if (segments.empty() || !free_folders(segments, folder, at)) return;
    // The new rendition is a folder of its own, made by the command
    // (`mkdir` stops it where anything took the name meanwhile).
    std::string made = free_name(folder, at, [&](int n) { return mirrored_rendition_folder(segments.back(), n); });
    if (made.empty()) return;
    RenditionNames names = rendition_names(plan, rendition_file_name(segments.back()));
    // cat names them all, unless they are more than a program's arguments
    // may hold: then bash's own printf hands them to xargs, which runs cat
    // on as many at a time as it may, in order.
    const std::vector<std::string>& files = file.rendition.media.files;
    size_t bytes = 0;
    for (const std::string& f : files) bytes += f.size() + 1;
    std::vector<std::string> cat = {"cat", "--"};
    if (bytes > kMostArgumentBytes) cat = {"printf", "%s\\0"};
    cat.insert(cat.end(), files.begin(), files.end());
    std::string feed = shell_command(cat) + (bytes > kMostArgumentBytes ? " | xargs -0 cat --" : "");
    file.remedy = shell_command({"mkdir", "-p", "--", at}) + " && " + shell_command({"mkdir", "--", made}) +
                  " && " + feed + " | " + shell_command(rendition_ffmpeg_words(plan, "pipe:0", made + "/", names));
    for (size_t i : plan.streams.mended) file.streams[i].remedy = file.remedy;
    file.remedy_notes = plan.streams.notes;
}

}  // namespace

std::string mirrored_rendition_folder(const std::string& playlist, int n) {
    return mirrored_folder(playlist.substr(0, playlist.size() - extension_of(playlist).size()) + kPlayable, n);
}

std::string rendition_file_name(const std::string& name) { return readable_segment(name, kNameMax - 32); }

void place_remedy(FileReport& file, const std::string& below, RemedyFolder& folder) {
    file.remedy.clear();
    file.remedy_notes.clear();
    for (StreamReport& s : file.streams) s.remedy.clear();
    if (folder.dir.empty() || !file.readable || holds_no_samples(file)) return;
    if (file.rendition.present) {
        place_rendition_remedy(file, folder);
        return;
    }
    RemedyPlan plan;
    if (!plan_remedy(file.path, file.streams, folder.codec_change, plan)) return;
    std::vector<std::string> segments = below_segments(below);
    std::string at;
    if (segments.empty() || !free_folders(segments, folder, at)) return;
    std::string output = free_name(folder, at, [&](int n) { return mirrored_file(segments.back(), plan.extension, n); });
    if (output.empty()) return;
    file.remedy = shell_command({"mkdir", "-p", "--", at}) + " && " +
                  shell_command(ffmpeg_words(plan, file.path, output));
    for (size_t i : plan.mended) file.streams[i].remedy = file.remedy;
    file.remedy_notes = plan.notes;
}

}  // namespace probe
