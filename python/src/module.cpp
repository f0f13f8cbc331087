// SPDX-License-Identifier: Apache-2.0
// _svcp: the library's three entry points for Python, each call on its own
// with the GIL released around the library's work.  The log lines a call
// writes are its own: verdict/log_capture (linked in) defines the Android log
// calls in this module, ahead of liblog in the library's lookup, and keeps
// each thread's lines, so nothing reaches the process's stderr.
#include <pybind11/pybind11.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "answer.h"
#include "arguments.h"
#include "media/names.h"
#include "verdict/library_answer.h"
#include "verdict/log_capture.h"

namespace py = pybind11;

namespace svcp_python {
namespace {

probe::StreamReport call(py::handle fourcc, py::handle config, bool audio, const char* function) {
    probe::StreamReport r;
    r.track.raw = true;
    r.track.fourcc = fourcc_argument(fourcc);
    r.track.bytes = config_argument(config);
    r.media_type = chk_fcc2mt(r.track.fourcc);
    r.audio = audio;
    bool served = audio ? probe::is_audio_media_type(r.media_type) : probe::is_video_media_type(r.media_type);
    if (!served) {
        const char* kind = audio ? "an audio" : "a video";
        throw py::value_error(std::string(function) + ": FourCC '" + probe::fourcc_text(r.track.fourcc) +
                              "' is not " + kind + " FourCC of the library's table (media type " +
                              std::to_string(r.media_type) + ")");
    }
    py::gil_scoped_release unlocked;
    probe::ask_library(r);
    return r;
}

py::dict check_video(py::handle fourcc, py::handle config) {
    return video_answer(call(fourcc, config, false, "check_video"), fourcc);
}

py::dict check_audio(py::handle fourcc, py::handle config) {
    return audio_answer(call(fourcc, config, true, "check_audio"), fourcc);
}

// The answer's size of each query the library serves; another code is asked
// with one word, and the library says what it makes of it.
int answer_words(int query) { return query == SVCP_QUERY_MAX_RESOLUTION ? 4 : 1; }

py::dict query(py::handle id, py::handle fourcc) {
    int code = query_argument(id);
    uint32_t cc = fourcc_argument(fourcc);
    std::vector<uint32_t> words(static_cast<size_t>(answer_words(code)));
    std::vector<std::string> log;
    int result;
    {
        py::gil_scoped_release unlocked;
        probe::take_logged_lines();
        int size = static_cast<int>(words.size() * sizeof(uint32_t));
        result = svid_get_mm_spec(code, cc, words.data(), &size);
        for (const probe::LoggedLine& line : probe::take_logged_lines()) log.push_back(probe::brief_form(line));
    }
    return query_answer(result, words, log);
}

// The benchmark's measure of the C call alone: svid_config_parser on the
// configuration in an exact-size buffer of its own, its log lines taken,
// timed in a loop with the GIL released; nanoseconds per call.
double c_call_ns(py::handle fourcc, py::handle config, long iterations) {
    if (iterations <= 0) throw py::value_error("iterations must be positive");
    uint32_t cc = fourcc_argument(fourcc);
    std::vector<uint8_t> bytes = config_argument(config);
    py::gil_scoped_release unlocked;
    std::unique_ptr<unsigned char[]> data(new unsigned char[bytes.empty() ? 1 : bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), data.get());
    auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < iterations; ++i) {
        SConfigParserIn in{bytes.empty() ? nullptr : data.get(), static_cast<uint32_t>(bytes.size()), cc};
        android::SVidConfigParserOut out;
        svid_config_parser(&in, &out);
        probe::take_logged_lines();
    }
    std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / static_cast<double>(iterations);
}

}  // namespace
}  // namespace svcp_python

PYBIND11_MODULE(_svcp, m) {
    using namespace svcp_python;
    intern_keys();
    m.doc() = "The library's entry points: svcp.check_video, svcp.check_audio, svcp.query (see svcp's own help).";
    m.def("check_video", &check_video, py::arg("fourcc"), py::arg("config"),
          "svid_config_parser on one video track's configuration: a dict of the result, the record's fields, "
          "playable, reason and log (docs/python.md).");
    m.def("check_audio", &check_audio, py::arg("fourcc"), py::arg("config"),
          "saud_config_parser on one audio track's configuration: a dict of the result, format, sample_rate, "
          "channels, channel_count, playable, reason and log (docs/python.md).");
    m.def("query", &query, py::arg("id"), py::arg("fourcc"),
          "svid_get_mm_spec: a capability query (100, 101, 102 or its name) for a FourCC; a dict of the result, "
          "the answer's words and log.");
    m.def("_c_call_ns", &c_call_ns, py::arg("fourcc"), py::arg("config"), py::arg("iterations"));
    // The benchmark's measure of what Python costs around the library's call:
    // check_video's arguments taken, the GIL released and taken back, and an
    // answer of its shape, with no call and no verdict.
    m.def("_answer_shape", [](py::handle fourcc, py::handle config) {
        fourcc_argument(fourcc);
        std::vector<uint8_t> bytes = config_argument(config);
        { py::gil_scoped_release unlocked; }
        return video_answer_shape();
    });
    // ... and the same with the C call made where check_video makes it, so the
    // call's cost as paid from Python is the difference of the two.
    m.def("_bare_call", [](py::handle fourcc, py::handle config) {
        uint32_t cc = fourcc_argument(fourcc);
        std::vector<uint8_t> bytes = config_argument(config);
        {
            py::gil_scoped_release unlocked;
            SConfigParserIn in{bytes.empty() ? nullptr : bytes.data(), static_cast<uint32_t>(bytes.size()), cc};
            android::SVidConfigParserOut out;
            svid_config_parser(&in, &out);
            probe::take_logged_lines();
        }
        return video_answer_shape();
    });
    m.def("_noop", [](py::handle, py::handle) {});
    m.attr("VERSION") = SVCP_VERSION_STRING;
}
