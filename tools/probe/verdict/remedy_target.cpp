// SPDX-License-Identifier: Apache-2.0
#include "verdict/remedy_target.h"

#include <iterator>
#include <string>

#include "media/codec_table.h"
#include "media/names.h"
#include "svcp.h"
#include "verdict/library_call.h"
#include "verdict/log_capture.h"
#include "verdict/verdict.h"

namespace probe {
namespace {

// The family's own encoder, or H.264's where there is none at hand.
int encoded_as(int media_type) {
    const CodecRow* row = codec_row(media_type);
    return row && !row->remedies.empty() ? media_type : SVCP_MT_H264;
}

// x264 at CRF 18 is near visually lossless at every size; x265 at CRF 17
// comes within 1 dB of it (at CRF 20, the usual equivalence, it lost 2.8 dB
// of PSNR against it on the tests' corpus);
// libvpx-vp9 in constant quality (-b:v 0 -crf), its rows in parallel and the
// "good" deadline at speed 4, within 1 dB of x264's CRF 18 at a quarter of
// libvpx's default time; VP8's libvpx has no constant quality that keeps up
// at large sizes, so it takes the source's bit rate (its default, 256 kb/s,
// blurs a 4K picture); MPEG-4 Part 2's quantiser is in its target.  x264 and
// x265 write 4:2:0 only at even sizes, x265 at 16x16 or more.
constexpr EncoderNeeds kEncoders[] = {
    {"libx264", "-crf:@ 18", false, 2, 2, 2},
    {"libx265", "-crf:@ 17", false, 16, 16, 2},
    {"libvpx-vp9", "-b:@ 0 -crf:@ 24 -row-mt:@ 1 -deadline:@ good -cpu-used:@ 4", false, 1, 1, 1},
    {"libvpx", "-deadline:@ good -cpu-used:@ 2", true, 1, 1, 1},
    {"", "", false, 1, 1, 1},
};

// What a target loses of the source: its HDR (8 bits under PQ or HLG, so
// tone-mapped), its full picture (scaled to the target's largest).
struct Losses {
    bool hdr = false, size = false;
    int count() const { return hdr + size; }
};
Losses losses_of(const RemedyTarget& t, const SourcePicture& source) {
    Losses l;
    l.hdr = source.hdr && t.bit_depth <= 8;
    LargestPicture limit;
    l.size = source.width && source.height && largest_picture(fourcc_from_text(t.fourcc), limit) &&
             !fits(limit, source.width, source.height);
    return l;
}

std::string what_is_kept(const Losses& same, const Losses& other, const SourcePicture& source) {
    std::string kept;
    if (same.hdr && !other.hdr) kept = "its HDR";
    if (same.size && !other.size)
        kept += (kept.empty() ? "" : " and ") + std::string("its full ") + std::to_string(source.width) + "x" +
                std::to_string(source.height) + " picture";
    return kept;
}

}  // namespace

const EncoderNeeds& encoder_needs(const RemedyTarget& target) {
    std::string options = target.options ? target.options : "";
    std::string encoder = options.substr(0, options.find(' '));
    for (const EncoderNeeds& e : kEncoders)
        if (encoder == e.encoder) return e;
    return kEncoders[std::size(kEncoders) - 1];
}

bool capability_check_passes(int media_type, unsigned profile, int bit_depth) {
    const CodecRow* row = codec_row(media_type);
    take_logged_lines();  // a stream's own lines are taken already
    int result = row && row->capability_check ? row->capability_check(profile, bit_depth) : SVCP_MEDIA_TYPE_UNSUPPORTED;
    take_logged_lines();  // a refusal's line belongs to no stream
    return result == SVCP_OK;
}

bool remedy_target(int media_type, int source_bit_depth, RemedyTarget& out) {
    int family = encoded_as(media_type);
    for (const RemedyCandidate& c : codec_row(family)->remedies) {
        if (c.target.bit_depth > 8 && c.target.bit_depth > source_bit_depth) continue;
        if (!header_check_plays(family, c.profile) || !capability_check_passes(family, c.profile, c.target.bit_depth))
            continue;
        out = c.target;
        return true;
    }
    return false;
}

bool choose_target(int media_type, const SourcePicture& source, CodecChange change, TargetChoice& out) {
    out = TargetChoice{};
    int depth = source.bit_depth ? source.bit_depth : 8;
    bool own = remedy_target(media_type, depth, out.target);
    if (change == CodecChange::Same) return own;
    Losses same = own ? losses_of(out.target, source) : Losses{true, true};
    if (own && same.count() == 0) return true;
    int family = encoded_as(media_type);
    // The rows others move to, best first: H.264 (the most widely played),
    // HEVC (Main 10 keeps PQ and HLG where H.264 High 10 is not played), VP9.
    for (const CodecRow& row : codec_rows()) {
        if (!row.others_move_to) continue;
        int other = row.media_types.items[0];
        RemedyTarget t{};
        if (other == family || !remedy_target(other, depth, t)) continue;
        Losses l = losses_of(t, source);
        if (own && (l.count() >= same.count() || (l.hdr && !same.hdr) || (l.size && !same.size))) continue;
        out.target = t;
        if (own)
            out.note = codec_family(media_type) + " becomes " + codec_family(other) + " to keep " +
                       what_is_kept(same, l, source) + " (--remedy-codec same keeps " + codec_family(media_type) +
                       ")";
        return true;
    }
    return own;
}

}  // namespace probe
