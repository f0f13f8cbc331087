// SPDX-License-Identifier: Apache-2.0
// Asks svcp what the media framework asks before a track goes to the
// decoder: two H.264 configurations (one playable, one refused), an AAC
// configuration, and the largest H.264 picture.  A refusal's reason is the
// library's log line, which liblog writes (to stderr off the device).
#include <svcp.h>

#include <cstdint>
#include <cstdio>

#include "example_configs.h"

namespace {

constexpr uint32_t fourcc(const char (&c)[5]) {
    return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 | uint32_t(uint8_t(c[2])) << 8 |
           uint32_t(uint8_t(c[3]));
}

void check_video(const char* name, unsigned char* data, uint32_t size) {
    SConfigParserIn in{data, size, fourcc("avc1")};
    android::SVidConfigParserOut out{};
    int result = svid_config_parser(&in, &out);
    std::printf("%s: result %d (%s), %ux%u, profile %u, level %u, sar %u:%u, interlaced %u\n", name, result,
                result == SVCP_OK        ? "playable"
                : result == SVCP_REFUSED ? "refused, see the log"
                                         : "error",
                out.width, out.height, out.profile, out.level, out.sar >> 16, out.sar & 0xFFFF, out.interlaced);
}

}  // namespace

int main() {
    check_video("H.264 High", h264_high_1920x1080, sizeof h264_high_1920x1080);
    check_video("H.264 High 4:2:2", h264_high422_1280x720, sizeof h264_high422_1280x720);

    SConfigParserIn in{aac_lc_48000_stereo, sizeof aac_lc_48000_stereo, fourcc("mp4a")};
    android::SAudConfigParserOut audio{};
    int result = saud_config_parser(&in, &audio);
    std::printf("AAC: result %d, audio object type %u, %u Hz, channels %u\n", result, audio.format, audio.sample_rate,
                audio.channels);

    // Largest width and height, then the same two exchanged.
    uint32_t largest[4] = {};
    int answer_size = sizeof largest;
    result = svid_get_mm_spec(SVCP_QUERY_MAX_RESOLUTION, fourcc("avc1"), largest, &answer_size);
    std::printf("H.264 largest picture: result %d, %ux%u\n", result, largest[0], largest[1]);
    return 0;
}
