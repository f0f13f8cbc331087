// Video entry point: FourCC to media type, one context, one header checker,
// the capability check, and the context released on every path.
#include <cstring>

#include "frontend/codec_table.h"
#include "svcp.h"

extern "C" int svid_config_parser(SConfigParserIn* in, android::SVidConfigParserOut* out) {
    std::memset(out, 0, sizeof *out);
    out->ctx = nullptr;
    out->fourcc_flag = in->fourcc & SVCP_FOURCC_FLAG;
    in->fourcc &= ~SVCP_FOURCC_FLAG;

    int media_type = chk_fcc2mt(in->fourcc);
    // Tested before the data: a media type of no concern yields 0 even
    // without data.
    if (find_video_codec(media_type) == nullptr) return SVCP_OK;
    if (in->data == nullptr || in->size == 0) return SVCP_NO_HEADER;

    out->ctx = chk_alloc_ctx(media_type);
    int result = android::codec_vid_check_codec(in->data, in->size, media_type, out->ctx);
    if (result == SVCP_OK && android::spec_vid_check_spec(media_type, out) != SVCP_OK)
        result = SVCP_REFUSED;

    if (out->ctx != nullptr) {
        chk_free_ctx(out->ctx);
        out->ctx = nullptr;
    }
    return result;
}
