// SPDX-License-Identifier: Apache-2.0
#include "report/report.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "media/picture_headers.h"
#include "media/names.h"
#include "verdict/dolby_vision.h"

namespace probe {
namespace {

const char* verdict_key(Verdict v) {
    switch (v) {
    case Verdict::Playable: return "playable";
    case Verdict::NotPlayable: return "not playable";
    case Verdict::NotChecked: return "not checked";
    default: return "error";
    }
}

constexpr char kFromLibavformat[] = " (libavformat)";
constexpr uint32_t kAacLowComplexity = 2;  // audioObjectType of AAC LC

std::string with_number(const std::string& name, uint32_t value) {
    return name.empty() ? std::to_string(value) : name + " (" + std::to_string(value) + ")";
}

std::string hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
}

std::string json_or_null(const std::string& s) { return s.empty() ? "null" : json_string(s); }
std::string json_bool(bool b) { return b ? "true" : "false"; }
std::string json_count(long n) { return n < 0 ? "null" : std::to_string(n); }

// The library's record holds nothing for a stream its header check rejected:
// libavformat's size and profile stand in, marked as such.
bool shows_libavformat(const StreamReport& s) {
    return s.refused_by == Refuser::HeaderCheck && s.track.container.present;
}

std::string audio_size_text(const StreamReport& s) {
    const android::SAudConfigParserOut& a = s.sound;
    const AacFacts& aac = s.track.aac;
    std::string size = std::to_string(a.sample_rate) + " Hz";
    if (aac.sbr && aac.output_rate && aac.output_rate != a.sample_rate)
        size += " (SBR " + std::to_string(aac.output_rate) + " Hz" + (aac.implicit ? ", implicit" : "") + ")";
    size += ", " + (s.channels < 0 ? std::string("-") : std::to_string(s.channels) + " ch");
    if (aac.ps) size += std::string(" (PS stereo") + (aac.implicit ? ", implicit" : "") + ")";
    return size;
}

// AAC's object type and WMA's wFormatTag; RealAudio's record holds no
// format of its own, so the codec's name (cook, sipr, atrac3) stands there.
std::string audio_profile_text(int media_type, uint32_t format, const std::string& codec) {
    if (media_type == SVCP_MT_RA1 || media_type == SVCP_MT_RA2) return codec.empty() ? "-" : codec;
    std::string name = audio_format_name(media_type, format);
    if (media_type == SVCP_MT_AAC || media_type == SVCP_MT_AAC2) return with_number(name, format);
    return name.empty() ? std::to_string(format) : name + " (" + hex(format) + ")";
}

// SBR (and PS) signalled backward-compatibly: the object type is AAC LC and
// the sync extension after the GASpecificConfig adds SBR, which the decoder
// plays as HE-AAC.
std::string backward_compatible_sbr(const StreamReport& s) {
    const AacFacts& aac = s.track.aac;
    bool is_aac = s.media_type == SVCP_MT_AAC || s.media_type == SVCP_MT_AAC2;
    if (!is_aac || !aac.sbr || aac.implicit || s.sound.format != kAacLowComplexity) return "";
    return aac.ps ? " + SBR + PS" : " + SBR";
}

std::string video_profile_text(const StreamReport& s) {
    const android::SVidConfigParserOut& v = s.video;
    if (s.track.codec == "h263") {  // no profile in the record: the picture's source format
        int format = h263_source_format(s.track.bytes);
        std::string name = h263_source_format_name(format);
        return name.empty() ? "-" : name;
    }
    return with_number(profile_name(s.media_type, v.profile), v.profile);
}

// level_idc 11 with constraint_set3_flag means level 1b in Baseline and Main.
bool level_1b(const StreamReport& s) {
    const android::SVidConfigParserOut& v = s.video;
    return s.media_type == SVCP_MT_H264 && v.level == 11 && (v.profile == 66 || v.profile == 77) &&
           h264_constraint_set3(s.track.bytes);
}

std::string video_level_text(const StreamReport& s) {
    const android::SVidConfigParserOut& v = s.video;
    if (s.track.codec == "h263") return "-";
    std::string name = level_name(s.media_type, v.level, level_1b(s));
    if (name.empty() && v.level == 0) return "-";  // VP8, VC-1 and WMV9 have no levels in the record
    return with_number(name, v.level);
}

std::vector<std::string> table_row(const FileReport& f, const StreamReport& s) {
    std::string where = s.track.raw ? f.path : f.path + "#" + std::to_string(s.track.index);
    std::string fourcc = s.track.fourcc ? fourcc_shown(s.track.fourcc) : "-";
    if (shows_libavformat(s)) {
        const ContainerFacts& c = s.track.container;
        std::string profile = c.profile_name.empty() ? "-" : c.profile_name + kFromLibavformat;
        if (s.audio) {
            std::string size = c.sample_rate ? std::to_string(c.sample_rate) + " Hz, " + std::to_string(c.channels) +
                                                   " ch" + kFromLibavformat
                                             : "-";
            // The AAC reader records the object type it refused.
            std::string format = audio_format_name(s.media_type, s.sound.format);
            if (s.sound.format && !format.empty()) profile = with_number(format, s.sound.format);
            return {where, s.track.codec, fourcc, size, profile, "-", "-", "-", verdict_text(s)};
        }
        std::string size =
            c.width && c.height ? std::to_string(c.width) + "x" + std::to_string(c.height) + kFromLibavformat : "-";
        return {where, s.track.codec, fourcc, size, profile, "-", "-", c.interlaced ? "yes" : "-", verdict_text(s)};
    }
    // An error or a rejected header leaves the output record cleared: nothing in it to show.
    if (!record_filled(s))
        return {where, s.track.codec, fourcc, "-", "-", "-", "-", "-", verdict_text(s)};
    if (s.audio)
        return {where,
                s.track.codec,
                fourcc,
                audio_size_text(s),
                audio_profile_text(s.media_type, s.sound.format, s.track.codec) + backward_compatible_sbr(s),
                "-",
                "-",
                "-",
                verdict_text(s)};
    const android::SVidConfigParserOut& v = s.video;
    return {where,
            s.track.codec,
            fourcc,
            std::to_string(v.width) + "x" + std::to_string(v.height),
            video_profile_text(s),
            video_level_text(s),
            sar_text(v.sar),
            v.interlaced ? "yes" : "no",
            verdict_text(s)};
}

void append_field(std::string& out, const char* key, const std::string& json_value) {
    if (out.size() > 1) out += ",";
    out += json_string(key) + ":" + json_value;
}

std::string container_json(const ContainerFacts& c) {
    if (!c.present) return "null";
    std::string o = "{";
    append_field(o, "kind", json_string(c.kind));
    append_field(o, "attached_picture", json_bool(c.attached_picture));
    if (c.kind == "video") {
        append_field(o, "width", std::to_string(c.width));
        append_field(o, "height", std::to_string(c.height));
        append_field(o, "pix_fmt", json_or_null(c.pix_fmt));
        append_field(o, "interlaced", json_bool(c.interlaced));
    }
    if (c.kind == "audio") {
        append_field(o, "sample_rate", std::to_string(c.sample_rate));
        append_field(o, "channels", std::to_string(c.channels));
    }
    append_field(o, "profile", json_count(c.profile));
    append_field(o, "profile_name", json_or_null(c.profile_name));
    append_field(o, "level", json_count(c.level));
    return o + "}";
}

}  // namespace

