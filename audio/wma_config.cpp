// WMA: the opening fields of the WAVEFORMATEX header (wFormatTag, nChannels,
// nSamplesPerSec).
#include "audio/byte_fields.h"
#include "svcp.h"

namespace {

// WMA version 1, version 2 and Pro.
constexpr uint32_t kWmaFormatTags[] = {0x160, 0x161, 0x162};

bool wma_format_tag(uint32_t tag) {
    for (uint32_t t : kWmaFormatTags)
        if (t == tag) return true;
    return false;
}

}  // namespace

namespace android {

int get_aud_info_wma(unsigned char* data, unsigned int size, SAudConfigParserOut* out) {
    if (data == nullptr) return SVCP_AUD_NO_DATA;
    if (size < 2) return SVCP_AUD_TOO_SHORT;
    out->format = le16_at(data);  // wFormatTag
    if (!wma_format_tag(out->format)) return SVCP_AUD_UNSUPPORTED;
    if (size < 8) return SVCP_AUD_TOO_SHORT;
    out->channels = le16_at(data + 2);     // nChannels
    out->sample_rate = le32_at(data + 4);  // nSamplesPerSec
    return SVCP_OK;
}

}  // namespace android
