// SPDX-License-Identifier: Apache-2.0
#include "verdict/declared_streams.h"

#include "media/codec_table.h"
#include "media/names.h"
#include "media/rfc6381_codecs.h"

namespace probe {
namespace {

// Gives 0 for a family with no case here. Aac is one of them, so codec_mismatch has to deal with
// AAC before it takes 0 to mean that there is nothing to compare.
int media_type_of(DeclaredFamily f) {
    switch (f) {
    case DeclaredFamily::H264: return SVCP_MT_H264;
    case DeclaredFamily::Hevc: return SVCP_MT_HEVC;
    case DeclaredFamily::Vp9: return SVCP_MT_VP9;
    case DeclaredFamily::Vp8: return SVCP_MT_VP8;
    case DeclaredFamily::Mpeg4Visual: return SVCP_MT_MPEG4;
    default: return 0;
    }
}

bool is_aac(int media_type) { return has_aac_facts(media_type); }

// The stream as the library read it, in the words declared_words uses.
std::string stream_words(const StreamReport& s) {
    // The family can come back empty; an audio stream then falls back to the codec name of its
    // track, so the sentence still names something.
    std::string family = codec_family(s.media_type);
    if (s.audio) {
        if (!is_aac(s.media_type)) return family.empty() ? s.track.codec : family;
        std::string name = audio_format_name(s.media_type, s.sound.format);
        return "AAC audio object type " + std::to_string(s.sound.format) + (name.empty() ? "" : " (" + name + ")");
    }
    // VP9 is worded by profile alone, and codec_mismatch compares no VP9 level either.
    if (s.media_type == SVCP_MT_VP9) return "VP9 profile " + std::to_string(s.video.profile);
    std::string profile = profile_name(s.media_type, s.video.profile);
    std::string level = level_name(s.media_type, s.video.level);
    return family + (profile.empty() ? "" : " " + profile) + (level.empty() ? "" : " level " + level);
}

std::string quoted(const std::string& what, const std::string& text) { return what + " \"" + text + "\""; }

// The stream a declared codec stands for: the first checked stream of its kind.
const StreamReport* stream_for(const DeclaredCodec& c, const std::vector<StreamReport>& streams) {
    // The first match in list order wins, so two declared video codecs are both held against the
    // same stream. Null means that no stream of the kind was checked, not that none exists.
    for (const StreamReport& s : streams)
        if (s.called && s.verdict != Verdict::Error && s.refused_by != Refuser::HeaderCheck && s.audio == c.audio)
            return &s;
    return nullptr;
}

bool same_aac(const DeclaredCodec& c, const StreamReport& s) {
    // A negative profile means the declaration gives none, which agrees with any AAC stream. The
    // sign is tested before the cast, since -1 would turn into 4294967295 and match nothing.
    if (c.profile < 0 || static_cast<uint32_t>(c.profile) == s.sound.format) return true;
    // HE-AAC declared for AAC LC with SBR (backward-compatible signalling), and back
    const AacFacts& aac = s.track.aac;
    // A declared 5 agrees with a stream read as format 2 when its track facts report SBR; 29 needs
    // PS in the same way. The last line covers the reverse, a declared 2 on a stream read as 5 or
    // 29.
    if (c.profile == 5 && aac.sbr) return true;
    if (c.profile == 29 && aac.ps) return true;
    return c.profile == 2 && (s.sound.format == 5 || s.sound.format == 29);
}

// Returns an empty string when the two agree. Codec, profile and level are tested in that order
// and the first difference ends the search, because stream_words already gives everything known
// about the stream.
std::string codec_mismatch(const std::string& attribute, const DeclaredCodec& c, const StreamReport& s) {
    std::string head = quoted(attribute, c.text) + " declares " + declared_words(c) + "; stream #" +
                       std::to_string(s.track.index) + " is ";
    int media_type = media_type_of(c.family);
    if (c.family == DeclaredFamily::Aac) {
        if (!is_aac(s.media_type)) return head + stream_words(s);
        return same_aac(c, s) ? "" : head + stream_words(s);
    }
    if (media_type == 0) return "";  // a codec the probe does not read: nothing to hold it against
    if (s.media_type != media_type) return head + stream_words(s);
    // A declared profile of 66 against a stream's 100 is a mismatch, while -1 skips the test and
    // leaves the level to decide.
    if (c.profile >= 0 && static_cast<uint32_t>(c.profile) != s.video.profile) return head + stream_words(s);
    if ((c.family == DeclaredFamily::H264 || c.family == DeclaredFamily::Hevc) && c.level >= 0 &&
        static_cast<uint32_t>(c.level) != s.video.level)
        return head + stream_words(s);
    return "";
}

}  // namespace

// Works in three passes: each declared codec against a stream, each stream against the declared
// kinds, then the picture size. Entries come out in that order, and an empty result means no
// mismatch was found.
std::vector<std::string> declared_mismatches(const RenditionFacts& declared, const std::vector<StreamReport>& streams) {
    std::vector<std::string> out;
    const std::string attribute = declared.ladder == "dash" ? "@codecs" : "CODECS";
    std::vector<DeclaredCodec> codecs = parse_codecs_attribute(declared.codecs);
    bool declares_video = false, declares_audio = false;
    for (const DeclaredCodec& c : codecs) {
        // Noted before the well-formed test, so a malformed string of a known kind still counts as
        // declaring it and the second pass does not report that kind as undeclared.
        declares_video = declares_video || c.video;
        declares_audio = declares_audio || c.audio;
        if (!c.well_formed) {
            out.push_back(quoted(attribute, c.text) + " is no codec string of its sample entry (RFC 6381)");
            continue;
        }
        if (!c.video && !c.audio) continue;
        // A kind carried outside this rendition has no stream here to compare with.
        if ((c.audio && declared.audio_elsewhere) || (c.video && declared.video_elsewhere)) continue;
        const StreamReport* s = stream_for(c, streams);
        if (!s) {
            // Without a checked stream there are two cases: the kind is absent, which is a
            // mismatch, or it is present but could not be checked, which is passed over silently.
            bool any = false;
            for (const StreamReport& t : streams)
                any = any || (t.track.container.kind == (c.video ? "video" : "audio"));
            if (!any)
                out.push_back(quoted(attribute, c.text) + " declares " + declared_words(c) + "; the rendition has no " +
                              (c.video ? "video" : "audio") + " stream");
            continue;
        }
        std::string m = codec_mismatch(attribute, c, *s);
        if (!m.empty()) out.push_back(m);
    }
    // With no codecs declared, every audio and video stream would otherwise be reported as
    // undeclared.
    if (!codecs.empty()) {
        for (const StreamReport& s : streams) {
            const std::string& kind = s.track.container.kind;
            // An attached picture is listed as video but is cover art, so it needs no declaration.
            bool video = kind == "video" && !s.track.container.attached_picture, audio = kind == "audio";
            if ((video && !declares_video && !declared.video_elsewhere) ||
                (audio && !declares_audio && !declared.audio_elsewhere)) {
                out.push_back(quoted(attribute, declared.codecs) + " declares no " + kind + "; stream #" +
                              std::to_string(s.track.index) + " is " + (s.called ? stream_words(s) : s.track.codec) +
                              " " + kind);
            }
        }
    }
    // Both sides must be positive, which also keeps the casts to unsigned below exact.
    if (declared.width > 0 && declared.height > 0) {
        const std::string what = declared.ladder == "dash" ? "@width and @height" : "RESOLUTION";
        for (const StreamReport& s : streams) {
            if (s.audio || !s.called || s.verdict == Verdict::Error || s.refused_by == Refuser::HeaderCheck) continue;
            if (s.video.width != static_cast<uint32_t>(declared.width) ||
                s.video.height != static_cast<uint32_t>(declared.height))
                out.push_back(quoted(what, std::to_string(declared.width) + "x" + std::to_string(declared.height)) +
                              " declares a picture the stream does not have: stream #" + std::to_string(s.track.index) +
                              " is " + std::to_string(s.video.width) + "x" + std::to_string(s.video.height));
            // Only the first checked video stream is compared, whether it matches or not.
            break;
        }
    }
    return out;
}

}  // namespace probe
