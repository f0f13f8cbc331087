// SPDX-License-Identifier: Apache-2.0
#include "verdict/remedy.h"

#include <algorithm>

#include "media/names.h"
#include "verdict/remedy_container.h"
#include "verdict/remedy_target.h"
#include "verdict/verdict.h"

namespace probe {
namespace {

// The reasons a re-encode mends: every video one (profile, chroma format, bit
// depth, interlacing, size, GMC, H.263+) by one re-encode with the filters
// the stream needs, AAC's object type by AAC LC.
enum class Mend { None, Video, AacObjectType };

Mend mend_for(const StreamReport& s) {
    if (s.verdict != Verdict::NotPlayable) return Mend::None;
    switch (s.refused_by) {
    case Refuser::LargestPicture:
    case Refuser::CapabilityCheck: return Mend::Video;  // its refusals are profile, interlacing, GMC
    case Refuser::HeaderCheck:
        if (rejected_profile(s).empty()) return Mend::None;  // damaged, not a profile to change
        if (!s.audio) return Mend::Video;
        // Only AAC has an object type to change; another audio codec needs a
        // container of its own choosing.
        return s.media_type == SVCP_MT_AAC || s.media_type == SVCP_MT_AAC2 ? Mend::AacObjectType : Mend::None;
    default: return Mend::None;
    }
}

constexpr RemedyTarget kAacLowComplexity{"aac", "mp4a", "aac -profile:@ aac_low", 0};

void picture_size(const StreamReport& s, uint32_t& width, uint32_t& height);

// What the remedy does with the stream, and to what it re-encodes it.
Mend planned(const StreamReport& s, CodecChange change, TargetChoice& choice) {
    Mend mend = s.track.raw ? Mend::None : mend_for(s);
    if (mend == Mend::AacObjectType) choice.target = kAacLowComplexity;
    if (mend != Mend::Video) return mend;
    SourcePicture source;
    source.bit_depth = s.track.container.bit_depth;
    source.hdr = !hdr_of(s.track.container.transfer).empty();
    picture_size(s, source.width, source.height);
    return choose_target(s.media_type, source, change, choice) ? mend : Mend::None;
}

// The words of options written with spaces ("-c:0 libx264 -profile:0 high").
void add_words(std::vector<std::string>& words, const std::string& options) {
    size_t from = 0;
    for (size_t at; from < options.size(); from = at + 1) {
        at = options.find(' ', from);
        if (at == std::string::npos) at = options.size();
        if (at > from) words.push_back(options.substr(from, at - from));
    }
}

std::string with_stream(const std::string& options, int index) {
    std::string out, n = std::to_string(index);
    for (char c : options) out += c == '@' ? n : std::string(1, c);
    return out;
}

// The coded picture as the record or, where it holds none, libavformat gives
// it: the decoder's limit applies to it, whatever the display matrix turns.
void picture_size(const StreamReport& s, uint32_t& width, uint32_t& height) {
    width = s.video.width;
    height = s.video.height;
    if (width == 0 || height == 0) {
        width = static_cast<uint32_t>(s.track.container.width);
        height = static_cast<uint32_t>(s.track.container.height);
    }
}

// scale within the largest picture in the stream's own orientation, keeping
// its aspect ratio and even dimensions; "" when the picture fits already.
std::string scale_filter(const StreamReport& s, uint32_t target_fourcc) {
    LargestPicture limit;
    uint32_t width, height;
    picture_size(s, width, height);
    if (!largest_picture(target_fourcc, limit) || fits(limit, width, height)) return "";
    bool portrait = height > width;
    uint32_t w = portrait ? limit.exchanged_width : limit.width;
    uint32_t h = portrait ? limit.exchanged_height : limit.height;
    return "scale=w=" + std::to_string(w) + ":h=" + std::to_string(h) +
           ":force_original_aspect_ratio=decrease:force_divisible_by=2";
}

// PQ (SMPTE ST 2084) and HLG (ARIB STD-B67) need more than 8 bits: where
// the target has only 8, the picture is tone-mapped to BT.709 and tagged so,
// rather than left 8-bit under an HDR transfer.
bool hdr_to_sdr(const StreamReport& s, const RemedyTarget& target) {
    const std::string& transfer = s.track.container.transfer;
    return target.bit_depth <= 8 && !hdr_of(transfer).empty();
}
constexpr char kToneMap[] =
    "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=hable:desat=0,"
    "zscale=t=bt709:m=bt709:r=tv,format=yuv420p";
constexpr char kBt709Tags[] = " -color_primaries:@ bt709 -color_trc:@ bt709 -colorspace:@ bt709";

uint32_t rounded_up(uint32_t v, uint32_t multiple) { return multiple > 1 ? (v + multiple - 1) / multiple * multiple : v; }

// pad to the smallest picture the encoder takes (a 1x1 picture, odd sizes
// in 4:2:0), the picture at the top left; "" when it takes the picture as it is.
std::string pad_filter(const StreamReport& s, const RemedyTarget& target) {
    uint32_t width, height;
    picture_size(s, width, height);
    const EncoderNeeds& needs = encoder_needs(target);
    if (width == 0 || height == 0) return "";
    uint32_t w = std::max(rounded_up(width, needs.multiple), needs.least_width);
    uint32_t h = std::max(rounded_up(height, needs.multiple), needs.least_height);
    if (w == width && h == height) return "";
    return "pad=w=" + std::to_string(w) + ":h=" + std::to_string(h);
}

// Every filter the stream needs, whatever decided first: a re-encode that
// mends the profile must not leave it interlaced, too large, too small or
// mistagged.  yadif deinterlaces only the frames flagged interlaced, so a
// progressive stream flagged interlaced as a whole loses nothing to it.
std::string video_filters(const StreamReport& s, const RemedyTarget& target) {
    std::vector<std::string> filters;
    if (s.video.interlaced || s.track.container.interlaced) filters.push_back("yadif=deint=interlaced");
    if (hdr_to_sdr(s, target)) filters.push_back(kToneMap);
    std::string scale = scale_filter(s, fourcc_from_text(target.fourcc));
    if (!scale.empty()) filters.push_back(scale);
    std::string pad = scale.empty() ? pad_filter(s, target) : "";  // a scaled picture is even and large already
    if (!pad.empty()) filters.push_back(pad);
    std::string joined;
    for (const std::string& f : filters) joined += (joined.empty() ? "" : ",") + f;
    return joined;
}

// The rate control of the target's encoder for output stream `n`: the
// table's, and the source's bit rate where the encoder takes one (a rate of
// 4 bits a pixel a second where the container states none, about what a
// camera writes).
std::string rate_control(const StreamReport& s, const RemedyTarget& target, int n) {
    const EncoderNeeds& needs = encoder_needs(target);
    std::string rate = with_stream(needs.rate, n);
    if (needs.rate_of_source) {
        uint32_t width, height;
        picture_size(s, width, height);
        int64_t bits = s.track.container.bit_rate > 0 ? s.track.container.bit_rate : int64_t{4} * width * height;
        rate += " -b:" + std::to_string(n) + " " + std::to_string(std::max<int64_t>(bits, 100000));
    }
    return rate;
}

// A data stream (a QuickTime timecode track, tmcd; Sony's rtmd) holds no
// codec a muxer takes by -c copy: the remedy leaves it out, and says so.
bool left_out(const StreamReport& s) { return s.track.container.kind == "data"; }

std::string left_out_note(const StreamReport& s) {
    const std::string& codec = s.track.codec;
    bool named = !codec.empty() && codec != "none" && codec != "unknown";
    return "data stream #" + std::to_string(s.track.index) + (named ? " (" + codec + ")" : "") +
           " left out: the container written holds no such stream";
}

}  // namespace

bool plan_remedy(const std::string& path, const std::vector<StreamReport>& streams, CodecChange change,
                 RemedyPlan& plan) {
    plan = RemedyPlan{};
    plan.output_options = {"-map", "0", "-c", "copy"};
    std::vector<OutputStream> written;
    bool rotated = false;
    std::string demuxer;
    int dropped = 0;  // streams left out so far: an output stream's index is its input's less these
    for (const StreamReport& s : streams) {
        if (demuxer.empty()) demuxer = s.track.container.format;
        if (s.track.raw) return false;
        const ContainerFacts& c = s.track.container;
        if (!c.encryption.empty()) return false;  // an encrypted stream is neither decoded nor copied to play
        if (left_out(s)) {
            if (dropped++ == 0) plan.output_options.insert(plan.output_options.begin() + 2, {"-map", "-0:d"});
            plan.notes.push_back(left_out_note(s));
            continue;
        }
        OutputStream out{s.track.codec, true, c.attached_picture};
        TargetChoice choice;
        Mend mend = planned(s, change, choice);
        // ffmpeg decodes it with the same stand-in: what it writes is no picture of the stream.
        if (mend != Mend::None && c.stand_in_configuration) return false;
        const RemedyTarget& target = choice.target;
        if (!choice.note.empty()) plan.notes.push_back("#" + std::to_string(s.track.index) + ": " + choice.note);
        if (mend != Mend::None) {
            const int i = s.track.index - dropped;
            const std::string n = std::to_string(i);
            add_words(plan.output_options, "-c:" + n + " " + with_stream(target.options, i));
            if (mend == Mend::Video) add_words(plan.output_options, rate_control(s, target, i));
            std::string filters = mend == Mend::Video ? video_filters(s, target) : "";
            if (!filters.empty()) plan.output_options.insert(plan.output_options.end(), {"-filter:" + n, filters});
            if (mend == Mend::Video && hdr_to_sdr(s, target)) add_words(plan.output_options, with_stream(kBt709Tags, i));
            out = {target.codec, s.track.codec == target.codec, false};
            rotated = rotated || (mend == Mend::Video && c.rotation != 0);
            plan.mended.push_back(static_cast<size_t>(&s - streams.data()));
            plan.mended_outputs.push_back(i);
        }
        written.push_back(out);
    }
    if (plan.mended.empty()) {
        plan.notes.clear();
        return false;
    }
    // -autorotate 0 scales the coded picture, whose size the decoder's limit
    // is about, and keeps the display matrix for the player.
    if (rotated) plan.input_options = {"-autorotate", "0"};
    plan.extension = output_extension(path, demuxer, written);
    return true;
}

std::vector<std::string> ffmpeg_words(const RemedyPlan& plan, const std::string& input, const std::string& output) {
    // -n: never overwrite a file already there (the caller picks a free name;
    // this is for the name taken between then and the run).
    std::vector<std::string> words = {"ffmpeg", "-n"};
    words.insert(words.end(), plan.input_options.begin(), plan.input_options.end());
    words.insert(words.end(), {"-i", "file:" + input});
    words.insert(words.end(), plan.output_options.begin(), plan.output_options.end());
    words.push_back("file:" + output);
    return words;
}

}  // namespace probe
