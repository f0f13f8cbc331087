// SPDX-License-Identifier: Apache-2.0
// libvpx's vpx_codec_peek_stream_info: the key frame's size without decoding.
#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>

#include "cases.h"

namespace svcp_bench {
namespace {

struct State {
    // Shared ownership keeps the bytes alive as long as this state, since each run reads them
    // again.
    std::shared_ptr<const Bytes> input;
    vpx_codec_iface_t* iface;
    vpx_codec_stream_info_t si;
};

Answer run(State* s) {
    // libvpx has the caller put the structure's size in sz before the peek.
    s->si.sz = sizeof s->si;
    vpx_codec_err_t r =
        vpx_codec_peek_stream_info(s->iface, s->input->data(), static_cast<unsigned int>(s->input->size()), &s->si);
    // VPX_CODEC_OK alone is not enough: a frame that is not a key frame also answers 1.
    return {r == VPX_CODEC_OK && s->si.is_kf ? 0 : 1, s->si.w, s->si.h};
}

}  // namespace

std::vector<Case> vpx_cases(Codec codec, const std::string& group, std::shared_ptr<const Bytes> input) {
    if (codec != Codec::Vp8 && codec != Codec::Vp9) return {};
    auto s = std::make_shared<State>();
    s->input = input;
    // The test above leaves two codecs, so whatever is not Vp8 here is Vp9.
    s->iface = codec == Codec::Vp8 ? vpx_codec_vp8_dx() : vpx_codec_vp9_dx();
    return {make_case(group, "libvpx peek", s, &run, input->size())};
}

}  // namespace svcp_bench
