// Checks an advanced-profile VC-1 sequence header and asks a capability
// query through the installed library and its header.
#include <svcp.h>

#include <cstdio>
#include <cstring>

int main() {
    // 00 00 01 0F, MAX_CODED_WIDTH 959, MAX_CODED_HEIGHT 539, progressive.
    unsigned char header[] = {0x00, 0x00, 0x01, 0x0F, 0xDB, 0xFE, 0x3B, 0xF2,
                              0x1B, 0x08, 0x80, 0x00, 0x00, 0x01, 0x0E};
    SConfigParserIn in{header, sizeof header, 0x57564331 /* WVC1 */};
    android::SVidConfigParserOut out;
    std::memset(&out, 0xAB, sizeof out);
    int r = svid_config_parser(&in, &out);
    if (r != SVCP_OK || out.width != 1920 || out.height != 1080 || out.profile != 12 || out.ctx != nullptr) {
        std::printf("video: result %d, %ux%u profile %u\n", r, out.width, out.height, out.profile);
        return 1;
    }
    unsigned int words[4] = {};
    int size = sizeof words;
    r = svid_get_mm_spec(SVCP_QUERY_MAX_RESOLUTION, 0x61766331 /* avc1 */, words, &size);
    if (r != SVCP_OK || words[0] != 4096 || words[1] != 2160) {
        std::printf("query: result %d, %ux%u\n", r, words[0], words[1]);
        return 1;
    }
    std::printf("consumer: %ux%u profile %u; H.264 up to %ux%u\n", out.width, out.height, out.profile, words[0],
                words[1]);
    return 0;
}
