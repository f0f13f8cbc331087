/*
 * Turns finished file reports into text, either as table rows or as one JSON object per file. For
 * the table, each stream becomes a row of nine cells, with leftover log lines attached beneath it,
 * and the rows of all files are gathered before the layout code writes them. For JSON, objects are
 * built by appending to a string, streams nested inside their file. Both forms look up the same
 * profile, level and format names, and both consult the called flag before they show what the
 * library returned. Nothing is kept between calls.
 */
#include "report.h"

#include "names.h"

namespace probe {
namespace {

const char* verdict_key(Verdict v) {
    switch (v) {
    case Verdict::Playable: return "playable";
    case Verdict::Refused: return "refused";
    default: return "error";
    }
}

// Keeps the number visible beside the name; a value without a name shows as the bare number, such
// as "77".
std::string with_number(const std::string& name, uint32_t value) {
    return name.empty() ? std::to_string(value) : name + " (" + std::to_string(value) + ")";
}

// The longest result, "0x" with eight digits and the terminator, takes 11 of the 16 bytes.
std::string hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
}

// Each return must give nine cells in the order of table_header, with "-" where a column does not
// apply. A raw file is its own single track, so only streams of a media file get "#index" after
// the path.
std::vector<std::string> table_row(const FileReport& f, const StreamReport& s) {
    std::string where = s.track.raw ? f.path : f.path + "#" + std::to_string(s.track.index);
    std::string fourcc = s.track.fourcc ? fourcc_text(s.track.fourcc) : "-";
    // An error leaves the output record cleared: nothing in it to show.
    if (!s.called || s.verdict == Verdict::Error)
        return {where, s.track.codec, fourcc, "-", "-", "-", "-", "-", verdict_text(s)};
    if (s.audio) {
        // Audio puts its rate and channels under SIZE and its format under PROFILE. For AAC the
        // number beside the name is decimal, for other codecs hexadecimal; without a name both
        // show plain decimal.
        const android::SAudConfigParserOut& a = s.sound;
        std::string format = audio_format_name(s.media_type, a.format);
        std::string shown = s.media_type == SVCP_MT_AAC || s.media_type == SVCP_MT_AAC2
                                ? with_number(format, a.format)
                                : format.empty() ? std::to_string(a.format) : format + " (" + hex(a.format) + ")";
        std::string size = std::to_string(a.sample_rate) + " Hz, " + std::to_string(a.channels) + " ch";
        return {where, s.track.codec, fourcc, size, shown, "-", "-", "-", verdict_text(s)};
    }
    const android::SVidConfigParserOut& v = s.video;
    return {where,
            s.track.codec,
            fourcc,
            std::to_string(v.width) + "x" + std::to_string(v.height),
            with_number(profile_name(s.media_type, v.profile), v.profile),
            with_number(level_name(s.media_type, v.level), v.level),
            sar_text(v.sar),
            v.interlaced ? "yes" : "no",
            verdict_text(s)};
}

// The object starts as "{", so a length above 1 means a field is already there and a comma is due.
// The value goes in verbatim: text must have passed through json_string first, while numbers,
// true, false, null and nested arrays are handed over as they are.
void append_field(std::string& out, const char* key, const std::string& json_value) {
    if (out.size() > 1) out += ",";
    out += json_string(key) + ":" + json_value;
}

std::string stream_json(const StreamReport& s) {
    std::string o = "{";
    append_field(o, "index", std::to_string(s.track.index));
    append_field(o, "type", json_string(s.audio ? "audio" : s.called ? "video" : "unknown"));
    append_field(o, "codec", json_string(s.track.codec));
    append_field(o, "fourcc", s.track.fourcc ? json_string(fourcc_text(s.track.fourcc)) : "null");
    append_field(o, "media_type", std::to_string(s.media_type));
    append_field(o, "config_bytes", std::to_string(s.track.bytes.size()));
    // Null keeps a stream the library never saw apart from one whose call returned 0, since result
    // starts out as 0.
    append_field(o, "result", s.called ? std::to_string(s.result) : "null");
    append_field(o, "result_name", s.called ? json_string(result_name(s.result)) : "null");
    append_field(o, "verdict", json_string(verdict_key(s.verdict)));
    append_field(o, "reason", s.verdict == Verdict::Playable ? "null" : json_string(s.why));
    // The keys below exist only when the library was called, and differ between audio and video,
    // so a reader must expect them to be absent. Unlike the table, this does not blank the record
    // for an error verdict.
    if (s.called && s.audio) {
        append_field(o, "format", std::to_string(s.sound.format));
        append_field(o, "format_name", json_string(audio_format_name(s.media_type, s.sound.format)));
        append_field(o, "sample_rate", std::to_string(s.sound.sample_rate));
        append_field(o, "channels", std::to_string(s.sound.channels));
    } else if (s.called) {
        const android::SVidConfigParserOut& v = s.video;
        append_field(o, "width", std::to_string(v.width));
        append_field(o, "height", std::to_string(v.height));
        append_field(o, "profile", std::to_string(v.profile));
        append_field(o, "profile_name", json_string(profile_name(s.media_type, v.profile)));
        append_field(o, "level", std::to_string(v.level));
        append_field(o, "level_name", json_string(level_name(s.media_type, v.level)));
        append_field(o, "sar", v.sar ? json_string(sar_text(v.sar)) : "null");
        append_field(o, "interlaced", v.interlaced ? "true" : "false");
        append_field(o, "data_partitioned", v.data_partitioned ? "true" : "false");
    }
    // Carries every log line, including the refusal line the table leaves out. The length test
    // places commas as in append_field.
    std::string log = "[";
    for (const std::string& line : s.log) log += (log.size() > 1 ? "," : "") + json_string(line);
    append_field(o, "log", log + "]");
    return o + "}";
}

}  // namespace

