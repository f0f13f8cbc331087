// SPDX-License-Identifier: Apache-2.0
#include "media/media_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace probe {
namespace {

// The module's place relative to the executable's folder, the same in the
// build tree and in an install (tools/CMakeLists.txt), and where an install
// put it, for a system without /proc.  Never a search: neither the
// environment nor the current folder chooses the code a worker runs.
constexpr char kFromExecutable[] = SVCP_PROBE_MEDIA_FROM_EXECUTABLE;
constexpr char kInstalled[] = SVCP_PROBE_MEDIA_INSTALLED;

constexpr char kEntry[] = "svcp_probe_media_module";

const MediaModule* g_module = nullptr;
std::string g_problem;  // why it could not be loaded, once tried
bool g_tried = false;

std::string beside_executable() {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof self - 1) return "";
    std::string path(self, static_cast<size_t>(n));
    size_t slash = path.find_last_of('/');
    if (path[0] != '/' || slash == std::string::npos) return "";
    return path.substr(0, slash + 1) + kFromExecutable;
}

const MediaModule* load(const std::string& path, std::string& problem) {
    // Global, so that a library preloaded in front of libavformat still
    // finds it as the next definition of what it wraps.  Lazy, as a program
    // linked with them binds them: FFmpeg's own libraries bind at load
    // (BIND_NOW) whatever is asked, and the rest of their dependencies
    // then cost only what a worker calls (the calls bound later need no
    // system call, so the sandbox lets them).
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_GLOBAL);
    if (!handle) {
        const char* why = dlerror();
        problem = "cannot load the media module: " + std::string(why ? why : path);
        return nullptr;
    }
    using Entry = const MediaModule* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(handle, kEntry));
    const MediaModule* m = entry ? entry() : nullptr;
    if (!m || !m->version || std::strcmp(m->version, SVCP_VERSION_STRING) != 0 || m->layout != kMediaModuleLayout) {
        problem = "cannot load the media module: " + path + " is not this svcp-probe's (" SVCP_VERSION_STRING ")";
        return nullptr;  // left loaded: unloading a library that ran its constructors is no safer
    }
    return m;
}

}  // namespace

void use_media_module(const MediaModule* linked) {
    g_module = linked;
    g_tried = true;
}

const MediaModule* media_module(std::string* problem) {
    if (!g_tried) {
        g_tried = true;
        std::string path = beside_executable();
        std::string why;
        if (path.empty()) path = kInstalled;
        g_module = load(path, why);
        if (!g_module) g_problem = why;
    }
    if (!g_module && problem) *problem = g_problem;
    return g_module;
}

}  // namespace probe
