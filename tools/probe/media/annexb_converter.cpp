// SPDX-License-Identifier: Apache-2.0
#include "media/annexb_converter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
}

#include "media/libav_messages.h"

namespace probe {

// At initialisation the filter rewrites the record's parameter sets into the
// output parameters' extradata; afterwards it converts packet by packet.
AnnexBConverter::AnnexBConverter(const AVStream* stream, const char* bsf_name) {
    const AVBitStreamFilter* filter = av_bsf_get_by_name(bsf_name);
    // The chain stops at the first failure and leaves the pointers not yet made null, so the text
    // names the filter without saying which step failed.
    if (!filter || av_bsf_alloc(filter, &bsf_) < 0 || !(out_ = av_packet_alloc())) {
        problem_ = std::string("bitstream filter ") + bsf_name + " unavailable";
        return;
    }
    // par_in and time_base_in have to be set before av_bsf_init, which reads them and fills
    // par_out.
    int err = avcodec_parameters_copy(bsf_->par_in, stream->codecpar);
    bsf_->time_base_in = stream->time_base;
    if (err >= 0) err = av_bsf_init(bsf_);
    if (err < 0) problem_ = std::string(bsf_name) + ": " + av_error_text(err);
}

AnnexBConverter::~AnnexBConverter() {
    // Both calls accept a null pointer, so a converter whose constructor gave up early is
    // destroyed the same way.
    av_packet_free(&out_);
    av_bsf_free(&bsf_);
}

std::vector<uint8_t> AnnexBConverter::record_parameter_sets() const {
    // problem_ is tested first: bsf_ may be null when it is set.
    if (!problem_.empty() || !bsf_->par_out->extradata || bsf_->par_out->extradata_size <= 0) return {};
    return {bsf_->par_out->extradata, bsf_->par_out->extradata + bsf_->par_out->extradata_size};
}

std::vector<uint8_t> AnnexBConverter::packet(const AVPacket* pkt) {
    std::vector<uint8_t> annexb;
    if (!problem_.empty()) return annexb;
    // Sending takes over the reference it is given, so a clone goes in and the caller's packet
    // stays as it was.
    AVPacket* in = av_packet_clone(pkt);
    if (!in || av_bsf_send_packet(bsf_, in) < 0) {
        av_packet_free(&in);
        return annexb;
    }
    av_packet_free(&in);  // the filter took its reference
    // One packet in may give several out: they are joined in order until the filter asks for more
    // input or fails.
    while (av_bsf_receive_packet(bsf_, out_) >= 0) {
        annexb.insert(annexb.end(), out_->data, out_->data + out_->size);
        av_packet_unref(out_);
    }
    return annexb;
}

}  // namespace probe
