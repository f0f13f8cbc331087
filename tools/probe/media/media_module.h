// SPDX-License-Identifier: Apache-2.0
// The half of the probe that reads media through libavformat, libavcodec and
// libavutil, kept in a module of its own (svcp-probe-media.so) that a worker
// loads after its fork and before its sandbox.  The audit itself, and a run
// with nothing to read, never load FFmpeg's libraries (with their hundred
// and more dependencies, most of a run's fixed cost).  Everything the rest of
// the probe asks of them goes through this table.
#ifndef SVCP_TOOLS_PROBE_MEDIA_MEDIA_MODULE_H
#define SVCP_TOOLS_PROBE_MEDIA_MEDIA_MODULE_H

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "probe.h"

namespace probe {

struct MediaModule {
    // The build the module belongs to: a module of another version, or
    // whose records lie otherwise (kMediaModuleLayout), is not used.
    const char* version;
    uint64_t layout;

    // The file's tracks, each with its configuration bytes: one raw
    // configuration (forced_fourcc, or a FourCC extension whose content is
    // no media libavformat recognises) or a media file's streams.  False
    // when the report is complete as it is: `problem` (unreadable), a file
    // judged whole (a playlist, a container the probe does not demux).
    bool (*file_tracks)(int fd, const std::string& path, uint32_t forced_fourcc, FileReport& report,
                        std::vector<TrackConfig>& tracks);
    // This thread's reads give up at the deadline (libavformat's interrupt
    // callback and the descriptor reader).
    void (*set_read_deadline)(std::chrono::steady_clock::time_point deadline);
    void (*clear_read_deadline)();
    bool (*read_deadline_passed)();

    // H.273 code points by FFmpeg's names (colour_primaries,
    // transfer_characteristics, matrix_coeffs); null for one it has no name for.
    const char* (*colour_primaries_name)(int code);
    const char* (*transfer_name)(int code);
    const char* (*matrix_name)(int code);

    // The muxers, opaque: the one libavformat guesses for a file name, the
    // one of a short name, its name and extensions ("mp4,m4a"), and whether
    // it takes a codec (by FFmpeg's codec name): 1 yes, 0 no, -1 it cannot
    // tell, -2 no codec of that name.
    const void* (*muxer_for_file)(const char* file_name);
    const void* (*muxer_named)(const char* short_name);
    const char* (*muxer_name)(const void* muxer);
    const char* (*muxer_extensions)(const void* muxer);
    int (*muxer_takes)(const void* muxer, const char* codec);

    // libavformat's version (AV_VERSION_INT) and FFmpeg's ("5.1.6-0+deb12u1").
    unsigned (*avformat_version)();
    const char* (*ffmpeg_version)();
};

// The sizes of the records that cross the table, as this build lays them out.
constexpr uint64_t kMediaModuleLayout = uint64_t{sizeof(MediaModule)} | uint64_t{sizeof(FileReport)} << 16 |
                                        uint64_t{sizeof(TrackConfig)} << 32 | uint64_t{sizeof(ContainerFacts)} << 48;

// The table, the module loaded on the first call (where it lies beside the
// executable, see media_module.cpp); null with the reason in `problem` when
// it cannot be.  Loaded once a process; a worker calls it before its sandbox
// shuts the file system.
const MediaModule* media_module(std::string* problem = nullptr);

// Where the media half is linked into the program (the unit tests), its
// table, used instead of loading the module.
void use_media_module(const MediaModule* linked);

}  // namespace probe

#endif
