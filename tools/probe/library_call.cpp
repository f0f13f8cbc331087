/*
 * Puts one track's codec configuration to the library and turns the answer into a report.
 * check_track returns early for a track that already carries a problem, or whose FourCC maps to
 * neither an audio nor a video media type. Otherwise it calls the matching parser, gathers the
 * lines logged during the call, and derives the verdict from the result code: playable, refused or
 * error.
 */
#include "library_call.h"

#include <memory>

#include "log_capture.h"
#include "names.h"

namespace probe {
namespace {

constexpr char kSpecTag[] = SVCP_SPEC_LOG_TAG;
constexpr int kRefusalPriority = 4;  // the capability check writes its refusals at info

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

    // The library reads the bytes in place: hand it a copy of exactly their
    // size, so nothing past the end is there to be read by mistake.
    size_t n = r.track.bytes.size();
    // An empty configuration still allocates one byte, but the parser is then given a null pointer
    // and length 0.
    std::unique_ptr<unsigned char[]> copy(new unsigned char[n ? n : 1]);
    for (size_t i = 0; i < n; ++i) copy[i] = r.track.bytes[i];
    SConfigParserIn in{n ? copy.get() : nullptr, static_cast<uint32_t>(n), r.track.fourcc};

    // The result is dropped on purpose: this empties the capture, so the lines taken after the
    // call belong to this track alone.
    take_logged_lines();
    r.called = true;
    r.result = r.audio ? saud_config_parser(&in, &r.sound) : svid_config_parser(&in, &r.video);
    for (const LoggedLine& line : take_logged_lines()) {
        r.log.push_back(brief_form(line));
        // When several lines match, the last one becomes the reason.
        if (line.tag == kSpecTag && line.priority == kRefusalPriority) r.refusal = line.text;
    }

    if (r.result == SVCP_OK) {
        r.verdict = Verdict::Playable;
    } else if (r.result == SVCP_REFUSED) {
        r.verdict = Verdict::Refused;
        r.why = r.refusal.empty() ? "(no log line)" : r.refusal;
    } else {
        r.verdict = Verdict::Error;
        r.why = result_name(r.result);
    }
    return r;
}

}  // namespace probe
