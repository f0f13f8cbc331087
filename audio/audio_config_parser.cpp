// SPDX-License-Identifier: Apache-2.0
// Audio entry: the FourCC's media type picks the configuration reader.
#include "svcp.h"

#include <cstring>

namespace {

using AudioReader = int (*)(unsigned char*, unsigned int, android::SAudConfigParserOut*);

struct ReaderEntry {
    int media_type;
    AudioReader read;
};

constexpr ReaderEntry kReaders[] = {
    {SVCP_MT_WMA1, android::get_aud_info_wma}, {SVCP_MT_WMA2, android::get_aud_info_wma},
    {SVCP_MT_WMA3, android::get_aud_info_wma}, {SVCP_MT_AAC, android::get_aud_info_aac},
    {SVCP_MT_AAC2, android::get_aud_info_aac}, {SVCP_MT_RA1, android::get_aud_info_ra},
    {SVCP_MT_RA2, android::get_aud_info_ra},
};

}  // namespace

// The caller's record keeps its flag bit: only the map's copy loses it.
extern "C" int saud_config_parser(SConfigParserIn* in, android::SAudConfigParserOut* out) {
    const int media_type = chk_fcc2mt(in->fourcc);
    std::memset(out, 0, sizeof *out);
    for (const ReaderEntry& r : kReaders)
        if (r.media_type == media_type) return r.read(in->data, in->size, out);
    return SVCP_OK;
}
