// SPDX-License-Identifier: Apache-2.0
#include "answer.h"

#include <string>

#include "media/names.h"

namespace py = pybind11;

namespace svcp_python {
namespace {

enum Key {
    kResult, kResultName, kFourcc, kMediaType, kWidth, kHeight, kProfile, kLevel, kSar, kDataPartitioned,
    kInterlaced, kBitDepthCode, kFourccFlag, kFormat, kSampleRate, kChannels, kChannelCount, kPlayable, kReason, kLog,
    kAnswer, kKeyCount
};
constexpr const char* kKeyNames[kKeyCount] = {
    "result", "result_name", "fourcc", "media_type", "width", "height", "profile", "level", "sar",
    "data_partitioned", "interlaced", "bit_depth_code", "fourcc_flag", "format", "sample_rate", "channels", "channel_count",
    "playable", "reason", "log", "answer"};
// Interned once at import: constants, no state of any call.
PyObject* g_keys[kKeyCount];
// The names of the library's result codes, as str, made at import too.
constexpr int kLowestCode = -300, kHighestCode = 300;
struct ResultText {
    int code;
    PyObject* name;
};
std::vector<ResultText> g_result_names;

// Which fields of SVidConfigParserOut a codec fills (docs/api.md's table);
// width, height, profile and fourcc_flag are every codec's.  VP9's level
// word is its bit-depth code, given under that name as svcp-probe's JSON
// does, so that "level" means a level wherever it is not None.
enum class LevelWord { None, Level, BitDepthCode };
struct VideoFields {
    int media_type;
    LevelWord level;
    bool sar, data_partitioned, interlaced;
};
constexpr VideoFields kVideoFields[] = {
    {SVCP_MT_MPEG4, LevelWord::Level, true, true, true},
    {SVCP_MT_H264, LevelWord::Level, true, false, true},
    {SVCP_MT_VC1, LevelWord::None, true, false, true},
    {SVCP_MT_WMV3, LevelWord::None, true, false, true},
    {SVCP_MT_VP8, LevelWord::None, false, false, false},
    {SVCP_MT_HEVC, LevelWord::Level, false, false, false},
    {SVCP_MT_VP9, LevelWord::BitDepthCode, false, false, false},
};
// And of SAudConfigParserOut: RealAudio has neither format nor channels.
struct AudioFields {
    int media_type;
    bool format, channels;
};
constexpr AudioFields kAudioFields[] = {
    {SVCP_MT_AAC, true, true},  {SVCP_MT_AAC2, true, true}, {SVCP_MT_WMA1, true, true}, {SVCP_MT_WMA2, true, true},
    {SVCP_MT_WMA3, true, true}, {SVCP_MT_RA1, false, false}, {SVCP_MT_RA2, false, false},
};

template <typename Row, size_t N>
const Row* row_of(const Row (&rows)[N], int media_type) {
    for (const Row& r : rows)
        if (r.media_type == media_type) return &r;
    return nullptr;
}

// Stores value (a new reference, or null for None) under key.
void put(py::dict& d, Key key, PyObject* value) {
    if (!value) {
        if (PyErr_Occurred()) throw py::error_already_set();
        Py_INCREF(Py_None);
        value = Py_None;
    }
    int failed = PyDict_SetItem(d.ptr(), g_keys[key], value);
    Py_DECREF(value);
    if (failed) throw py::error_already_set();
}

PyObject* number(long long v) { return PyLong_FromLongLong(v); }
PyObject* flag(bool v) { return PyBool_FromLong(v); }
PyObject* text(const std::string& s) {
    return PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "replace");
}
PyObject* none() { return nullptr; }

PyObject* lines(const std::vector<std::string>& log) {
    PyObject* list = PyList_New(static_cast<Py_ssize_t>(log.size()));
    if (!list) return nullptr;
    for (size_t i = 0; i < log.size(); ++i) {
        PyObject* line = text(log[i]);
        if (!line) {
            Py_DECREF(list);
            return nullptr;
        }
        PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), line);
    }
    return list;
}

// A packed sample aspect ratio, horizontal << 16 | vertical, as a pair; 0 is
// "not given".
PyObject* aspect_ratio(uint32_t sar) {
    if (sar == 0) return nullptr;
    return Py_BuildValue("(II)", sar >> 16, sar & 0xFFFF);
}

PyObject* result_text(int code) {
    for (const ResultText& r : g_result_names)
        if (r.code == code) {
            Py_INCREF(r.name);
            return r.name;
        }
    return text(probe::result_name(code));
}

// The FourCC as text: the caller's own str when it spells the code as the
// library took it (no flag bit), else made from the code.
PyObject* fourcc_text(py::handle given, uint32_t fourcc) {
    if (PyUnicode_CheckExact(given.ptr()) && !(fourcc & SVCP_FOURCC_FLAG)) {
        Py_INCREF(given.ptr());
        return given.ptr();
    }
    return text(probe::fourcc_text(fourcc & ~uint32_t{SVCP_FOURCC_FLAG}));
}

