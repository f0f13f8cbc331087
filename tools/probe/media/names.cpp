// SPDX-License-Identifier: Apache-2.0
#include "media/names.h"

#include "media/codec_table.h"
#include "svcp.h"

namespace probe {
namespace {

// Turns the library's numeric codes into text and converts between FourCCs, codec names and media
// types. Result codes are answered from the constant table below. Nearly everything else is looked
// up in the codec table through codec_rows, stream_codec and codec_row, so a codec added there
// shows up here without a change. FourCCs travel as packed 32-bit numbers, and fourcc_from_text is
// the one place that packs them, so table text and caller text compare equal. Nothing here keeps
// changing state; a failed lookup is answered with null, 0, an empty string or, for result codes,
// the number as text.
constexpr ResultName kResults[] = {
    {SVCP_OK, "SVCP_OK", "success"},
    {SVCP_VP8_NO_INPUT, "SVCP_VP8_NO_INPUT", "VP8: no data"},
    {SVCP_NO_HEADER, "SVCP_NO_HEADER", "nothing usable in the data"},
    {SVCP_VP9_TOO_SHORT, "SVCP_VP9_TOO_SHORT", "VP9: fewer than 3 bytes"},
    {SVCP_MP4V_UNSUPPORTED, "SVCP_MP4V_UNSUPPORTED", "MPEG-4: header kind the decoder lacks"},
    {SVCP_MP4V_MALFORMED, "SVCP_MP4V_MALFORMED", "MPEG-4: malformed header"},
    {SVCP_SPEC_REFUSED, "SVCP_SPEC_REFUSED", "refused by the capability check"},
    {SVCP_NO_CONTEXT, "SVCP_NO_CONTEXT", "no check context"},
    {SVCP_H264_ERROR, "SVCP_H264_ERROR", "H.264 header check failed"},
    {SVCP_MP4V_ERROR, "SVCP_MP4V_ERROR", "MPEG-4 Part 2 / H.263 header check failed"},
    {SVCP_WMV_ERROR, "SVCP_WMV_ERROR", "VC-1 / WMV9 header check failed"},
    {SVCP_REFUSED, "SVCP_REFUSED", "the chipset's decoder cannot play it"},
    {SVCP_MEDIA_TYPE_UNSUPPORTED, "SVCP_MEDIA_TYPE_UNSUPPORTED", "media type not served"},
    {SVCP_VP8_ERROR, "SVCP_VP8_ERROR", "VP8 header check failed"},
    {SVCP_SIZE_MISMATCH, "SVCP_SIZE_MISMATCH", "answer size does not match"},
    {SVCP_HEVC_ERROR, "SVCP_HEVC_ERROR", "HEVC header check failed"},
    {SVCP_VP9_ERROR, "SVCP_VP9_ERROR", "VP9 header check failed"},
    {SVCP_VP9_UNUSABLE, "SVCP_VP9_UNUSABLE", "VP9: header not usable"},
    {SVCP_AUD_UNSUPPORTED, "SVCP_AUD_UNSUPPORTED", "audio format not supported"},
    {SVCP_AUD_TOO_SHORT, "SVCP_AUD_TOO_SHORT", "audio configuration too short"},
    {SVCP_AUD_NO_DATA, "SVCP_AUD_NO_DATA", "no audio configuration data"},
};

// Folds ASCII letters by hand, so the result does not depend on the process locale; other bytes
// pass through unchanged.
std::string lower(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

// The pointer leads into the constant table, so it stays valid for the whole run and must not be
// freed.
const ResultName* find_result(int code) {
    for (const ResultName& r : kResults)
        if (r.code == code) return &r;
    return nullptr;
}

std::string result_name(int code) {
    const ResultName* r = find_result(code);
    return r ? r->name : std::to_string(code);
}

uint32_t fourcc_from_text(const std::string& text) {
    if (text.size() != 4) return 0;
    uint32_t v = 0;
    // "avc1" becomes 0x61766331. The cast matters where char is signed: a byte of 0x80 or more
    // would otherwise sign-extend and overwrite the characters already packed above it.
    for (char c : text) v = v << 8 | static_cast<unsigned char>(c);
    return v;
}

std::string fourcc_text(uint32_t fourcc) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        // Bytes outside 0x20..0x7E become dots, so different codes can give the same text, and the
        // text cannot always be packed back.
        char c = static_cast<char>((fourcc >> shift) & 0xFF);
        s += (c >= 0x20 && c < 0x7F) ? c : '.';
    }
    return s;
}

std::string fourcc_shown(uint32_t fourcc) {
    std::string text = fourcc_text(fourcc);
    return text.find(' ') == std::string::npos ? text : "'" + text + "'";
}

uint32_t default_fourcc_for_codec(const std::string& codec) {
    const StreamCodec* c = stream_codec(codec);
    return c ? fourcc_from_text(c->fourcc) : 0;
}

uint32_t fourcc_for_type(const std::string& type) {
    std::string name = lower(type);
    const StreamCodec* c = stream_codec(name);
    // A codec name ends the search here even when it has no raw_type: the answer is then 0 and the
    // aliases are not tried.
    if (c) return c->raw_type ? fourcc_from_text(c->fourcc) : 0;
    for (const CodecRow& row : codec_rows())
        for (const TypeName& alias : row.type_names)
            if (name == alias.name) return fourcc_from_text(alias.fourcc);
    return 0;
}

std::string type_names() {
    std::string s;
    for (const CodecRow& row : codec_rows())
        for (const StreamCodec& c : row.codecs)
            if (c.raw_type) s += (s.empty() ? "" : ", ") + std::string(c.name);
    // Each alias is put behind a comma without testing for an empty string, which relies on the
    // loop above having written at least one name.
    for (const CodecRow& row : codec_rows())
        for (const TypeName& alias : row.type_names) s += ", " + std::string(alias.name);
    return s;
}

std::vector<std::string> checked_codec_names() {
    std::vector<std::string> names;
    for (const CodecRow& row : codec_rows())
        for (const StreamCodec& c : row.codecs) names.push_back(c.name);
    return names;
}

std::vector<std::string> table_fourccs() {
    std::vector<std::string> fourccs;
    for (const CodecRow& row : codec_rows()) fourccs.insert(fourccs.end(), row.fourccs.begin(), row.fourccs.end());
    return fourccs;
}

std::string codec_for_fourcc(uint32_t fourcc) {
    // The named_by lists of the whole table are searched before any codec's own FourCC, so a
    // FourCC found in both goes to the codec that names it. Merging the two passes would let row
    // order decide instead.
    for (const CodecRow& row : codec_rows())
        for (const StreamCodec& c : row.codecs)
            for (const char* named : c.named_by)
                if (fourcc_from_text(named) == fourcc) return c.name;
    for (const CodecRow& row : codec_rows())
        for (const StreamCodec& c : row.codecs)
            if (fourcc_from_text(c.fourcc) == fourcc) return c.name;
    // Another FourCC of the family: the first codec of its media type, else
    // the family's first ('AAC ' has a media type of its own).
    int media_type = chk_fcc2mt(fourcc);
    const CodecRow* row = codec_row(media_type);
    if (!row) return "";
    for (const StreamCodec& c : row->codecs)
        if (chk_fcc2mt(fourcc_from_text(c.fourcc)) == media_type) return c.name;
    // Reached when the row was found by media type but none of its codecs' own FourCCs maps to
    // that type. It needs a row with at least one codec.
    return row->codecs.items[0].name;
}

// A row may leave its naming function null, so both the row and the pointer are tested before the
// call; the level and audio format lookups below do the same.
std::string profile_name(int media_type, uint32_t profile) {
    const CodecRow* row = codec_row(media_type);
    return row && row->profile_name ? row->profile_name(profile) : "";
}

std::string level_name(int media_type, uint32_t level, bool level_1b) {
    const CodecRow* row = codec_row(media_type);
    return row && row->level_name ? row->level_name(level, level_1b) : "";
}

std::string audio_format_name(int media_type, uint32_t format) {
    const CodecRow* row = codec_row(media_type);
    return row && row->format_name ? row->format_name(format) : "";
}

std::string codec_family(int media_type) {
    const CodecRow* row = codec_row(media_type);
    return row ? row->family : "";
}

std::string hdr_of(const std::string& transfer) {
    if (transfer == "smpte2084") return "PQ";
    if (transfer == "arib-std-b67") return "HLG";
    return "";
}

}  // namespace probe
