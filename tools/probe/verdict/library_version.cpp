// SPDX-License-Identifier: Apache-2.0
// The version note is read from the mapped object in memory, so the answer
// is the library's own, whatever its file is called.
#include "verdict/library_version.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>

#include <cstring>

#include "svcp.h"

namespace probe {
namespace {

struct Search {
    uintptr_t address;
    std::string version;
};

size_t padded(size_t n) { return (n + 3) & ~size_t{3}; }

// The version in one PT_NOTE segment, or "" when no note of it is ours.
std::string version_in_notes(const unsigned char* at, size_t size) {
    const size_t name_size = sizeof SVCP_VERSION_NOTE_NAME;
    while (size >= sizeof(ElfW(Nhdr))) {
        ElfW(Nhdr) note;
        std::memcpy(&note, at, sizeof note);
        size_t name_end = sizeof note + padded(note.n_namesz);
        if (name_end < sizeof note || name_end > size || padded(note.n_descsz) > size - name_end) break;
        const char* name = reinterpret_cast<const char*>(at + sizeof note);
        const char* desc = reinterpret_cast<const char*>(at + name_end);
        if (note.n_type == SVCP_VERSION_NOTE_TYPE && note.n_namesz == name_size &&
            std::memcmp(name, SVCP_VERSION_NOTE_NAME, name_size) == 0)
            return std::string(desc, strnlen(desc, note.n_descsz));
        size_t step = name_end + padded(note.n_descsz);
        at += step;
        size -= step;
    }
    return "";
}

int search_object(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<Search*>(data);
    bool holds = false;
    for (int i = 0; i < info->dlpi_phnum && !holds; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        holds = ph.p_type == PT_LOAD && search->address >= start && search->address - start < ph.p_memsz;
    }
    if (!holds) return 0;
    for (int i = 0; i < info->dlpi_phnum && search->version.empty(); ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type == PT_NOTE)
            search->version = version_in_notes(reinterpret_cast<const unsigned char*>(info->dlpi_addr + ph.p_vaddr),
                                               ph.p_memsz);
    }
    return 1;
}

}  // namespace

LoadedLibrary loaded_library(const void* symbol) {
    LoadedLibrary library;
    Dl_info info{};
    if (dladdr(symbol, &info) && info.dli_fname) {
        // The executable itself (libsvcp.a linked in) may come without a name.
        const char* name = *info.dli_fname ? info.dli_fname : "/proc/self/exe";
        char resolved[PATH_MAX];
        library.path = realpath(name, resolved) ? resolved : name;
    }
    Search search{reinterpret_cast<uintptr_t>(symbol), ""};
    dl_iterate_phdr(search_object, &search);
    library.version = search.version;
    return library;
}

}  // namespace probe
