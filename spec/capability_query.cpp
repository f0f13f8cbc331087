// Placeholder until the capability queries land: every query is refused.
#include "svcp.h"

extern "C" int svid_get_mm_spec(int, unsigned int, void*, int*) { return SVCP_MEDIA_TYPE_UNSUPPORTED; }

namespace android {
int spec_vid_check_mediatype_b(int) { return SVCP_MEDIA_TYPE_UNSUPPORTED; }
int spec_vid_get_support_codec(int, void*, int*) { return SVCP_SIZE_MISMATCH; }
int spec_vid_get_max_resolution(int, void*, int*) { return SVCP_SIZE_MISMATCH; }
int spec_vid_get_codec_details(int, void*, int*) { return SVCP_SIZE_MISMATCH; }
}  // namespace android
