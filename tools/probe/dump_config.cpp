/*
 * Writes the configuration bytes of a report's streams into one folder, a file for each stream
 * that has both bytes and a fourcc, and stops at the first write that fails.
 */
#include "dump_config.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "names.h"

namespace probe {
namespace {

// Only the file's own name goes into the output name, with anything but
// letters, digits, '-', '_' and '.' replaced, so no input name can place a
// file outside DIR.
std::string safe_name(const std::string& path) {
    std::string base = std::filesystem::path(path).filename().string();
    for (char& c : base) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '_' || c == '.';
        if (!ok) c = '_';
    }
    // Dots pass the filter above, so the two folder names need a test of their own; a path ending
    // in a slash has an empty file name.
    if (base.empty() || base == "." || base == "..") base = "_";
    return base;
}

}  // namespace

bool dump_configs(const FileReport& file, const std::string& dir, std::string& problem) {
    std::error_code ec;
    // An error here is not looked at: without the folder, the write below fails and reports it.
    std::filesystem::create_directories(dir, ec);
    for (const StreamReport& s : file.streams) {
        if (s.track.bytes.empty() || s.track.fourcc == 0) continue;
        std::string fourcc = fourcc_text(s.track.fourcc);
        // A dot would add a field to the dotted name, and a slash a folder.
        for (char& c : fourcc)
            if (c == ' ' || c == '.' || c == '/') c = '_';
        std::string name = safe_name(file.path) + ".s" + std::to_string(s.track.index) + "." + fourcc;
        std::string out_path = (std::filesystem::path(dir) / name).string();
        std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(s.track.bytes.data()),
                  static_cast<std::streamsize>(s.track.bytes.size()));
        // Covers a failed open too, since a write to a stream that did not open leaves it failed.
        if (!out) {
            problem = "cannot write " + out_path;
            return false;
        }
    }
    return true;
}

}  // namespace probe
