// SPDX-License-Identifier: Apache-2.0
#include "report/report.h"

#include <algorithm>
#include <cstring>

#include "media/codec_table.h"
#include "media/names.h"
#include "media/picture_headers.h"

namespace probe {
namespace {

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
    const CodecRow* row = codec_row(media_type);
    AudioFormatShown shown = row ? row->format_shown : AudioFormatShown::Tag;
    if (shown == AudioFormatShown::CodecName) return codec.empty() ? "-" : codec;
    std::string name = audio_format_name(media_type, format);
    if (shown == AudioFormatShown::Number) return with_number(name, format);
    return name.empty() ? std::to_string(format) : name + " (" + hex(format) + ")";
}

// SBR (and PS) signalled backward-compatibly: the object type is AAC LC and
// the sync extension after the GASpecificConfig adds SBR, which the decoder
// plays as HE-AAC.
std::string backward_compatible_sbr(const StreamReport& s) {
    const AacFacts& aac = s.track.aac;
    if (!has_aac_facts(s.media_type) || !aac.sbr || aac.implicit || s.sound.format != kAacLowComplexity) return "";
    return aac.ps ? " + SBR + PS" : " + SBR";
}

std::string video_profile_text(const StreamReport& s) {
    const android::SVidConfigParserOut& v = s.video;
    const StreamCodec* c = stream_codec(s.track.codec);
    if (c && !c->record_has_profile) {  // H.263: the picture's source format
        int format = h263_source_format(s.track.bytes);
        std::string name = h263_source_format_name(format);
        return name.empty() ? "-" : name;
    }
    return with_number(profile_name(s.media_type, v.profile), v.profile);
}

std::string video_level_text(const StreamReport& s) {
    if (!record_has_level(s)) return "-";
    const android::SVidConfigParserOut& v = s.video;
    return with_number(level_name(s.media_type, v.level, level_1b(s)), v.level);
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

}  // namespace

std::string hdr_kind(const ContainerFacts& c) {
    if (c.dolby_vision.present) return "Dolby Vision";
    std::string transfer = hdr_of(c.transfer);
    if (transfer == "PQ" && (c.hdr10.mastering || c.hdr10.light_level)) return "HDR10";
    return transfer;
}

// The library's record holds nothing for a stream its header check rejected:
// libavformat's size and profile stand in, marked as such.
bool shows_libavformat(const StreamReport& s) {
    return s.refused_by == Refuser::HeaderCheck && s.track.container.present;
}

// level_idc 11 with constraint_set3_flag means level 1b in Baseline and Main.
bool level_1b(const StreamReport& s) {
    const CodecRow* row = codec_row(s.media_type);
    return row && row->level_1b && row->level_1b(s);
}

bool record_has_level(const StreamReport& s) {
    if (!record_filled(s) || s.audio) return false;
    const StreamCodec* c = stream_codec(s.media_type, s.track.codec);
    LevelKept kept = c ? c->level : LevelKept::None;
    return kept == LevelKept::Coded || (kept == LevelKept::NonZero && s.video.level != 0);
}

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
    for (const std::string& text : table_fourccs()) {
        uint32_t fcc = fourcc_from_text(text);
        fourccs.push_back(fourcc_shown(fcc));
        media_types.push_back(chk_fcc2mt(fcc));
    }
    size_t codec = 0, fourcc = 0, profile = 0, level = 0;
    for (const std::string& c : codecs) codec = std::max(codec, c.size());
    // libavformat's names, shown for a stream the header check rejected
    profile = kLongestLibavProfileName + std::strlen(kFromLibavformat);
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
    if (f.whole) {  // one row for the file, as for one that could not be read
        StreamReport s;
        s.verdict = f.whole_verdict;
        s.why = f.whole_why;
        TableRow row{{f.path, "-", "-", "-", "-", "-", "-", "-", verdict_text(s)}, {}};
        if (s.verdict == Verdict::Error) row.brief = "error", row.reason = s.why;
        return {row};
    }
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

}  // namespace probe
