// SPDX-License-Identifier: Apache-2.0
#include "verdict/remedy_container.h"

#include <iterator>

#include "media/muxer_answers.h"

namespace probe {
namespace {

// Tried after the input's own name and its family's, in this order.
constexpr const char* kFallbacks[] = {".mp4", ".mkv"};

// The usual name of the files a demuxer reads, where it reads several kinds.
struct Family {
    const char* demuxer;
    const char* extension;
};
constexpr Family kFamilies[] = {
    {"matroska,webm", ".mkv"},
    {"mov,mp4,m4a,3gp,3g2,mj2", ".mp4"},
};

// The family's extension, else the first of the muxer of the demuxer's first name.
std::string family_extension(const std::string& demuxer) {
    for (const Family& f : kFamilies)
        if (demuxer == f.demuxer) return f.extension;
    std::string first = demuxer.substr(0, demuxer.find(','));
    std::string extensions = first.empty() ? "" : muxer_extensions(first);
    if (extensions.empty()) return "";
    return "." + extensions.substr(0, extensions.find(','));
}

// The file name libavformat guesses an extension's muxer by; "" for none.
std::string muxer_for(const std::string& extension) { return extension.empty() ? "" : "x" + extension; }

bool takes(const std::string& file_name, const std::vector<OutputStream>& streams, bool inputs_own) {
    if (file_name.empty() || muxer_of_file(file_name).empty()) return false;
    for (const OutputStream& s : streams) {
        int answer = muxer_takes(file_name, s.codec);
        if (answer == -2) continue;  // no codec libavcodec knows by that name
        bool held_already = inputs_own && s.as_held && (answer < 0 || s.attached_picture);
        if (answer != 1 && !held_already) return false;
    }
    return true;
}

}  // namespace

std::string extension_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return has_ext ? path.substr(dot) : "";
}

std::string muxer_of(const std::string& extension) {
    std::string name = muxer_for(extension);
    return name.empty() ? "" : muxer_of_file(name);
}

std::string output_extension(const std::string& path, const std::string& demuxer,
                             const std::vector<OutputStream>& streams) {
    std::string own = extension_of(path);
    if (takes(muxer_for(own), streams, true)) return own;
    std::string family = family_extension(demuxer);
    if (family != own && takes(muxer_for(family), streams, false)) return family;
    for (const char* e : kFallbacks)
        if (takes(muxer_for(e), streams, false)) return e;
    return kFallbacks[std::size(kFallbacks) - 1];
}

}  // namespace probe
