// Placeholder until the audio parse lands: every configuration is refused.
#include "svcp.h"

extern "C" int saud_config_parser(SConfigParserIn*, android::SAudConfigParserOut*) { return SVCP_AUD_UNSUPPORTED; }

namespace android {
int get_aud_info_aac(unsigned char*, unsigned int, SAudConfigParserOut*) { return SVCP_AUD_UNSUPPORTED; }
int get_aud_info_wma(unsigned char*, unsigned int, SAudConfigParserOut*) { return SVCP_AUD_UNSUPPORTED; }
int get_aud_info_ra(unsigned char*, unsigned int, SAudConfigParserOut*) { return SVCP_AUD_UNSUPPORTED; }
}  // namespace android
