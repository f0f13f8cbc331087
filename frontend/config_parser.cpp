// SPDX-License-Identifier: Apache-2.0
// Video entry point: FourCC to media type, one context, one header checker,
// the capability check, and the context released on every path.  The steps
// are those of chk_fcc2mt, chk_alloc_ctx, codec_vid_check_codec,
// spec_vid_check_spec and chk_free_ctx, taken inline on the one row looked up.
#include <cstdlib>
#include <cstring>

#include "frontend/codec_table.h"
#include "frontend/dispatch.h"
#include "frontend/version_note.h"
#include "scmn.h"
#include "svcp.h"

extern "C" int svid_config_parser(SConfigParserIn* in, android::SVidConfigParserOut* out) {
    std::memset(out, 0, sizeof *out);
    out->fourcc_flag = in->fourcc & SVCP_FOURCC_FLAG;
    in->fourcc &= ~SVCP_FOURCC_FLAG;

    // The flag bit is cleared already, so the map takes the FourCC as it is.
    const VideoCodec* codec = find_video_codec(scmn_fcc2mt(in->fourcc));
    // Tested before the data: a media type of no concern yields 0 even
    // without data.
    if (codec == nullptr) return SVCP_OK;
    if (in->data == nullptr || in->size == 0) return SVCP_NO_HEADER;

    // The context is read back from the record after each call, so that
    // fewer registers live across them.
    out->ctx = alloc_context(*codec);
    if (out->ctx == nullptr) return report_no_context();
    int result = run_check(*codec, in->data, in->size, out->ctx);
    if (result == SVCP_OK && codec->check_capability(out->ctx, out) != SVCP_OK) result = SVCP_REFUSED;

    std::free(out->ctx);
    out->ctx = nullptr;
    return result;
}
