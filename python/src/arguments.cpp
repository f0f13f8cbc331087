// SPDX-License-Identifier: Apache-2.0
#include "arguments.h"

#include <cstring>
#include <string>

#include "svcp.h"

namespace py = pybind11;

namespace svcp_python {
namespace {

struct QueryName {
    const char* name;
    int code;
};
// query_argument() searches this table in order and also builds the list of known names in its
// error from it, so one new row makes a name both accepted and reported.
constexpr QueryName kQueryNames[] = {
    {"support_codec", SVCP_QUERY_SUPPORT_CODEC},
    {"max_resolution", SVCP_QUERY_MAX_RESOLUTION},
    {"codec_details", SVCP_QUERY_CODEC_DETAILS},
};

// Packs the first character into the top byte, so "avc1" becomes 0x61766331. It reads exactly four
// bytes, so callers check the length first. Widening before the shift keeps a first byte of 0x80
// or more out of an int's sign bit.
uint32_t fourcc_of_characters(const unsigned char* c) {
    return uint32_t{c[0]} << 24 | uint32_t{c[1]} << 16 | uint32_t{c[2]} << 8 | uint32_t{c[3]};
}

}  // namespace

uint32_t fourcc_argument(py::handle fourcc) {
    // bool is a subclass of int in Python, so without this test True would pass the next check as
    // 1.
    if (PyBool_Check(fourcc.ptr())) throw py::type_error("fourcc must be a str of four characters or an int, not bool");
    if (PyLong_Check(fourcc.ptr())) {
        int overflow = 0;
        // An int too large for long long sets the flag and leaves no Python exception pending, so
        // the ValueError below is the only error raised.
        long long v = PyLong_AsLongLongAndOverflow(fourcc.ptr(), &overflow);
        if (overflow != 0 || v < 0 || v > 0xFFFFFFFFLL)
            throw py::value_error("fourcc as an int must lie in 0..0xFFFFFFFF");
        return static_cast<uint32_t>(v);
    }
    if (PyUnicode_Check(fourcc.ptr())) {
        Py_ssize_t n = PyUnicode_GET_LENGTH(fourcc.ptr());
        // PyUnicode_1BYTE_DATA is valid only for this kind. One character above U+00FF makes the
        // whole str wider, and it is then refused here whatever its length.
        if (PyUnicode_KIND(fourcc.ptr()) != PyUnicode_1BYTE_KIND)
            throw py::value_error("fourcc characters must each be one byte (U+0000..U+00FF)");
        if (n != 4) throw py::value_error("fourcc must be four characters, got " + std::to_string(n));
        return fourcc_of_characters(PyUnicode_1BYTE_DATA(fourcc.ptr()));
    }
    if (PyBytes_Check(fourcc.ptr())) {
        if (PyBytes_GET_SIZE(fourcc.ptr()) != 4)
            throw py::value_error("fourcc must be four bytes, got " + std::to_string(PyBytes_GET_SIZE(fourcc.ptr())));
        return fourcc_of_characters(reinterpret_cast<const unsigned char*>(PyBytes_AS_STRING(fourcc.ptr())));
    }
    throw py::type_error(std::string("fourcc must be a str of four characters or an int, not ") +
                         Py_TYPE(fourcc.ptr())->tp_name);
}

std::vector<uint8_t> config_argument(py::handle config) {
    if (PyUnicode_Check(config.ptr()))
        throw py::type_error("config must be bytes (the configuration as the track holds it), not str");
    if (!PyObject_CheckBuffer(config.ptr()))
        throw py::type_error(std::string("config must be bytes-like, not ") + Py_TYPE(config.ptr())->tp_name);
    Py_buffer view;
    // PyBUF_SIMPLE asks for one contiguous run of bytes. An exporter that can't give it sets a
    // Python error, which is passed on as it stands.
    if (PyObject_GetBuffer(config.ptr(), &view, PyBUF_SIMPLE) != 0) throw py::error_already_set();
    std::vector<uint8_t> bytes;
    // Py_buffer has no destructor, so the view is released by hand before this throw as well as
    // after the copy.
    if (view.len > 0xFFFFFFFFLL) {
        PyBuffer_Release(&view);
        throw py::value_error("config is larger than the library's 32-bit size");
    }
    bytes.resize(static_cast<size_t>(view.len));
    // An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (view.len > 0) std::memcpy(bytes.data(), view.buf, bytes.size());
    PyBuffer_Release(&view);
    return bytes;
}

int query_argument(py::handle query) {
    if (PyBool_Check(query.ptr())) throw py::type_error("query must be an int or a query's name, not bool");
    if (PyLong_Check(query.ptr())) {
        int overflow = 0;
        long v = PyLong_AsLongAndOverflow(query.ptr(), &overflow);
        // Where long has 64 bits, 2147483648 arrives without the overflow flag, so the range test
        // is what keeps the cast from changing the value.
        if (overflow != 0 || v < INT32_MIN || v > INT32_MAX) throw py::value_error("query must fit in an int");
        return static_cast<int>(v);
    }
    if (PyUnicode_Check(query.ptr())) {
        std::string name = py::cast<std::string>(query);
        std::string known;
        for (const QueryName& q : kQueryNames) {
            if (name == q.name) return q.code;
            known += std::string(known.empty() ? "" : ", ") + q.name;
        }
        throw py::value_error("unknown query '" + name + "' (known: " + known + ")");
    }
    throw py::type_error(std::string("query must be an int or a query's name, not ") + Py_TYPE(query.ptr())->tp_name);
}

}  // namespace svcp_python