std::string hdr_kind(const ContainerFacts& c) {
    if (c.dolby_vision.present) return "Dolby Vision";
    std::string transfer = hdr_of(c.transfer);
    if (transfer == "PQ" && (c.hdr10.mastering || c.hdr10.light_level)) return "HDR10";
    return transfer;
}

namespace {

std::string number_json(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

std::string dolby_vision_json(const DolbyVisionFacts& dv) {
    if (!dv.present) return "null";
    return "{\"profile\":" + std::to_string(dv.profile) + ",\"level\":" + std::to_string(dv.level) +
           ",\"compatibility_id\":" + std::to_string(dv.compatibility) + ",\"rpu\":" + json_bool(dv.rpu) +
           ",\"el\":" + json_bool(dv.el) + ",\"bl\":" + json_bool(dv.bl) +
           ",\"name\":" + json_string(dolby_vision_name(dv)) + ",\"plays\":" + json_string(dolby_vision_plays(dv)) +
           "}";
}

std::string mastering_json(const Hdr10Facts& h) {
    if (!h.mastering) return "null";
    std::string p = "[";
    for (int i = 0; i < 6; ++i) p += (i ? "," : "") + number_json(h.primaries[i]);
    return "{\"primaries\":" + p + "],\"white_point\":[" + number_json(h.white_point[0]) + "," +
           number_json(h.white_point[1]) + "],\"min_luminance\":" + number_json(h.min_luminance) +
           ",\"max_luminance\":" + number_json(h.max_luminance) + "}";
}

// The facts beside the profile that decide playback, each a field of its own.
void append_picture_facts(std::string& o, const ContainerFacts& c) {
    append_field(o, "bit_depth", c.bit_depth ? std::to_string(c.bit_depth) : "null");
    append_field(o, "chroma_format", json_or_null(c.chroma_format));
    append_field(o, "rotation", std::to_string(c.rotation));
    append_field(o, "transfer", json_or_null(c.transfer));
    append_field(o, "primaries", json_or_null(c.primaries));
    append_field(o, "matrix", json_or_null(c.matrix));
    append_field(o, "hdr", json_or_null(hdr_kind(c)));
    append_field(o, "dolby_vision", dolby_vision_json(c.dolby_vision));
    append_field(o, "mastering_display", mastering_json(c.hdr10));
    append_field(o, "content_light_level",
                 c.hdr10.light_level ? "{\"max_cll\":" + std::to_string(c.hdr10.max_cll) +
                                           ",\"max_fall\":" + std::to_string(c.hdr10.max_fall) + "}"
                                     : "null");
}

std::string stream_type(const StreamReport& s) {
    if (s.called) return s.audio ? "audio" : "video";
    if (s.track.container.present) return s.track.container.kind;
    return "unknown";
}

std::string stream_json(const StreamReport& s) {
    std::string o = "{";
    append_field(o, "index", std::to_string(s.track.index));
    append_field(o, "type", json_string(stream_type(s)));
    append_field(o, "codec", json_string(s.track.codec));
    append_field(o, "fourcc", s.track.fourcc ? json_string(fourcc_text(s.track.fourcc)) : "null");
    append_field(o, "container_tag", json_or_null(s.track.container.container_tag));
    append_field(o, "encrypted", s.track.container.encryption.empty()
                                     ? "null"
                                     : "{\"scheme\":" + json_string(s.track.container.encryption) + "}");
    append_field(o, "media_type", std::to_string(s.media_type));
    append_field(o, "config_bytes", std::to_string(s.track.bytes.size()));
    append_field(o, "result", s.called ? std::to_string(s.result) : "null");
    append_field(o, "result_name", s.called ? json_string(result_name(s.result)) : "null");
    append_field(o, "verdict", json_string(verdict_key(s.verdict)));
    append_field(o, "verdict_text", json_string(verdict_text(s)));
    append_field(o, "reason", s.verdict == Verdict::Playable ? "null" : json_string(s.why));
    append_field(o, "refused_by", json_or_null(refuser_text(s.refused_by)));
    append_field(o, "largest_picture",
                 s.max_width ? json_string(std::to_string(s.max_width) + "x" + std::to_string(s.max_height)) : "null");
    append_field(o, "remedy", json_or_null(s.remedy));
    append_field(o, "config_file", json_or_null(s.dumped_to));
    append_field(o, "shown_from_libavformat", json_bool(shows_libavformat(s)));
    if (s.called && s.audio) {
        const AacFacts& aac = s.track.aac;
        bool is_aac = s.media_type == SVCP_MT_AAC || s.media_type == SVCP_MT_AAC2;
        append_field(o, "format", std::to_string(s.sound.format));
        append_field(o, "format_name", json_string(audio_format_name(s.media_type, s.sound.format)));
        append_field(o, "sample_rate", std::to_string(s.sound.sample_rate));
        append_field(o, "channels", json_count(s.channels));
        append_field(o, "channel_configuration", is_aac ? std::to_string(s.sound.channels) : "null");
        append_field(o, "output_sample_rate", is_aac && aac.output_rate ? std::to_string(aac.output_rate) : "null");
        append_field(o, "sbr", json_bool(aac.sbr));
        append_field(o, "ps", json_bool(aac.ps));
        append_field(o, "sbr_signalling",
                     !aac.sbr && !aac.ps ? "null" : json_string(aac.implicit ? "implicit" : "explicit"));
    } else if (s.called) {
        const android::SVidConfigParserOut& v = s.video;
        append_field(o, "width", std::to_string(v.width));
        append_field(o, "height", std::to_string(v.height));
        append_field(o, "profile", std::to_string(v.profile));
        append_field(o, "profile_name", json_string(profile_name(s.media_type, v.profile)));
        append_field(o, "level", std::to_string(v.level));
        append_field(o, "level_name", json_string(level_name(s.media_type, v.level, level_1b(s))));
        append_field(o, "sar", v.sar ? json_string(sar_text(v.sar)) : "null");
        append_field(o, "interlaced", json_bool(v.interlaced));
        append_field(o, "data_partitioned", json_bool(v.data_partitioned));
        if (s.track.codec == "h263")
            append_field(o, "source_format", json_or_null(h263_source_format_name(h263_source_format(s.track.bytes))));
    }
    if ((s.called && !s.audio) || (s.track.container.present && s.track.container.kind == "video"))
        append_picture_facts(o, s.track.container);
    append_field(o, "libavformat", container_json(s.track.container));
    std::string log = "[";
    for (const std::string& line : s.log) log += (log.size() > 1 ? "," : "") + json_string(line);
    append_field(o, "log", log + "]");
    return o + "}";
}

}  // namespace

bool record_filled(const StreamReport& s) {
    return s.called && s.verdict != Verdict::Error && s.refused_by != Refuser::HeaderCheck;
}

std::string verdict_text(const StreamReport& s) {
    switch (s.verdict) {
    case Verdict::Playable: return "playable";
    case Verdict::NotPlayable: return "not playable: " + s.why;
    case Verdict::NotChecked: return "not checked (" + s.why + ")";
    default: return "error: " + s.why;
    }
}

std::string refuser_text(Refuser r) {
    switch (r) {
    case Refuser::CapabilityCheck: return "capability check";
    case Refuser::LargestPicture: return "largest picture";
    case Refuser::HeaderCheck: return "header check";
    case Refuser::DolbyVision: return "Dolby Vision";
    default: return "";
    }
}

std::string sar_text(uint32_t sar) {
    if (sar == 0) return "-";
    return std::to_string(sar >> 16) + ":" + std::to_string(sar & 0xFFFF);
}

TableRow table_header() {
    return {{"STREAM", "CODEC", "FOURCC", "SIZE", "PROFILE", "LEVEL", "SAR", "INTERLACED", "VERDICT"}, {}};
}

std::vector<size_t> streamed_table_widths(size_t first_column) {
    std::vector<std::string> codecs = checked_codec_names(), fourccs;
    std::vector<int> media_types;
    for (int i = 0; i < kTableFourccCount; ++i) {
        uint32_t fcc = fourcc_from_text(kTableFourccs[i]);
        fourccs.push_back(fourcc_shown(fcc));
        media_types.push_back(chk_fcc2mt(fcc));
    }
    size_t codec = 0, fourcc = 0, profile = 0, level = 0;
    for (const std::string& c : codecs) {
        codec = std::max(codec, c.size());
        // libavformat's names, shown for a stream the header check rejected
        const AVCodecDescriptor* d = avcodec_descriptor_get_by_name(c.c_str());
        for (const AVProfile* p = d ? d->profiles : nullptr; p && p->profile != FF_PROFILE_UNKNOWN; ++p)
            profile = std::max(profile, std::strlen(p->name) + std::strlen(kFromLibavformat));
    }
    for (const std::string& f : fourccs) fourcc = std::max(fourcc, f.size());
    // The names depend on the media type alone, which FourCCs share.
    std::sort(media_types.begin(), media_types.end());
    media_types.erase(std::unique(media_types.begin(), media_types.end()), media_types.end());
    for (int mt : media_types)
        for (uint32_t v = 0; v < 0x200; ++v) {
            std::string p = profile_name(mt, v), l = level_name(mt, v);
            if (!p.empty()) profile = std::max(profile, with_number(p, v).size());
            if (!l.empty()) level = std::max(level, with_number(l, v).size());
            if (!audio_format_name(mt, v).empty()) profile = std::max(profile, audio_profile_text(mt, v, "").size());
        }
    // The widest sizes: five-digit dimensions from libavformat, and AAC
    // with explicit SBR and PS (implicit signalling, rarer, may go wider).
    StreamReport he;
    he.sound.sample_rate = 48000;
    he.track.aac.sbr = he.track.aac.ps = true;
    he.track.aac.output_rate = 96000;
    he.channels = 2;
    size_t size = std::max(std::strlen("16384x16384") + std::strlen(kFromLibavformat), audio_size_text(he).size());
    size_t sar = sar_text(255u << 16 | 255u).size();
    std::vector<size_t> widths = {first_column, codec, fourcc, size, profile, level, sar, 0, 0};
    const std::vector<std::string>& header = table_header().cells;
    for (size_t i = 0; i < widths.size() && i < header.size(); ++i) widths[i] = std::max(widths[i], header[i].size());
    return widths;
}

std::vector<TableRow> table_rows(const FileReport& f) {
    if (!f.readable)
        return {{{f.path, "-", "-", "-", "-", "-", "-", "-", "unreadable: " + f.problem}, {}, "unreadable", f.problem}};
    std::vector<TableRow> rows;
    for (const StreamReport& s : f.streams) {
        std::vector<std::string> extra;  // log lines and the remedy, under the row
        for (const std::string& line : s.log)
            if (s.refusal.empty() || line.find(s.refusal) == std::string::npos) extra.push_back("log: " + line);
        if (!s.dumped_to.empty()) extra.push_back("config written to " + s.dumped_to);
        rows.push_back({table_row(f, s), extra});
        // On a narrow terminal a long verdict shows its class, its reason under the row.
        if (s.verdict == Verdict::NotPlayable || s.verdict == Verdict::Error) {
            rows.back().brief = s.verdict == Verdict::Error ? "error" : "not playable";
            rows.back().reason = s.why;
        }
    }
    // Once, under the file's last stream: it mends the whole file.
    if (!rows.empty()) rows.back().remedy = f.remedy;
    for (const std::string& w : f.warnings)
        if (!rows.empty()) rows.back().notes.push_back("warning: " + w);
    if (!rows.empty() && !f.remedy.empty())
        for (const std::string& n : f.remedy_notes) rows.back().remedy_notes.push_back("remedy note: " + n);
    return rows;
}

void print_table_rows(const std::vector<TableRow>& rows, std::ostream& os, size_t columns) {
    static const std::vector<size_t> kCompact = {0, 1, 3, 8};  // STREAM, CODEC, SIZE, VERDICT
    write_table(rows, os, columns, kCompact);
}

void print_table(const std::vector<FileReport>& files, std::ostream& os, size_t columns) {
    std::vector<TableRow> rows = {table_header()};
    for (const FileReport& f : files)
        for (TableRow& r : table_rows(f)) rows.push_back(std::move(r));
    print_table_rows(rows, os, columns);
}

namespace {

// A ladder's rendition: what the ladder declares of it and what was read.
std::string rendition_json(const RenditionFacts& r) {
    std::string o = "{";
    append_field(o, "ladder", json_string(r.ladder));
    append_field(o, "name", json_string(r.name));
    append_field(o, "codecs", json_or_null(r.codecs));
    append_field(o, "resolution",
                 r.width > 0 ? json_string(std::to_string(r.width) + "x" + std::to_string(r.height)) : "null");
    append_field(o, "bandwidth", r.bandwidth >= 0 ? std::to_string(r.bandwidth) : "null");
    append_field(o, "live", json_bool(r.live));
    append_field(o, "segments", std::to_string(r.segments));
    std::string read = "[";
    for (const std::string& f : r.read) read += (read.size() > 1 ? "," : "") + json_string(f);
    append_field(o, "read", read + "]");
    return o + "}";
}

}  // namespace

std::string file_json(const FileReport& file) {
    std::string o = "{";
    append_field(o, "file", json_string(file.rendition.present ? file.rendition.playlist : file.path));
    if (file.rendition.present) append_field(o, "rendition", rendition_json(file.rendition));
    // The name as bytes where it is not UTF-8, so a script can find the file.
    if (!is_utf8(file.path)) append_field(o, "file_bytes", json_string(terminal_text(file.path)));
    append_field(o, "readable", file.readable ? "true" : "false");
    append_field(o, "problem", file.readable ? "null" : json_string(file.problem));
    const ContainerFacts* c = file.streams.empty() ? nullptr : &file.streams[0].track.container;
    append_field(o, "container", c && c->present ? json_or_null(c->format) : "null");
    append_field(o, "container_name", c && c->present ? json_or_null(c->format_name) : "null");
    append_field(o, "remedy", json_or_null(file.remedy));
    std::string warnings = "[";
    for (const std::string& w : file.warnings) warnings += (warnings.size() > 1 ? "," : "") + json_string(w);
    append_field(o, "warnings", warnings + "]");
    std::string notes = "[";
    for (const std::string& n : file.remedy_notes) notes += (notes.size() > 1 ? "," : "") + json_string(n);
    append_field(o, "remedy_notes", notes + "]");
    std::string streams = "[";
    for (const StreamReport& s : file.streams) streams += (streams.size() > 1 ? "," : "") + stream_json(s);
    append_field(o, "streams", streams + "]");
    return o + "}";
}

}  // namespace probe
