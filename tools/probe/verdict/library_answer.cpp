// SPDX-License-Identifier: Apache-2.0
#include "verdict/library_answer.h"

#include <cstring>
#include <memory>

#include "media/aac_config_reader.h"
#include "media/codec_table.h"
#include "verdict/log_capture.h"
#include "verdict/verdict.h"

namespace probe {
namespace {

constexpr char kSpecTag[] = SVCP_SPEC_LOG_TAG;
constexpr int kRefusalPriority = 4;  // the capability check writes its refusals at info

// The channel count the record stands for: AAC reports channelConfiguration
// (ISO/IEC 14496-3 Table 1.19), which the probe's own reading of the
// AudioSpecificConfig turns into a count; RealAudio reports none.
int channel_count(const StreamReport& r) {
    if (!r.called || !r.audio || r.result != SVCP_OK) return -1;
    const CodecRow* row = codec_row(r.media_type);
    switch (row ? row->channels_kept : AudioChannelsKept::Count) {
    case AudioChannelsKept::ChannelConfiguration:
        if (r.track.aac.present) return r.track.aac.channels;
        return aac_channels_for_configuration(r.sound.channels);
    case AudioChannelsKept::None: return -1;
    default: return static_cast<int>(r.sound.channels);
    }
}

}  // namespace

bool is_video_media_type(int media_type) {
    const CodecRow* row = codec_row(media_type);
    return row && row->kind == MediaKind::Video;
}

bool is_audio_media_type(int media_type) {
    const CodecRow* row = codec_row(media_type);
    return row && row->kind == MediaKind::Audio;
}

void ask_library(StreamReport& r) {
    // The library reads the bytes in place: hand it a buffer of exactly their
    // size, so nothing past the end is there to be read by mistake (the
    // track's own when it holds no more than them).
    size_t n = r.track.bytes.size();
    std::unique_ptr<unsigned char[]> copy;
    unsigned char* data = n ? r.track.bytes.data() : nullptr;
    if (n && r.track.bytes.capacity() != n) {
        copy.reset(new unsigned char[n]);
        std::memcpy(copy.get(), r.track.bytes.data(), n);
        data = copy.get();
    }
    SConfigParserIn in{data, static_cast<uint32_t>(n), r.track.fourcc};

    take_logged_lines();
    r.called = true;
    r.result = r.audio ? saud_config_parser(&in, &r.sound) : svid_config_parser(&in, &r.video);
    for (const LoggedLine& line : take_logged_lines()) {
        r.log.push_back(brief_form(line));
        if (line.tag == kSpecTag && line.priority == kRefusalPriority) r.refusal = line.text;
    }
    r.channels = channel_count(r);
    decide_verdict(r);
}

}  // namespace probe
