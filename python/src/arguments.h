// SPDX-License-Identifier: Apache-2.0
// The Python arguments of the module's functions, turned into what the
// library takes, or a TypeError / ValueError that names the argument.
#ifndef SVCP_PYTHON_ARGUMENTS_H
#define SVCP_PYTHON_ARGUMENTS_H

#include <pybind11/pybind11.h>

#include <cstdint>
#include <vector>

namespace svcp_python {

// A FourCC given as a str or bytes of four characters ("avc1"), or as an int
// with the first character in the top byte (bit 31 the caller's flag).
uint32_t fourcc_argument(pybind11::handle fourcc);

// Configuration bytes from any object of the buffer protocol (bytes,
// bytearray, memoryview, array), copied while the caller holds the GIL.
std::vector<uint8_t> config_argument(pybind11::handle config);

// A capability query given as its code (100) or its name ("max_resolution").
int query_argument(pybind11::handle query);

}  // namespace svcp_python

#endif
