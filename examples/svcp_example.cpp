// SPDX-License-Identifier: Apache-2.0
// Asks svcp what the media framework asks before a track goes to the
// decoder: two H.264 configurations (one playable, one refused), an AAC
// configuration, and the largest H.264 picture.  A refusal's reason is the
// library's log line, which liblog writes (to stderr off the device).
#include <svcp.h>

#include <cstdint>
#include <cstdio>

namespace {

constexpr uint32_t fourcc(const char (&c)[5]) {
    return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 | uint32_t(uint8_t(c[2])) << 8 |
           uint32_t(uint8_t(c[3]));
}

// Sequence and picture parameter sets in Annex B form (made by x264).
unsigned char h264_high_1920x1080[] = {0x00, 0x00, 0x00, 0x01, 0x67, 0x64, 0x00, 0x28, 0xac, 0xd9, 0x40,
                                       0x78, 0x02, 0x27, 0xe5, 0xc0, 0x44, 0x00, 0x00, 0x03, 0x00, 0x04,
                                       0x00, 0x00, 0x03, 0x00, 0xc8, 0x3c, 0x60, 0xc6, 0x58, 0x00, 0x00,
                                       0x00, 0x01, 0x68, 0xeb, 0xe3, 0xcb, 0x22, 0xc0};
unsigned char h264_high422_1280x720[] = {0x00, 0x00, 0x00, 0x01, 0x67, 0x7a, 0x00, 0x1f, 0xbc, 0xd9,
                                         0x40, 0x50, 0x05, 0xbb, 0x01, 0x10, 0x00, 0x00, 0x03, 0x00,
                                         0x10, 0x00, 0x00, 0x03, 0x03, 0x20, 0xf1, 0x83, 0x19, 0x60,
                                         0x00, 0x00, 0x00, 0x01, 0x68, 0xeb, 0xe3, 0xcb, 0x22, 0xc0};
// AudioSpecificConfig: AAC LC, 48000 Hz, channelConfiguration 2.
unsigned char aac_lc_48000_stereo[] = {0x11, 0x90, 0x56, 0xe5, 0x00};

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
