// SPDX-License-Identifier: Apache-2.0
// FFmpeg's h264_mp4toannexb / hevc_mp4toannexb on one stream: the parameter
// sets of its avcC / hvcC record and its length-prefixed packets in Annex B
// form, as a decoder fed a byte stream gets them.  A stream in Annex B form
// already passes through.
#ifndef SVCP_TOOLS_PROBE_MEDIA_ANNEXB_CONVERTER_H
#define SVCP_TOOLS_PROBE_MEDIA_ANNEXB_CONVERTER_H

#include <cstdint>
#include <string>
#include <vector>

struct AVBSFContext;
struct AVPacket;
struct AVStream;

namespace probe {

class AnnexBConverter {
public:
    AnnexBConverter(const AVStream* stream, const char* bsf_name);
    ~AnnexBConverter();
    AnnexBConverter(const AnnexBConverter&) = delete;
    AnnexBConverter& operator=(const AnnexBConverter&) = delete;

    // Why the filter could not be set up; "" when it is ready.
    const std::string& problem() const { return problem_; }
    // The record's parameter sets in Annex B form (empty when it holds none).
    std::vector<uint8_t> record_parameter_sets() const;
    // The packet in Annex B form; empty when the filter gives nothing for it.
    std::vector<uint8_t> packet(const AVPacket* pkt);

private:
    AVBSFContext* bsf_ = nullptr;
    AVPacket* out_ = nullptr;
    std::string problem_;
};

}  // namespace probe

#endif
