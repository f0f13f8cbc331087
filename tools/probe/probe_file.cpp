// SPDX-License-Identifier: Apache-2.0
#include "probe_file.h"

#include <vector>

#include "media/file_tracks.h"
#include "media/media_module.h"
#include "media/names.h"
#include "verdict/library_call.h"

namespace probe {
namespace {

constexpr const char* kConfigTooLarge = "configuration larger than 1 MiB";  // kMaxConfigBytes

// The coded size the parameter sets give may round the container's up to
// whole macroblocks or coding tree blocks; anything else is a disagreement
// a player settles one way or the other.
bool same_picture(int stored, uint32_t coded) {
    // An unknown container size counts as agreement, so it never raises a warning. The test also
    // comes first because the cast to unsigned below is only meaningful for a positive value.
    if (stored <= 0 || static_cast<uint32_t>(stored) == coded) return true;
    // Each unit is tried by rounding the stored size up to its next multiple: 360 gives 368 for 16
    // and 384 for 32 and 64, so 368 or 384 passes and 352 does not. A coded size below the stored
    // one never matches.
    for (uint32_t unit : {16u, 32u, 64u})
        if ((static_cast<uint32_t>(stored) + unit - 1) / unit * unit == coded) return true;
    return false;
}

}  // namespace

// Width and height are tested separately, and one mismatch is enough to warn: 1920x1080 against
// 1920x1088 stays silent, against 1280x720 it does not. The library's record is only read after a
// call that returned SVCP_OK.
std::string size_disagreement(const StreamReport& s) {
    const ContainerFacts& c = s.track.container;
    if (s.audio || !s.called || s.result != SVCP_OK || c.stored_width <= 0 || c.stored_height <= 0) return "";
    if (same_picture(c.stored_width, s.video.width) && same_picture(c.stored_height, s.video.height)) return "";
    return "#" + std::to_string(s.track.index) + ": the container says " + std::to_string(c.stored_width) + "x" +
           std::to_string(c.stored_height) + ", the configuration's parameters " + std::to_string(s.video.width) +
           "x" + std::to_string(s.video.height) + "; a player may show either";
}

uint32_t raw_fourcc_from_extension(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder, as in "set.v1/clip". The npos test on the
    // slash must stay: npos is the largest size_t, so without it every bare file name would look
    // as if its dot came before a slash.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return 0;
    uint32_t fourcc = fourcc_from_text(path.substr(dot + 1));
    if (fourcc == 0 || chk_fcc2mt(fourcc) == 0) return 0;
    return fourcc;
}

FileReport whole_file_verdict(const std::string& path, Verdict verdict, const std::string& why) {
    FileReport report;
    report.path = path;
    report.readable = true;
    report.whole = true;
    report.whole_verdict = verdict;
    report.whole_why = why;
    return report;
}

FileReport probe_descriptor(int fd, const std::string& path, uint32_t forced_fourcc) {
    FileReport report;
    report.path = path;
    std::vector<TrackConfig> tracks;
    std::string problem;
    const MediaModule* media = media_module(&problem);
    if (!media) {
        report.problem = problem;
        return report;
    }
    // On failure the report goes back as it stands here, with no streams checked; readable is set
    // only once the tracks are in hand.
    if (!media->file_tracks(fd, path, forced_fourcc, report, tracks)) return report;
    report.readable = true;
    for (TrackConfig& t : tracks) {
        // Exactly kMaxConfigBytes still passes. Beyond it the bytes are dropped and the problem
        // text is set before check_track sees the track, so the stream keeps its place in the
        // report.
        if (t.bytes.size() > kMaxConfigBytes) {
            t.bytes = {};
            t.checked = true;  // an error of its own, whatever the codec
            t.problem = kConfigTooLarge;
        }
        report.streams.push_back(check_track(std::move(t)));
    }
    // Works on report.streams because the elements of tracks were moved from above. One stream can
    // add both warnings, the size one first.
    for (const StreamReport& s : report.streams) {
        std::string w = size_disagreement(s);
        if (!w.empty()) report.warnings.push_back(w);
        if (s.track.container.stand_in_configuration)
            report.warnings.push_back("#" + std::to_string(s.track.index) + ": stored as " +
                                      s.track.container.container_tag +
                                      " without its avcC: the configuration checked is libavformat's stand-in "
                                      "for AVC-Intra, not the stream's own, and no re-encode can read the "
                                      "stream right");
    }
    return report;  // its remedy is written by the audit, which knows where it goes
}

}  // namespace probe
