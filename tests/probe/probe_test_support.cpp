// SPDX-License-Identifier: Apache-2.0
#include "tests/probe/probe_test_support.h"

#include "heap_buffer.h"
#include "verdict/library_call.h"
#include "verdict/remedy.h"
#include "media/names.h"

namespace probe_test {

using svcp_test::HeapBuffer;

int parse_audio(const Bytes& bytes, uint32_t fourcc, android::SAudConfigParserOut& out) {
    // The input struct holds just a pointer and a size, so buf has to stay alive until the call
    // returns.
    HeapBuffer buf(bytes);
    SConfigParserIn in{buf.data(), buf.size(), fourcc};
    return saud_config_parser(&in, &out);
}

int parse_video(const Bytes& bytes, uint32_t fourcc, android::SVidConfigParserOut& out) {
    HeapBuffer buf(bytes);
    SConfigParserIn in{buf.data(), buf.size(), fourcc};
    return svid_config_parser(&in, &out);
}

Bytes nal(std::initializer_list<uint8_t> unit, bool four_byte_prefix) {
    Bytes b = four_byte_prefix ? Bytes{0, 0, 0, 1} : Bytes{0, 0, 1};
    b.insert(b.end(), unit);
    return b;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}

// Unlike the two parsers above, which return the library's bare code, this goes through
// check_track and gives the full report with verdict and reason.
probe::StreamReport checked(uint32_t fcc, const Bytes& bytes, bool raw) {
    probe::TrackConfig t;
    t.raw = raw;
    t.fourcc = fcc;
    t.codec = probe::codec_for_fourcc(fcc);
    t.bytes = bytes;
    return probe::check_track(t);
}

std::string remedy_text(const std::string& path, const std::vector<probe::StreamReport>& streams,
                        probe::CodecChange change) {
    probe::RemedyPlan plan;
    // An empty string means that no remedy was planned, so tests can compare the result directly.
    if (!probe::plan_remedy(path, streams, change, plan)) return "";
    std::string text;
    // Words are joined by single spaces without quoting, so the text is for comparison: a path
    // with a space in it would look like two words. The output is named OUT plus the plan's
    // extension.
    for (const std::string& w : probe::ffmpeg_words(plan, path, "OUT" + plan.extension))
        text += (text.empty() ? "" : " ") + w;
    return text;
}

}  // namespace probe_test
