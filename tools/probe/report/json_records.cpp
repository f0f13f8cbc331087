// SPDX-License-Identifier: Apache-2.0
#include "report/json_records.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "media/codec_table.h"
#include "media/names.h"
#include "media/picture_headers.h"
#include "report/report.h"
#include "report/text_safety.h"
#include "verdict/dolby_vision.h"

namespace probe {
namespace {

// Turns a finished FileReport, or the totals of a run, into the JSON objects of the output.
// file_record writes the file's own keys and calls stream_json for each stream, which adds the
// audio or video keys when the library was called, then the picture facts and the container's
// account. A value that is unknown or does not apply is mostly written as null, while some keys
// appear only where they apply. The helpers share no state, but file_record has to run while the
// streams still hold their configuration bytes, because their size and the source format are read
// from them.
const char* verdict_key(Verdict v) {
    switch (v) {
    case Verdict::Playable: return "playable";
    case Verdict::NotPlayable: return "not playable";
    case Verdict::NotChecked: return "not checked";
    // Verdict::Error lands here together with any value not named above, so a new enumerator reads
    // as "error" until it gets a case.
    default: return "error";
    }
}

// Zero means unknown here: a width of 0 becomes null. Use count_or_null where 0 is a real value,
// since it turns only negatives into null.
Json positive_or_null(long long n) { return n > 0 ? Json(n) : Json(nullptr); }
Json count_or_null(long long n) { return n >= 0 ? Json(n) : Json(nullptr); }

bool is_aac(const StreamReport& s) { return has_aac_facts(s.media_type); }

// Where the library reads interlacing: MPEG-4 Part 2's layer, H.264's
// frame_mbs_only_flag, VC-1's INTERLACE.
bool record_reads_interlacing(const StreamReport& s) {
    // The lookup may find no entry; the answer is then false and the record's "interlaced" is null
    // rather than false.
    const StreamCodec* c = stream_codec(s.media_type, s.track.codec);
    return c && c->reads_interlacing;
}

// The level's name, the same form for every codec: "3.1", "1b", MPEG-4 Part
// 2's "4a"; "L<value>" for a coded value that names no level.
Json level_name_of(const StreamReport& s) {
    if (!record_has_level(s)) return nullptr;
    std::string name = level_name(s.media_type, s.video.level, level_1b(s));
    return name.empty() ? "L" + std::to_string(s.video.level) : name;
}

Json container_json(const ContainerFacts& c) {
    if (!c.present) return nullptr;
    Json o;
    o["kind"] = c.kind;
    o["attached_picture"] = c.attached_picture;
    if (c.kind == "video") {
        o["width"] = positive_or_null(c.width);
        o["height"] = positive_or_null(c.height);
        o["pix_fmt"] = text_or_null(c.pix_fmt);
        // Null keeps "field order not known" apart from false, which says the pictures are known
        // to be progressive.
        o["interlaced"] = c.field_order_known ? Json(c.interlaced) : Json(nullptr);
    }
    if (c.kind == "audio") {
        o["sample_rate"] = positive_or_null(c.sample_rate);
        o["channels"] = positive_or_null(c.channels);
    }
    // Profile and level may be 0 and still be known, so only a negative number becomes null.
    o["profile"] = count_or_null(c.profile);
    o["profile_name"] = text_or_null(c.profile_name);
    o["level"] = count_or_null(c.level);
    return o;
}

// A measured value (a chromaticity, a luminance) to the six significant
// digits its source gives.
double six_digits(double v) {
    char text[32];
    // Going through text drops the digits beyond the sixth: 0.680000007 prints as "0.68" and is
    // read back as the double nearest 0.68, which the record then shows as 0.68. Both calls use
    // the same locale's decimal point, so they agree.
    std::snprintf(text, sizeof text, "%.6g", v);
    return std::strtod(text, nullptr);
}

Json dolby_vision_json(const DolbyVisionFacts& dv) {
    if (!dv.present) return nullptr;
    Json o;
    o["profile"] = dv.profile;
    o["level"] = dv.level;
    o["compatibility_id"] = dv.compatibility;
    o["rpu"] = dv.rpu;
    o["el"] = dv.el;
    o["bl"] = dv.bl;
    o["name"] = dolby_vision_name(dv);
    o["plays"] = dolby_vision_plays(dv);
    return o;
}

Json mastering_json(const Hdr10Facts& h) {
    if (!h.mastering) return nullptr;
    // Starts as an array because a default Json is null; the values go in as one flat list, in the
    // order they are held.
    Json primaries = Json::array();
    for (double p : h.primaries) primaries.push_back(six_digits(p));
    Json o;
    o["primaries"] = std::move(primaries);
    // A braced list of two numbers becomes a JSON array; it would become an object only if its
    // elements were themselves pairs starting with a string.
    o["white_point"] = {six_digits(h.white_point[0]), six_digits(h.white_point[1])};
    o["min_luminance"] = six_digits(h.min_luminance);
    o["max_luminance"] = six_digits(h.max_luminance);
    return o;
}

Json light_level_json(const Hdr10Facts& h) {
    if (!h.light_level) return nullptr;
    Json o;
    o["max_cll"] = h.max_cll;
    o["max_fall"] = h.max_fall;
    return o;
}

// The facts beside the profile that decide playback, each a field of its
// own, and the container's frame rate.
void add_picture_facts(Json& o, const ContainerFacts& c) {
    o["bit_depth"] = positive_or_null(c.bit_depth);
    o["chroma_format"] = text_or_null(c.chroma_format);
    o["rotation"] = c.rotation;
    o["transfer"] = text_or_null(c.transfer);
    o["primaries"] = text_or_null(c.primaries);
    o["matrix"] = text_or_null(c.matrix);
    o["hdr"] = text_or_null(hdr_kind(c));
    o["dolby_vision"] = dolby_vision_json(c.dolby_vision);
    o["mastering_display"] = mastering_json(c.hdr10);
    o["content_light_level"] = light_level_json(c.hdr10);
    // The finite test stops an infinite rate, which passes the first test; NaN already fails it.
    // An attached picture is a still, so its rate would mean nothing.
    bool rate = c.frame_rate > 0 && std::isfinite(c.frame_rate) && !c.attached_picture;
    // Rounds to thousandths: 30000/1001 is 29.97002997, times 1000 rounds to 29970, and the record
    // says 29.97.
    o["frame_rate"] = rate ? Json(std::round(c.frame_rate * 1000) / 1000) : Json(nullptr);
}

std::string stream_type(const StreamReport& s) {
    // Once the library was called, the kind of call decides, even if the container names another
    // kind.
    if (s.called) return s.audio ? "audio" : "video";
    if (s.track.container.present) return s.track.container.kind;
    return "unknown";
}

void add_audio_record(Json& o, const StreamReport& s) {
    const AacFacts& aac = s.track.aac;
    bool filled = record_filled(s);
    // The AAC reader keeps the object type it refused.
    std::string format_name = audio_format_name(s.media_type, s.sound.format);
    // A format that is not 0 is written even when the record was not filled, so a refused stream
    // still shows which object type it had.
    o["format"] = filled || s.sound.format ? Json(s.sound.format) : Json(nullptr);
    o["format_name"] = text_or_null(format_name);
    o["sample_rate"] = filled ? Json(s.sound.sample_rate) : Json(nullptr);
    o["channels"] = count_or_null(s.channels);
    // For AAC this is the coded configuration number, not a count of speakers, which "channels"
    // gives from another field: configuration 7 stands for eight channels.
    o["channel_configuration"] = is_aac(s) && filled ? Json(s.sound.channels) : Json(nullptr);
    o["output_sample_rate"] = is_aac(s) && aac.output_rate ? Json(aac.output_rate) : Json(nullptr);
    o["sbr"] = is_aac(s) ? Json(aac.sbr) : Json(nullptr);
    o["ps"] = is_aac(s) ? Json(aac.ps) : Json(nullptr);
    // Null for other codecs and also for AAC with neither SBR nor PS, where there is nothing to
    // signal; with either one set, the implicit flag picks the word.
    o["sbr_signalling"] = !is_aac(s) || (!aac.sbr && !aac.ps) ? Json(nullptr)
                                                               : Json(aac.implicit ? "implicit" : "explicit");
}

void add_video_record(Json& o, const StreamReport& s) {
    const android::SVidConfigParserOut& v = s.video;
    bool filled = record_filled(s);
    // Looked up by codec alone, unlike of_type below, which also takes the media type. A codec
    // without an entry counts as having a profile.
    const StreamCodec* codec = stream_codec(s.track.codec);
    bool h263 = codec && !codec->record_has_profile;  // the picture's source format in its place
    o["width"] = filled ? Json(v.width) : Json(nullptr);
    o["height"] = filled ? Json(v.height) : Json(nullptr);
    o["profile"] = filled && !h263 ? Json(v.profile) : Json(nullptr);
    o["profile_name"] = filled && !h263 ? text_or_null(profile_name(s.media_type, v.profile)) : Json(nullptr);
    o["level"] = record_has_level(s) ? Json(v.level) : Json(nullptr);
    o["level_name"] = level_name_of(s);
    const StreamCodec* of_type = stream_codec(s.media_type, s.track.codec);
    // The key exists only for codecs whose level field carries a bit depth code; for the others it
    // is left out, not null.
    if (of_type && of_type->level == LevelKept::BitDepthCode)
        o["bit_depth_code"] = filled ? Json(v.level) : Json(nullptr);
    o["sar"] = filled && v.sar ? Json(sar_text(v.sar)) : Json(nullptr);
    // False is written only where the library reads interlacing for this codec; elsewhere the
    // field says nothing, so null stands in.
    o["interlaced"] = filled && record_reads_interlacing(s) ? Json(v.interlaced != 0) : Json(nullptr);
    bool partitioned = of_type && of_type->record_has_data_partitioned;
    o["data_partitioned"] = filled && partitioned ? Json(v.data_partitioned != 0) : Json(nullptr);
    // Taken from the configuration bytes rather than the library's record, so it does not wait for
    // `filled` as the keys above do.
    if (h263) o["source_format"] = text_or_null(h263_source_format_name(h263_source_format(s.track.bytes)));
}

Json stream_json(const StreamReport& s) {
    Json o;
    o["index"] = s.track.index;
    o["type"] = stream_type(s);
    o["codec"] = s.track.codec;
    o["fourcc"] = s.track.fourcc ? Json(fourcc_text(s.track.fourcc)) : Json(nullptr);
    o["container_tag"] = text_or_null(s.track.container.container_tag);
    o["encrypted"] = s.track.container.encryption.empty() ? Json(nullptr)
                                                          : Json({{"scheme", s.track.container.encryption}});
    o["media_type"] = s.media_type;
    o["config_bytes"] = s.track.bytes.size();
    // Null when the library was not called, so that no leftover result is taken for its answer.
    o["result"] = s.called ? Json(s.result) : Json(nullptr);
    o["result_name"] = s.called ? Json(result_name(s.result)) : Json(nullptr);
    o["verdict"] = verdict_key(s.verdict);
    o["verdict_text"] = verdict_text(s);
    o["reason"] = s.verdict == Verdict::Playable ? Json(nullptr) : Json(s.why);
    o["refused_by"] = text_or_null(refuser_text(s.refused_by));
    // A max_width of 0 means no limit is known; 1920 and 1088 give "1920x1088".
    o["largest_picture"] =
        s.max_width ? Json(std::to_string(s.max_width) + "x" + std::to_string(s.max_height)) : Json(nullptr);
    o["remedy"] = text_or_null(s.remedy);
    o["config_file"] = text_or_null(s.dumped_to);
    o["shown_from_libavformat"] = shows_libavformat(s);
    if (s.called && s.audio) add_audio_record(o, s);
    if (s.called && !s.audio) add_video_record(o, s);
    // The second test lets in video the library was never called for. The first lets in called
    // video without a container, so these keys are there whichever source the stream came from.
    if ((s.called && !s.audio) || (s.track.container.present && s.track.container.kind == "video"))
        add_picture_facts(o, s.track.container);
    o["bit_rate"] = s.track.container.present ? positive_or_null(s.track.container.bit_rate) : Json(nullptr);
    o["libavformat"] = container_json(s.track.container);
    o["log"] = s.log;
    return o;
}

// A ladder's rendition: what the ladder declares of it and what was read.
Json rendition_json(const RenditionFacts& r) {
    Json o;
    o["ladder"] = r.ladder;
    o["name"] = r.name;
    o["codecs"] = text_or_null(r.codecs);
    // Only the width is tested, so the height has to be set along with it.
    o["resolution"] = r.width > 0 ? Json(std::to_string(r.width) + "x" + std::to_string(r.height)) : Json(nullptr);
    o["bandwidth"] = r.bandwidth >= 0 ? Json(r.bandwidth) : Json(nullptr);
    o["live"] = r.live;
    o["segments"] = r.segments;
    o["read"] = r.read;
    return o;
}

Json counts_json(const std::map<std::string, size_t>& m) {
    // An explicit object makes an empty map come out as {} instead of null, so readers can always
    // iterate over it.
    Json o = Json::object();
    for (const auto& [key, n] : m) o[key] = n;
    return o;
}

}  // namespace

Json record_head(const char* kind) {
    Json o;
    o["schema"] = kJsonSchema;
    o["record"] = kind;
    return o;
}

Json file_record(const FileReport& file) {
    Json o = record_head("file");
    // A ladder's rendition stands under its playlist's name.
    const std::string& name = file.rendition.present ? file.rendition.playlist : file.path;
    // json_text replaces bytes that are not UTF-8 with U+FFFD, so two different names can look the
    // same under this key.
    o["file"] = name;
    if (file.rendition.present) o["rendition"] = rendition_json(file.rendition);
    // The name as bytes where it is not UTF-8, so a script can find the file.
    if (!is_utf8(name)) o["file_bytes"] = terminal_text(name);
    o["readable"] = file.readable;
    o["problem"] = file.readable ? Json(nullptr) : Json(file.problem);
    FileVerdict v = file_verdict(file);
    o["verdict"] = file_class_key(v.verdict);
    // v.stream is a position in file.streams, while the record gives that stream's track index,
    // the number its own "index" key shows. A negative position means no single stream decided the
    // verdict.
    o["verdict_stream"] = v.stream >= 0 ? Json(file.streams[static_cast<size_t>(v.stream)].track.index) : Json(nullptr);
    o["reason"] = v.verdict == FileClass::Playable ? Json(nullptr) : Json(v.why);
    o["verdict_text"] = file_verdict_text(v);
    // The file's container keys come from its first stream; with no streams, or no container facts
    // there, they are null.
    const ContainerFacts* c = file.streams.empty() ? nullptr : &file.streams[0].track.container;
    bool container = c && c->present;
    o["container"] = container ? text_or_null(c->format) : Json(nullptr);
    o["container_name"] = container ? text_or_null(c->format_name) : Json(nullptr);
    // A duration of 0 is kept and a negative one is null. Rounded to milliseconds: 12.34567
    // becomes 12.346.
    o["duration"] = container && c->duration >= 0 ? Json(std::round(c->duration * 1000) / 1000) : Json(nullptr);
    o["remedy"] = text_or_null(file.remedy);
    o["warnings"] = file.warnings;
    o["remedy_notes"] = file.remedy_notes;
    Json streams = Json::array();
    for (const StreamReport& s : file.streams) streams.push_back(stream_json(s));
    o["streams"] = std::move(streams);
    return o;
}

Json summary_record(const Summary& s, const WalkNotes& walk, unsigned jobs, unsigned fail_on,
                    const Interruption& stopped) {
    using F = FileClass;
    using V = Verdict;
    Json o;
    o["files"] = s.files;
    o["files_playable"] = s.of(F::Playable);
    o["files_not_playable"] = s.of(F::NotPlayable);
    o["files_not_checked"] = s.of(F::NotChecked);
    o["files_error"] = s.of(F::Error);
    o["files_unreadable"] = s.of(F::Unreadable);
    o["folders_unreadable"] = s.folders_unreadable;
    o["streams"] = s.streams;
    o["streams_playable"] = s.of(V::Playable);
    o["streams_not_playable"] = s.of(V::NotPlayable);
    o["streams_not_checked"] = s.of(V::NotChecked);
    o["streams_error"] = s.of(V::Error);
    o["not_playable"] = counts_json(s.not_playable);
    o["not_checked"] = counts_json(s.not_checked);
    o["errors"] = counts_json(s.errors);
    o["unreadable"] = s.unreadable;
    Json classes = Json::array(), found = Json::object();
    for (const FailClassName& n : kFailClassNames) {
        // fail_on is a mask with a bit per class. "fail_on" lists only the chosen classes, [] for
        // a mask of 0, while "found" counts each class in the table whether chosen or not.
        if (fail_on & n.cls) classes.push_back(n.name);
        found[n.name] = s.of(n.cls);
    }
    o["fail_on"] = std::move(classes);
    o["found"] = std::move(found);
    Json w;
    w["jobs"] = jobs;
    w["links_followed"] = walk.followed;
    w["loops_not_followed"] = walk.loops;
    w["walked_already"] = walk.repeats;
    w["given_twice"] = walk.given_twice;
    o["walk"] = std::move(w);
    // An audit that ran to its end has no "interrupted" key at all, so its presence alone tells
    // that the totals are partial.
    if (!stopped.signal.empty()) {
        Json i;
        i["signal"] = stopped.signal;
        i["files_done"] = stopped.files_done;
        i["files"] = stopped.files;
        o["interrupted"] = std::move(i);
    }
    // The totals are nested under "summary", which keeps their keys apart from the "schema" and
    // "record" that record_head writes first.
    Json record = record_head("summary");
    record["summary"] = std::move(o);
    return record;
}

}  // namespace probe
