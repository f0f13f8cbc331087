// SPDX-License-Identifier: Apache-2.0
// The library's answer as a Python dict: the result code and its name, the
// record's fields as docs/api.md names them (None where the codec has none),
// the verdict in the probe's words and the lines the call logged.
#ifndef SVCP_PYTHON_ANSWER_H
#define SVCP_PYTHON_ANSWER_H

#include <pybind11/pybind11.h>

#include <cstdint>
#include <vector>

#include "probe.h"

namespace svcp_python {

// Interns the dicts' keys and the result codes' names; once, when the
// module is imported.
void intern_keys();

// fourcc: the caller's argument, handed back as the answer's "fourcc" when
// it is the str the library took.
pybind11::dict video_answer(const probe::StreamReport& r, pybind11::handle fourcc);
pybind11::dict audio_answer(const probe::StreamReport& r, pybind11::handle fourcc);
// A capability query: the words of the answer (None unless the result is 0).
pybind11::dict query_answer(int result, const std::vector<uint32_t>& words, const std::vector<std::string>& log);

// A dict of the shape of video_answer() from constants, for the benchmark's
// measure of what Python itself costs per call.
pybind11::dict video_answer_shape();

}  // namespace svcp_python

#endif
