/* SPDX-License-Identifier: Apache-2.0 */
/* The example of svcp_example.cpp in C99: the same questions, the same
 * answers.  C sees the records without a namespace and the entry points of
 * C linkage. */
#include <stdint.h>
#include <stdio.h>
#include <svcp.h>

#include "example_configs.h"

/* Packs four characters with the first in the top byte, so "avc1" gives 0x61766331. It reads c[0]
   to c[3] without a length check, so the string needs at least four characters. */
static uint32_t fourcc(const char* c) {
    /* The step through unsigned char keeps a character of 0x80 or more from being sign-extended
       over the bytes above it. */
    return (uint32_t)(unsigned char)c[0] << 24 | (uint32_t)(unsigned char)c[1] << 16 |
           (uint32_t)(unsigned char)c[2] << 8 | (uint32_t)(unsigned char)c[3];
}

static void check_video(const char* name, unsigned char* data, uint32_t size) {
    SConfigParserIn in = {0};
    SVidConfigParserOut out = {0};
    int result;
    in.data = data;
    in.size = size;
    in.fourcc = fourcc("avc1");
    /* The parser frees its context and nulls out.ctx before it returns, so nothing is left to
       release here. */
    result = svid_config_parser(&in, &out);
    /* When the header checker fails, the capability check that fills the facts is not run, so the
       line shows 0x0 and sar 0:0. The two halves of sar are printed apart: 0x00040003 would read
       4:3. */
    printf("%s: result %d (%s), %ux%u, profile %u, level %u, sar %u:%u, interlaced %u\n", name, result,
           result == SVCP_OK ? "playable" : result == SVCP_REFUSED ? "refused, see the log" : "error",
           (unsigned)out.width, (unsigned)out.height, (unsigned)out.profile, (unsigned)out.level,
           (unsigned)(out.sar >> 16), (unsigned)(out.sar & 0xFFFF), (unsigned)out.interlaced);
}

int main(void) {
    SConfigParserIn in = {0};
    SAudConfigParserOut audio = {0};
    uint32_t largest[4] = {0};
    /* Size in bytes, 16 here, not the number of elements. */
    int answer_size = (int)sizeof largest;
    int result;

    check_video("H.264 High", h264_high_1920x1080, sizeof h264_high_1920x1080);
    check_video("H.264 High 4:2:2", h264_high422_1280x720, sizeof h264_high422_1280x720);

    in.data = aac_lc_48000_stereo;
    in.size = sizeof aac_lc_48000_stereo;
    in.fourcc = fourcc("mp4a");
    result = saud_config_parser(&in, &audio);
    printf("AAC: result %d, audio object type %u, %u Hz, channels %u\n", result, (unsigned)audio.format,
           (unsigned)audio.sample_rate, (unsigned)audio.channels);

    /* Largest width and height, then the same two exchanged. */
    result = svid_get_mm_spec(SVCP_QUERY_MAX_RESOLUTION, fourcc("avc1"), largest, &answer_size);
    printf("H.264 largest picture: result %d, %ux%u\n", result, (unsigned)largest[0], (unsigned)largest[1]);
    return 0;
}
