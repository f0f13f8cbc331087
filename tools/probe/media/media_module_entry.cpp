// SPDX-License-Identifier: Apache-2.0
// The media module's one entry: the table of what it does for the probe.
#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/pixdesc.h>
}

#include "media/descriptor_input.h"
#include "media/file_tracks.h"
#include "media/libav_messages.h"
#include "media/media_module.h"

namespace probe {
namespace {

// The table carries plain ints and untyped pointers, so its header needs no FFmpeg type; the casts
// back to FFmpeg's own types are made here.
const char* primaries(int code) { return av_color_primaries_name(static_cast<AVColorPrimaries>(code)); }
const char* transfer(int code) { return av_color_transfer_name(static_cast<AVColorTransferCharacteristic>(code)); }
const char* matrix(int code) { return av_color_space_name(static_cast<AVColorSpace>(code)); }

// Pass only what muxer_for_file or muxer_named returned: the cast checks nothing.
const AVOutputFormat* muxer(const void* m) { return static_cast<const AVOutputFormat*>(m); }

const void* muxer_for_file(const char* file_name) { return av_guess_format(nullptr, file_name, nullptr); }
const void* muxer_named(const char* short_name) { return av_guess_format(short_name, nullptr, nullptr); }
const char* muxer_name(const void* m) { return m ? muxer(m)->name : nullptr; }
const char* muxer_extensions(const void* m) { return m ? muxer(m)->extensions : nullptr; }

// The codec's name is looked up first, so an unknown one gives -2 whatever the muxer.
int muxer_takes(const void* m, const char* codec) {
    const AVCodecDescriptor* d = avcodec_descriptor_get_by_name(codec);
    if (!d) return -2;
    int answer = avformat_query_codec(muxer(m), d->id, FF_COMPLIANCE_NORMAL);
    // A negative answer, an error code, folds to -1; a positive one other than 1 counts as no.
    return answer < 0 ? -1 : answer == 1 ? 1 : 0;
}

unsigned format_version() { return avformat_version(); }
const char* ffmpeg_version() { return av_version_info(); }

// Filled by position, so the order must be that of MediaModule's fields. Neighbours such as
// primaries, transfer and matrix share one type: swapped, they would still compile, and the layout
// number, made of sizes alone, would not change.
const MediaModule kModule = {
    SVCP_VERSION_STRING, kMediaModuleLayout,
    file_tracks, set_read_deadline, clear_read_deadline, read_deadline_passed,
    primaries, transfer, matrix,
    muxer_for_file, muxer_named, muxer_name, muxer_extensions, muxer_takes,
    format_version, ffmpeg_version,
};

}  // namespace
}  // namespace probe

// libavformat's log is held from the terminal from the module's first use,
// before any file is opened.
extern "C" __attribute__((visibility("default"))) const probe::MediaModule* svcp_probe_media_module() {
    // A function's static is initialised once, so later calls skip the hold.
    static const bool held = (probe::hold_media_library_messages(), true);
    (void)held;
    return &probe::kModule;
}