std::string verdict_text(const StreamReport& s) {
    switch (s.verdict) {
    case Verdict::Playable: return "playable";
    case Verdict::Refused: return "refused: " + s.why;
    default: return "error: " + s.why;
    }
}

// The ratio is packed with its width in the upper 16 bits and its height in the lower: 0x000C000B
// gives "12:11". Zero means none was given; the JSON tests for that itself and writes null instead
// of "-".
std::string sar_text(uint32_t sar) {
    if (sar == 0) return "-";
    return std::to_string(sar >> 16) + ":" + std::to_string(sar & 0xFFFF);
}

TableRow table_header() {
    return {{"STREAM", "CODEC", "FOURCC", "SIZE", "PROFILE", "LEVEL", "SAR", "INTERLACED", "VERDICT"}, {}};
}

std::vector<TableRow> table_rows(const FileReport& f) {
    if (!f.readable) return {{{f.path, "-", "-", "-", "-", "-", "-", "-", "unreadable: " + f.problem}, {}}};
    std::vector<TableRow> rows;
    for (const StreamReport& s : f.streams) {
        std::vector<std::string> extra;  // log lines shown under the row
        // The line holding the refusal text is left out from under the row. The empty test is
        // needed because find of an empty string matches at position 0, which would drop every
        // line.
        for (const std::string& line : s.log)
            if (s.refusal.empty() || line.find(s.refusal) == std::string::npos) extra.push_back(line);
        rows.push_back({table_row(f, s), extra});
    }
    return rows;
}

// All rows go to write_table in a single call with the header first, so nothing is printed until
// every file has been turned into rows.
void print_table(const std::vector<FileReport>& files, std::ostream& os) {
    std::vector<TableRow> rows = {table_header()};
    for (const FileReport& f : files)
        for (TableRow& r : table_rows(f)) rows.push_back(std::move(r));
    write_table(rows, os);
}

std::string file_json(const FileReport& file) {
    std::string o = "{";
    append_field(o, "file", json_string(file.path));
    // The name as bytes where it is not UTF-8, so a script can find the file.
    if (!is_utf8(file.path)) append_field(o, "file_bytes", json_string(terminal_text(file.path)));
    // Exactly one case gives a problem text: readable files have null there, and unreadable ones
    // carry the reason. The streams array is written either way, as "[]" when there are none.
    append_field(o, "readable", file.readable ? "true" : "false");
    append_field(o, "problem", file.readable ? "null" : json_string(file.problem));
    std::string streams = "[";
    for (const StreamReport& s : file.streams) streams += (streams.size() > 1 ? "," : "") + stream_json(s);
    append_field(o, "streams", streams + "]");
    return o + "}";
}

}  // namespace probe
