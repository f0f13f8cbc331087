// SPDX-License-Identifier: Apache-2.0
#include "verdict/verdict.h"

#include "media/codec_table.h"
#include "media/names.h"
#include "verdict/dolby_vision.h"
#include "verdict/nothing_usable.h"
#include "verdict/refusal_reason.h"

namespace probe {
namespace {

// Failures of the call itself, not answers about the stream.
constexpr int kCallFailures[] = {SVCP_NO_CONTEXT, SVCP_SIZE_MISMATCH, SVCP_MEDIA_TYPE_UNSUPPORTED};

std::string size_text(uint32_t width, uint32_t height) { return std::to_string(width) + "x" + std::to_string(height); }

}  // namespace

// A media type without a row in the codec table passes here, while capability_check_passes refuses
// it, so remedy_target needs both answers.
bool header_check_plays(int media_type, long profile) {
    const CodecRow* row = codec_row(media_type);
    return !row || row_plays(*row, profile);
}

std::string rejected_profile(const StreamReport& s) {
    const CodecRow* row = codec_row(s.media_type);
    return row && row->rejected_profile ? row->rejected_profile(s) : "";
}

bool largest_picture(uint32_t fourcc, LargestPicture& out) {
    // `size` goes in as the room in `words`, in bytes. When the query fails `out` is left
    // untouched, so a caller must not read it after false.
    uint32_t words[4] = {};
    int size = sizeof words;
    if (svid_get_mm_spec(SVCP_QUERY_MAX_RESOLUTION, fourcc, words, &size) != SVCP_OK) return false;
    out = {words[0], words[1], words[2], words[3]};
    return true;
}

bool fits(const LargestPicture& limit, uint32_t width, uint32_t height) {
    // Both sides are held to the same pair. With pairs 4096x2160 and 2160x4096, 2160x3840 fails
    // the first on height and fits the second, while 4096x4096 fits neither.
    return (width <= limit.width && height <= limit.height) ||
           (width <= limit.exchanged_width && height <= limit.exchanged_height);
}

std::string larger_than_reason(const LargestPicture& limit, uint32_t width, uint32_t height) {
    return size_text(width, height) + " is larger than the chipset's " + size_text(limit.width, limit.height);
}

bool is_header_rejection(int result) {
    if (result == SVCP_OK || result == SVCP_REFUSED) return false;
    // Any code not listed as a call failure counts as a rejection, even one the probe has no name
    // for; decide_verdict therefore asks is_nothing_usable first.
    for (int code : kCallFailures)
        if (code == result) return false;
    return true;
}

std::string header_rejection_reason(const StreamReport& s) {
    std::string profile = rejected_profile(s);
    if (!profile.empty()) return profile + " is rejected by the header check";
    const ResultName* r = find_result(s.result);
    return "the header check rejects the " + codec_family(s.media_type) +
           " configuration: " + (r ? r->meaning : "result") + " (" + result_name(s.result) + ")";
}

// The first branch that matches decides, so their order is part of the rule: the library's own
// answer comes first, and size and Dolby Vision are weighed only once the result is SVCP_OK.
void decide_verdict(StreamReport& s) {
    LargestPicture limit;
    bool limited = !s.audio && largest_picture(s.track.fourcc, limit);
    if (limited) {  // shown beside every video stream, whoever decides
        s.max_width = limit.width;
        s.max_height = limit.height;
    }
    if (s.result == SVCP_REFUSED) {
        s.verdict = Verdict::NotPlayable;
        s.refused_by = Refuser::CapabilityCheck;
        s.why = s.refusal.empty() ? "refused by the capability check (no log line)" : refusal_reason(s);
    } else if (is_nothing_usable(s.result) && rejected_profile(s).empty()) {
        // Nothing to decide on; but a header the check does not read (H.263+
        // PLUSPTYPE) is one the decoder does not play.
        s.verdict = Verdict::Error;
        s.why = nothing_usable_reason(s);
    } else if (is_header_rejection(s.result)) {
        s.verdict = Verdict::NotPlayable;
        s.refused_by = Refuser::HeaderCheck;
        s.why = header_rejection_reason(s);
    } else if (s.result != SVCP_OK) {
        // Only the codes in kCallFailures get this far. They say nothing about the stream, so no
        // refuser is set.
        s.verdict = Verdict::Error;
        s.why = "the library call failed (" + result_name(s.result) + ")";
    } else if (limited && !fits(limit, s.video.width, s.video.height)) {
        // The library accepted the stream, but its picture is over the limit, as 7680x4320 is over
        // 4096x2160. A size of 0x0 fits every limit and passes on.
        s.verdict = Verdict::NotPlayable;
        s.refused_by = Refuser::LargestPicture;
        s.why = larger_than_reason(limit, s.video.width, s.video.height);
    } else if (!base_layer_stands_alone(s.track.container.dolby_vision)) {
        s.verdict = Verdict::NotPlayable;
        s.refused_by = Refuser::DolbyVision;
        s.why = dolby_vision_plays(s.track.container.dolby_vision);
    } else {
        s.verdict = Verdict::Playable;
    }
}

}  // namespace probe
