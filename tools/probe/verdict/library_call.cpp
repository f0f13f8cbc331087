// SPDX-License-Identifier: Apache-2.0
#include "verdict/library_call.h"

#include "media/aac_config_reader.h"
#include "media/media_module.h"
#include "media/picture_format.h"
#include "media/codec_table.h"
#include "media/names.h"
#include "verdict/library_answer.h"

namespace probe {
namespace {

// The probe's reading of the AudioSpecificConfig, keeping what libavformat
// found of SBR and PS that the config does not signal (implicit signalling).
void read_aac_facts(TrackConfig& t, const CodecRow& row) {
    AacFacts found = row.audio_facts(t.bytes, nullptr);
    if (!found.sbr && t.aac.implicit) {
        found.sbr = t.aac.sbr;
        found.ps = t.aac.ps;
        found.implicit = true;
        found.output_rate = t.aac.output_rate;
    }
    t.aac = found;
}

// H.273's code points by FFmpeg's names; 2 is "unspecified".
std::string colour_name(int code, const char* (*name)(int)) {
    constexpr int kUnspecified = 2;
    if (code < 0 || code == kUnspecified) return "";
    const char* n = name(code);
    return n ? n : "";
}

// What the container left unsaid, from the parameter sets and their VUI.
void read_picture_format(ContainerFacts& c, const PictureFormat& f) {
    if (c.bit_depth == 0) {
        c.bit_depth = f.bit_depth;
        c.chroma_format = f.chroma_format;
    }
    const MediaModule* m = media_module();
    if (!m) return;  // the worker that calls it has the module loaded
    if (c.primaries.empty()) c.primaries = colour_name(f.colour_primaries, m->colour_primaries_name);
    if (c.transfer.empty()) c.transfer = colour_name(f.transfer_characteristics, m->transfer_name);
    if (c.matrix.empty()) c.matrix = colour_name(f.matrix_coeffs, m->matrix_name);
}

}  // namespace

StreamReport check_track(TrackConfig track) {
    StreamReport r;
    r.track = std::move(track);
    if (!r.track.checked) {
        r.verdict = Verdict::NotChecked;
        r.why = r.track.codec + (r.track.container.attached_picture ? ", cover art" : "");
        return r;
    }
    if (!r.track.problem.empty()) {
        r.why = r.track.problem;
        return r;
    }
    r.media_type = chk_fcc2mt(r.track.fourcc);
    r.audio = is_audio_media_type(r.media_type);
    if (!r.audio && !is_video_media_type(r.media_type)) {
        r.why = "FourCC " + fourcc_text(r.track.fourcc) + " is not in the library's table";
        return r;
    }
    if (has_aac_facts(r.media_type)) read_aac_facts(r.track, *codec_row(r.media_type));
    ContainerFacts& c = r.track.container;
    if (!r.audio) read_picture_format(c, picture_format(r.track.codec, r.track.bytes));

    ask_library(r);
    return r;
}

}  // namespace probe
