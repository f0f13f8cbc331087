// SPDX-License-Identifier: Apache-2.0
#include "verdict/library_call.h"

#include <memory>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "media/aac_config_reader.h"
#include "media/picture_format.h"
#include "verdict/log_capture.h"
#include "media/names.h"
#include "verdict/verdict.h"

namespace probe {
namespace {

constexpr char kSpecTag[] = SVCP_SPEC_LOG_TAG;
constexpr int kRefusalPriority = 4;  // the capability check writes its refusals at info

// The channel count the record stands for: AAC reports channelConfiguration
// (ISO/IEC 14496-3 Table 1.19), which the probe's own reading of the
// AudioSpecificConfig turns into a count; RealAudio reports none.
int channel_count(const StreamReport& r) {
    if (!r.called || !r.audio || r.result != SVCP_OK) return -1;
    switch (r.media_type) {
    case SVCP_MT_AAC:
    case SVCP_MT_AAC2:
        if (r.track.aac.present) return r.track.aac.channels;
        return aac_channels_for_configuration(r.sound.channels);
    case SVCP_MT_RA1:
    case SVCP_MT_RA2: return -1;
    default: return static_cast<int>(r.sound.channels);
    }
}

// The probe's reading of the AudioSpecificConfig, keeping what libavformat
// found of SBR and PS that the config does not signal (implicit signalling).
void read_aac_facts(TrackConfig& t) {
    AacFacts found = read_audio_specific_config(t.bytes);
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
    auto primaries = [](int v) { return av_color_primaries_name(static_cast<AVColorPrimaries>(v)); };
    auto transfer = [](int v) { return av_color_transfer_name(static_cast<AVColorTransferCharacteristic>(v)); };
    auto matrix = [](int v) { return av_color_space_name(static_cast<AVColorSpace>(v)); };
    if (c.primaries.empty()) c.primaries = colour_name(f.colour_primaries, primaries);
    if (c.transfer.empty()) c.transfer = colour_name(f.transfer_characteristics, transfer);
    if (c.matrix.empty()) c.matrix = colour_name(f.matrix_coeffs, matrix);
}

}  // namespace

bool is_video_media_type(int media_type) {
    switch (media_type) {
    case SVCP_MT_MPEG4:
    case SVCP_MT_H264:
    case SVCP_MT_VC1:
    case SVCP_MT_WMV3:
    case SVCP_MT_VP8:
    case SVCP_MT_HEVC:
    case SVCP_MT_VP9: return true;
    default: return false;
    }
}

bool is_audio_media_type(int media_type) {
    switch (media_type) {
    case SVCP_MT_AAC:
    case SVCP_MT_AAC2:
    case SVCP_MT_WMA1:
    case SVCP_MT_WMA2:
    case SVCP_MT_WMA3:
    case SVCP_MT_RA1:
    case SVCP_MT_RA2: return true;
    default: return false;
    }
}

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
    if (r.media_type == SVCP_MT_AAC || r.media_type == SVCP_MT_AAC2) read_aac_facts(r.track);
    ContainerFacts& c = r.track.container;
    if (!r.audio) read_picture_format(c, picture_format(r.track.codec, r.track.bytes));

    // The library reads the bytes in place: hand it a copy of exactly their
    // size, so nothing past the end is there to be read by mistake.
    size_t n = r.track.bytes.size();
    std::unique_ptr<unsigned char[]> copy(new unsigned char[n ? n : 1]);
    for (size_t i = 0; i < n; ++i) copy[i] = r.track.bytes[i];
    SConfigParserIn in{n ? copy.get() : nullptr, static_cast<uint32_t>(n), r.track.fourcc};

    take_logged_lines();
    r.called = true;
    r.result = r.audio ? saud_config_parser(&in, &r.sound) : svid_config_parser(&in, &r.video);
    for (const LoggedLine& line : take_logged_lines()) {
        r.log.push_back(brief_form(line));
        if (line.tag == kSpecTag && line.priority == kRefusalPriority) r.refusal = line.text;
    }
    r.channels = channel_count(r);
    decide_verdict(r);
    return r;
}

}  // namespace probe