void put_common(py::dict& d, const probe::StreamReport& r, py::handle fourcc) {
    put(d, kResult, number(r.result));
    put(d, kResultName, result_text(r.result));
    put(d, kFourcc, fourcc_text(fourcc, r.track.fourcc));
    put(d, kMediaType, number(r.media_type));
}

void put_verdict(py::dict& d, const probe::StreamReport& r) {
    bool playable = r.verdict == probe::Verdict::Playable;
    put(d, kPlayable, flag(playable));
    put(d, kReason, playable ? none() : text(r.why));
    put(d, kLog, lines(r.log));
}

}  // namespace

void intern_keys() {
    for (int k = 0; k < kKeyCount; ++k) {
        g_keys[k] = PyUnicode_InternFromString(kKeyNames[k]);
        if (!g_keys[k]) throw py::error_already_set();
    }
    for (int code = kLowestCode; code <= kHighestCode; ++code) {
        const probe::ResultName* r = probe::find_result(code);
        if (!r) continue;
        PyObject* name = PyUnicode_InternFromString(r->name);
        if (!name) throw py::error_already_set();
        g_result_names.push_back({code, name});
    }
}

namespace {

// A dict with room for the answer's keys, so filling it never resizes it.
py::dict answer_dict() {
#ifdef PYPY_VERSION
    return py::dict();
#else
    PyObject* d = _PyDict_NewPresized(kKeyCount);
    if (!d) throw py::error_already_set();
    return py::reinterpret_steal<py::dict>(d);
#endif
}

}  // namespace

py::dict video_answer(const probe::StreamReport& r, py::handle fourcc) {
    py::dict d = answer_dict();
    put_common(d, r, fourcc);
    // Only 0 and a refusal leave the record filled; any other result leaves
    // it cleared, which says nothing of the stream.
    const android::SVidConfigParserOut& o = r.video;
    const VideoFields* f = (r.result == SVCP_OK || r.result == SVCP_REFUSED) ? row_of(kVideoFields, r.media_type)
                                                                              : nullptr;
    put(d, kWidth, f ? number(o.width) : none());
    put(d, kHeight, f ? number(o.height) : none());
    put(d, kProfile, f ? number(o.profile) : none());
    put(d, kLevel, f && f->level == LevelWord::Level ? number(o.level) : none());
    put(d, kSar, f && f->sar ? aspect_ratio(o.sar) : none());
    put(d, kDataPartitioned, f && f->data_partitioned ? flag(o.data_partitioned != 0) : none());
    put(d, kInterlaced, f && f->interlaced ? flag(o.interlaced != 0) : none());
    put(d, kBitDepthCode, f && f->level == LevelWord::BitDepthCode ? number(o.level) : none());
    put(d, kFourccFlag, flag(o.fourcc_flag != 0));
    put_verdict(d, r);
    return d;
}

py::dict audio_answer(const probe::StreamReport& r, py::handle fourcc) {
    py::dict d = answer_dict();
    put_common(d, r, fourcc);
    const android::SAudConfigParserOut& o = r.sound;
    const AudioFields* f = row_of(kAudioFields, r.media_type);
    bool ok = f && r.result == SVCP_OK;
    // On an unsupported format or a configuration cut short the format word
    // holds the value read.
    bool format_read = f && f->format && (ok || r.result == SVCP_AUD_UNSUPPORTED || r.result == SVCP_AUD_TOO_SHORT);
    put(d, kFormat, format_read ? number(o.format) : none());
    put(d, kSampleRate, ok ? number(o.sample_rate) : none());
    put(d, kChannels, ok && f->channels ? number(o.channels) : none());
    put(d, kChannelCount, r.channels >= 0 ? number(r.channels) : none());
    put_verdict(d, r);
    return d;
}

py::dict query_answer(int result, const std::vector<uint32_t>& words, const std::vector<std::string>& log) {
    py::dict d;
    put(d, kResult, number(result));
    put(d, kResultName, result_text(result));
    PyObject* answer = nullptr;
    if (result == SVCP_OK) {
        answer = PyList_New(static_cast<Py_ssize_t>(words.size()));
        for (size_t i = 0; answer && i < words.size(); ++i)
            PyList_SET_ITEM(answer, static_cast<Py_ssize_t>(i), number(words[i]));
    }
    put(d, kAnswer, answer);
    put(d, kLog, lines(log));
    return d;
}

py::dict video_answer_shape() {
    py::dict d = answer_dict();
    put(d, kResult, number(0));
    put(d, kResultName, text("SVCP_OK"));
    put(d, kFourcc, text("avc1"));
    put(d, kMediaType, number(SVCP_MT_H264));
    put(d, kWidth, number(320));
    put(d, kHeight, number(240));
    put(d, kProfile, number(100));
    put(d, kLevel, number(13));
    put(d, kSar, aspect_ratio(0x00010001));
    put(d, kDataPartitioned, none());
    put(d, kInterlaced, flag(false));
    put(d, kBitDepthCode, none());
    put(d, kFourccFlag, flag(false));
    put(d, kPlayable, flag(true));
    put(d, kReason, none());
    put(d, kLog, lines({}));
    return d;
}

}  // namespace svcp_python
