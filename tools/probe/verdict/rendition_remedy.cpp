// SPDX-License-Identifier: Apache-2.0
#include "verdict/rendition_remedy.h"

#include <cstdio>

#include "verdict/remedy_container.h"

namespace probe {
namespace {

// A key frame is forced on the first frame and on the first one a segment
// duration after the last forced, less this slack: EXTINF's six decimal
// places, not a frame, must not move a cut by a frame.
constexpr double kCutSlack = 0.0005;

std::string decimal_seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", s);
    return text;
}

// '%' stands for itself in a name the HLS muxer numbers.
std::string as_pattern(const std::string& s) {
    std::string out;
    for (char c : s) out += c == '%' ? std::string("%%") : std::string(1, c);
    return out;
}

}  // namespace

bool plan_rendition_remedy(const FileReport& r, CodecChange change, RenditionRemedy& plan, std::string& why) {
    plan = RenditionRemedy{};
    const RenditionFacts& f = r.rendition;
    const RenditionMedia& m = f.media;
    if (!f.present || !r.readable) return false;
    if (!plan_remedy(m.playlist_below, r.streams, change, plan.streams)) return false;  // nothing a re-encode mends
    plan.muxer = f.ladder;
    if (plan.muxer != "hls" && plan.muxer != "dash") return false;
    if (!m.problem.empty()) {
        why = m.problem;
        return false;
    }
    if (m.files.size() < (m.init ? 2u : 1u) || m.durations.empty()) {
        why = "its playlist names no segment";
        return false;
    }
    std::string demuxer = r.streams.empty() ? "" : r.streams[0].track.container.format;
    plan.demuxer = demuxer.substr(0, demuxer.find(','));
    plan.fmp4 = m.init;
    if (plan.demuxer != (plan.fmp4 ? "mov" : "mpegts") || (plan.muxer == "dash" && !plan.fmp4)) {
        why = plan.muxer == "dash" ? "its segments are not fragmented MP4"
                                   : "its segments are neither MPEG-TS nor fragmented MP4 behind an EXT-X-MAP";
        return false;
    }
    plan.segment_duration = m.durations[0];
    plan.first_number = m.media_sequence;
    plan.vod = m.vod;
    for (size_t k = 0; k < plan.streams.mended.size(); ++k)
        if (!r.streams[plan.streams.mended[k]].audio) {
            plan.key_frames_at = plan.streams.mended_outputs[k];
            break;
        }
    return true;
}

RenditionNames rendition_names(const RenditionRemedy& plan, const std::string& safe_playlist_name) {
    std::string name = safe_playlist_name.empty() ? "rendition" : safe_playlist_name;
    std::string stem = name.substr(0, name.size() - extension_of(name).size());
    if (stem.empty()) stem = "rendition";
    RenditionNames n;
    if (plan.muxer == "dash") {
        for (char& c : stem)
            if (c == '$') c = '_';  // a template's identifiers stand between '$'
        n.playlist = stem + ".mpd";
        n.segments = stem + "_$Number%05d$.m4s";
        n.init = stem + "_init.m4s";
        return n;
    }
    n.playlist = stem + ".m3u8";
    n.segments = stem + "_%05d" + (plan.fmp4 ? ".m4s" : ".ts");
    n.init = plan.fmp4 ? stem + "_init.mp4" : "";
    return n;
}

std::vector<std::string> rendition_ffmpeg_words(const RenditionRemedy& plan, const std::string& input,
                                                const std::string& folder, const RenditionNames& names) {
    // -copyts: the source's timestamps, not a timeline from 0; the MPEG-TS
    // muxer is told to add no delay of its own to them.
    std::vector<std::string> w = {"ffmpeg", "-n", "-copyts"};
    w.insert(w.end(), plan.streams.input_options.begin(), plan.streams.input_options.end());
    w.insert(w.end(), {"-f", plan.demuxer, "-i", input});
    w.insert(w.end(), plan.streams.output_options.begin(), plan.streams.output_options.end());
    if (plan.key_frames_at >= 0)
        w.insert(w.end(), {"-force_key_frames:" + std::to_string(plan.key_frames_at),
                           "expr:if(isnan(prev_forced_t),1,gte(t,prev_forced_t+" +
                               decimal_seconds(plan.segment_duration - kCutSlack) + "))"});
    if (plan.muxer == "dash") {
        // Its segments and initialisation segment go beside the manifest.
        w.insert(w.end(), {"-f", "dash", "-seg_duration", decimal_seconds(plan.segment_duration), "-use_template",
                           "1", "-use_timeline", "1", "-init_seg_name", names.init, "-media_seg_name", names.segments,
                           "file:" + folder + names.playlist});
        return w;
    }
    w.insert(w.end(), {"-f", "hls", "-hls_time", decimal_seconds(plan.segment_duration), "-hls_list_size", "0",
                       "-start_number", std::to_string(plan.first_number)});
    if (plan.vod) w.insert(w.end(), {"-hls_playlist_type", "vod"});
    if (plan.fmp4)
        w.insert(w.end(), {"-hls_segment_type", "fmp4", "-hls_fmp4_init_filename", names.init});
    else
        w.insert(w.end(), {"-hls_segment_options", "mpegts_copyts=1"});
    w.insert(w.end(), {"-hls_segment_filename", "file:" + as_pattern(folder) + names.segments,
                       "file:" + folder + names.playlist});
    return w;
}

}  // namespace probe
