// SPDX-License-Identifier: Apache-2.0
#include "media/rfc6381_codecs.h"

#include <cctype>
#include <cstdio>

#include "media/names.h"
#include "svcp.h"

namespace probe {
namespace {

// Turns a comma-separated codec list into DeclaredCodec records and puts a record into words. Each
// entry is split on dots, its sample entry name selects a parser, and that parser fills the record
// in place. Numeric fields pass through number and small, so an unreadable one becomes -1, the
// same value as a missing one; well_formed is what tells them apart where a parser checks it.
// split keeps empty parts and returns at least one, even for empty text, which parse_codec_string
// needs for f[0]. The parts are views into the caller's text.
std::vector<std::string_view> split(std::string_view s, char by) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t at = s.find(by, start);
        parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// A number of at most `max_digits` digits in base 10 or 16; -1 when the text is not one.
long long number(std::string_view s, int base, size_t max_digits = 8) {
    // The length limit also rules out overflow: eight hex digits reach at most 0xFFFFFFFF. Signs
    // and spaces are refused because they are not digits.
    if (s.empty() || s.size() > max_digits) return -1;
    long long v = 0;
    for (char ch : s) {
        int d = std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0'
                : base == 16 && std::isxdigit(static_cast<unsigned char>(ch))
                    ? std::tolower(static_cast<unsigned char>(ch)) - 'a' + 10
                    : -1;
        if (d < 0) return -1;
        v = v * base + d;
    }
    return v;
}

// Folds the -1 of number and anything above 65535 into -1, so the narrowing to int cannot lose
// bits.
int small(long long v) { return v < 0 || v > 0xFFFF ? -1 : static_cast<int>(v); }

// Only `a` is lowered, so `b` must already be in lower case. The final test needs both to end
// together: "avc" does not equal "avc1".
bool lower_equal(std::string_view a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return i == a.size() && !b[i];
}

// avc1.PPCCLL: profile_idc, the constraint_set flags byte and level_idc in
// hexadecimal (ISO/IEC 14496-15 Annex E); the older avc1.PP.LL in decimal.
void parse_avc(const std::vector<std::string_view>& f, DeclaredCodec& c) {
    c.family = DeclaredFamily::H264;
    // "avc1.64001f" splits into 64, 00 and 1f: profile 100, flags 0, level 31.
    if (f.size() == 2 && f[1].size() == 6) {
        c.profile = small(number(f[1].substr(0, 2), 16));
        c.constraint_flags = small(number(f[1].substr(2, 2), 16));
        c.level = small(number(f[1].substr(4, 2), 16));
    } else if (f.size() == 3) {
        c.profile = small(number(f[1], 10, 3));
        c.level = small(number(f[2], 10, 3));
    } else if (f.size() == 1) {
        return;  // the sample entry alone
    }
    // A shape that matched no branch, such as two fields without six digits or more than three
    // fields, arrives with profile and level at -1 and so is malformed. The dotted decimal form
    // carries no flags, so they are not required there.
    c.well_formed = c.profile >= 0 && c.level >= 0 && (f.size() == 3 || c.constraint_flags >= 0);
}

// hvc1.[A-C]profile_idc.compatibility_flags.(L|H)level_idc[.constraint bytes]
// (ISO/IEC 14496-15 Annex E).
void parse_hevc(const std::vector<std::string_view>& f, DeclaredCodec& c) {
    c.family = DeclaredFamily::Hevc;
    if (f.size() == 1) return;
    // Profile, compatibility flags and tier with level are all required once anything follows the
    // sample entry; fields after the fourth are not looked at.
    if (f.size() < 4) {
        c.well_formed = false;
        return;
    }
    std::string_view profile = f[1];
    if (!profile.empty() && (profile[0] == 'A' || profile[0] == 'B' || profile[0] == 'C' || profile[0] == 'a' ||
                             profile[0] == 'b' || profile[0] == 'c'))
        profile.remove_prefix(1);
    c.profile = small(number(profile, 10, 3));
    std::string_view tier = f[3];
    // Without a tier letter the level stays -1, which makes the string malformed. "L120" gives the
    // level 120 and leaves high_tier false.
    if (!tier.empty() && (tier[0] == 'L' || tier[0] == 'H' || tier[0] == 'l' || tier[0] == 'h')) {
        c.high_tier = tier[0] == 'H' || tier[0] == 'h';
        c.level = small(number(tier.substr(1), 10, 3));
    }
    // The compatibility flags only have to be readable as hexadecimal; their value is not kept.
    c.well_formed = c.profile >= 0 && c.level >= 0 && number(f[2], 16) >= 0;
}

// vp09.PP.LL.DD[.CC.cp.tc.mc.FF] (the VP codec ISO media file format binding).
void parse_vp9(const std::vector<std::string_view>& f, DeclaredCodec& c) {
    c.family = DeclaredFamily::Vp9;
    if (f.size() == 1) return;
    if (f.size() < 4) {
        c.well_formed = false;
        return;
    }
    c.profile = small(number(f[1], 10, 2));
    c.level = small(number(f[2], 10, 2));
    c.bit_depth = small(number(f[3], 10, 2));
    c.well_formed = c.profile >= 0 && c.level >= 0 && c.bit_depth >= 0;
}

// mp4a.40.N: MPEG-4 audio, N the audioObjectType; mp4a.66/.67/.68 are the
// MPEG-2 AAC profiles (Main, LC, SSR).  Other object type indications
// (mp4a.6B: MP3) are no AAC.
void parse_mp4a(const std::vector<std::string_view>& f, DeclaredCodec& c) {
    // Set before any field is read, so a bare "mp4a" or one with another object type still counts
    // as audio, with its family left at Other.
    c.audio = true;
    if (f.size() < 2) return;
    // This field is hexadecimal while the one after it is decimal: "mp4a.40.2" is 0x40 with object
    // type 2.
    int oti = small(number(f[1], 16, 2));
    if (oti == 0x40) {
        c.family = DeclaredFamily::Aac;
        if (f.size() >= 3) c.profile = small(number(f[2], 10, 3));
        c.well_formed = f.size() < 3 || c.profile >= 0;
    } else if (oti >= 0x66 && oti <= 0x68) {
        c.family = DeclaredFamily::Aac;
        // Maps 0x66, 0x67 and 0x68 to 1, 2 and 3, the audioObjectType numbers of Main, LC and SSR,
        // so both spellings of AAC LC compare equal on profile.
        c.profile = oti - 0x66 + 1;
    } else if (oti < 0) {
        c.well_formed = false;
    }
}

// mp4v.20.N: MPEG-4 Visual, N its profile_and_level_indication in decimal.
void parse_mp4v(const std::vector<std::string_view>& f, DeclaredCodec& c) {
    c.video = true;
    if (f.size() < 2 || number(f[1], 16, 2) != 0x20) return;
    c.family = DeclaredFamily::Mpeg4Visual;
    if (f.size() >= 3) c.profile = small(number(f[2], 10, 3));
    c.well_formed = f.size() < 3 || c.profile >= 0;
}

constexpr const char* kOtherVideo[] = {"av01", "vp08", "vp8", "vp9", "theora", "dvh1", "dvhe", "dva1", "dvav"};
constexpr const char* kOtherAudio[] = {"ac-3", "ec-3", "ac-4", "opus", "flac", "vorbis", "mp3", "alac", "dtsc", "dtsx"};

// The leading space is part of the result, so callers can append it directly; a missing or unnamed
// level adds nothing.
std::string with_level(int media_type, int level) {
    std::string name = level >= 0 ? level_name(media_type, static_cast<uint32_t>(level)) : "";
    return name.empty() ? "" : " level " + name;
}

}  // namespace

DeclaredCodec parse_codec_string(std::string_view text) {
    DeclaredCodec c;
    text = trimmed(text);
    // Kept in its original case, since declared_words returns it as it is for the family Other.
    c.text = std::string(text);
    std::vector<std::string_view> f = split(text, '.');
    std::string_view entry = f[0];
    if (lower_equal(entry, "avc1") || lower_equal(entry, "avc3")) {
        c.video = true;
        parse_avc(f, c);
    } else if (lower_equal(entry, "hvc1") || lower_equal(entry, "hev1")) {
        c.video = true;
        parse_hevc(f, c);
    } else if (lower_equal(entry, "vp09")) {
        c.video = true;
        parse_vp9(f, c);
    } else if (lower_equal(entry, "vp08") || lower_equal(entry, "vp8")) {
        c.video = true;
        c.family = DeclaredFamily::Vp8;
    } else if (lower_equal(entry, "mp4a")) {
        parse_mp4a(f, c);
    } else if (lower_equal(entry, "mp4v")) {
        parse_mp4v(f, c);
    } else {
        // These names settle only video or audio; the family stays Other. An entry in neither
        // table leaves both flags false and well_formed true.
        for (const char* v : kOtherVideo) c.video = c.video || lower_equal(entry, v);
        for (const char* a : kOtherAudio) c.audio = c.audio || lower_equal(entry, a);
    }
    return c;
}

std::vector<DeclaredCodec> parse_codecs_attribute(std::string_view codecs) {
    std::vector<DeclaredCodec> out;
    // The blank test trims, but the untrimmed entry is passed on because parse_codec_string trims
    // it again. "avc1.64001f, ,mp4a.40.2" gives two records.
    for (std::string_view entry : split(codecs, ','))
        if (!trimmed(entry).empty()) out.push_back(parse_codec_string(entry));
    return out;
}

std::string declared_words(const DeclaredCodec& c) {
    // A profile without a name is shown by number, as "profile N"; a missing one leaves the family
    // name alone.
    auto named_profile = [&c](int media_type, const char* family) {
        std::string name = c.profile >= 0 ? profile_name(media_type, static_cast<uint32_t>(c.profile)) : "";
        if (name.empty() && c.profile >= 0) name = "profile " + std::to_string(c.profile);
        return std::string(family) + (name.empty() ? "" : " " + name);
    };
    switch (c.family) {
    case DeclaredFamily::H264: return named_profile(SVCP_MT_H264, "H.264") + with_level(SVCP_MT_H264, c.level);
    case DeclaredFamily::Hevc:
        return named_profile(SVCP_MT_HEVC, "HEVC") + (c.high_tier ? " High tier" : "") +
               with_level(SVCP_MT_HEVC, c.level);
    case DeclaredFamily::Vp9: {
        std::string o = "VP9";
        if (c.profile >= 0) o += " profile " + std::to_string(c.profile);
        if (c.bit_depth >= 0) o += " " + std::to_string(c.bit_depth) + "-bit";
        return o;
    }
    case DeclaredFamily::Vp8: return "VP8";
    case DeclaredFamily::Mpeg4Visual: return named_profile(SVCP_MT_MPEG4, "MPEG-4 Part 2");
    case DeclaredFamily::Aac: {
        std::string name = c.profile >= 0 ? audio_format_name(SVCP_MT_AAC, static_cast<uint32_t>(c.profile)) : "";
        if (c.profile < 0) return "AAC";
        return "AAC audio object type " + std::to_string(c.profile) + (name.empty() ? "" : " (" + name + ")");
    }
    default: return c.text;
    }
}

}  // namespace probe
