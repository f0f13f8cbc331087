// SPDX-License-Identifier: Apache-2.0
#include "isolation/report_wire.h"

#include <cstring>
#include <type_traits>

namespace probe {
namespace {

// A field added to a record must be added here too: these sizes fail to
// compile until it is (x86_64, libstdc++; the tools build on the host only).
#if defined(__x86_64__) && defined(__GLIBCXX__)
// FileReport::rendition and remedy_notes are the audit's own (set after the worker), never carried.
static_assert(sizeof(FileReport) == 552, "a FileReport field is not in the wire form");
static_assert(sizeof(StreamReport) == 1008, "a StreamReport field is not in the wire form");
static_assert(sizeof(TrackConfig) == 712, "a TrackConfig field is not in the wire form");
static_assert(sizeof(ContainerFacts) == 576, "a ContainerFacts field is not in the wire form");
static_assert(sizeof(AacFacts) == 24, "an AacFacts field is not in the wire form");
#endif

// Plain values go out as their bytes in memory, in the machine's own order and sizes, so both ends
// must share one layout. Strings and byte vectors go as a 64-bit length and then their contents:
// "abc" takes 8 + 3 = 11 bytes.
struct Writer {
    std::string out;
    template <typename T>
    void put(const T& v) {
        static_assert(std::is_trivially_copyable<T>::value, "plain values only");
        out.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    void put(const std::string& s) {
        put(static_cast<uint64_t>(s.size()));
        out += s;
    }
    void put(const std::vector<uint8_t>& b) {
        put(static_cast<uint64_t>(b.size()));
        out.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
};

// A failure is sticky: once ok is false, each later take fails and leaves its target as it was, so
// a caller can read a run of fields and test ok once. at never passes in.size(), which keeps the
// subtraction in.size() - at from wrapping. The message is held by reference and must outlive the
// reader.
struct Reader {
    const std::string& in;
    size_t at = 0;
    bool ok = true;
    bool take(void* to, size_t n) {
        if (!ok || in.size() - at < n) return ok = false;
        std::memcpy(to, in.data() + at, n);
        at += n;
        return true;
    }
    template <typename T>
    void get(T& v) {
        static_assert(std::is_trivially_copyable<T>::value, "plain values only");
        take(&v, sizeof v);
    }
    // Read as bytes and checked: a value outside its type's range is no report.
    void get(bool& v) {
        // Starts at 0, so a failed take yields false and not an indeterminate value.
        uint8_t b = 0;
        take(&b, 1);
        if (b > 1) ok = false;
        v = b == 1;
    }
    template <typename E>
    void get_enum(E& v, E last) {
        std::underlying_type_t<E> raw{};
        take(&raw, sizeof raw);
        // last is inclusive and taken as the highest enumerator. The number is checked while still
        // an integer and becomes an E only when in range; otherwise v is E{}.
        if (raw < 0 || raw > static_cast<std::underlying_type_t<E>>(last)) ok = false;
        v = ok ? static_cast<E>(raw) : E{};
    }
    // An enumerator added after the one named here would be refused by the reader until this bound
    // moves with it.
    void get(Verdict& v) { get_enum(v, Verdict::Error); }
    void get(Refuser& v) { get_enum(v, Refuser::DolbyVision); }
    uint64_t length() {
        uint64_t n = 0;
        get(n);
        // Checked before the callers allocate: with 10 bytes left, a length of 11 fails here and 0
        // is returned.
        if (ok && n > in.size() - at) ok = false;
        return ok ? n : 0;
    }
    void get(std::string& s) {
        uint64_t n = length();
        // The comma keeps the copy and the advance both under the if.
        if (ok) s.assign(in.data() + at, n), at += n;
    }
    void get(std::vector<uint8_t>& b) {
        uint64_t n = length();
        if (ok) b.assign(in.data() + at, in.data() + at + n), at += n;
    }
};

// One list of the fields for both directions.
template <typename IO, typename C>
void fields(IO& io, C& c, ContainerFacts*) {
    // The order of the arguments is the wire format. C is deduced as const when writing and as
    // mutable when reading, and the unnamed null pointer, never dereferenced, picks the overload
    // for the record.
    io.get_or_put(c.present, c.kind, c.attached_picture, c.width, c.height, c.profile, c.profile_name, c.level,
                  c.pix_fmt, c.field_order_known, c.interlaced, c.sample_rate, c.channels, c.frame_rate, c.bit_depth,
                  c.chroma_format, c.rotation, c.transfer, c.primaries, c.matrix, c.format, c.format_name, c.duration,
                  c.container_tag, c.encryption, c.stored_width, c.stored_height);
    auto& dv = c.dolby_vision;
    io.get_or_put(dv.present, dv.profile, dv.level, dv.compatibility, dv.rpu, dv.el, dv.bl);
    auto& h = c.hdr10;
    io.get_or_put(h.mastering, h.primaries, h.white_point, h.min_luminance, h.max_luminance, h.light_level, h.max_cll,
                  h.max_fall);
    io.get_or_put(c.bit_rate, c.stand_in_configuration);
}
template <typename IO, typename A>
void fields(IO& io, A& a, AacFacts*) {
    io.get_or_put(a.present, a.channel_configuration, a.channels, a.core_rate, a.output_rate, a.sbr, a.ps, a.implicit);
}
template <typename IO, typename T>
void fields(IO& io, T& t, TrackConfig*) {
    // The nested records follow the track's own fields, each through its own overload.
    io.get_or_put(t.index, t.raw, t.codec, t.fourcc, t.bytes, t.checked, t.from_packets, t.problem);
    fields(io, t.container, static_cast<ContainerFacts*>(nullptr));
    fields(io, t.aac, static_cast<AacFacts*>(nullptr));
}
template <typename IO, typename S>
void fields(IO& io, S& s, StreamReport*) {
    fields(io, s.track, static_cast<TrackConfig*>(nullptr));
    io.get_or_put(s.media_type, s.audio, s.called, s.result, s.video, s.sound, s.refusal, s.verdict, s.refused_by,
                  s.why, s.max_width, s.max_height, s.channels, s.remedy, s.dumped_to);
}

// The using line keeps Writer's overloads visible, which the put declared here would otherwise
// hide.
struct Encode : Writer {
    using Writer::put;
    // A pointer of the worker means nothing in the audit.
    void put(const android::SVidConfigParserOut& video) {
        // The report is const, so the pointer is cleared in a copy. The call is qualified to reach
        // Writer's template; a plain put(copy) would choose this same function again and never
        // end.
        android::SVidConfigParserOut copy = video;
        copy.ctx = nullptr;
        Writer::put(copy);
    }
    template <typename... T>
    void get_or_put(const T&... v) {
        (put(v), ...);
    }
};

// The size of the wire form, counted without making it.
struct Measure {
    size_t size = 0;
    // Must add what Encode writes for the same value. The parser's output needs no overload here:
    // clearing its pointer does not change its size.
    template <typename T>
    void put(const T&) {
        static_assert(std::is_trivially_copyable<T>::value, "plain values only");
        size += sizeof(T);
    }
    void put(const std::string& s) { size += sizeof(uint64_t) + s.size(); }
    void put(const std::vector<uint8_t>& b) { size += sizeof(uint64_t) + b.size(); }
    template <typename... T>
    void get_or_put(const T&... v) {
        (put(v), ...);
    }
};

// Shares the name get_or_put with the writers, so the fields() lists serve it too. The overloads
// for bool, Verdict and Refuser win over the plain template, so those values are range-checked.
struct Decode : Reader {
    template <typename... T>
    void get_or_put(T&... v) {
        (get(v), ...);
    }
};

}  // namespace

namespace {

// One list of a report's fields for the wire form and its size.
template <typename Out>
void put_report(Out& o, const FileReport& report) {
    // Counts are cast to uint64_t because the reader takes them back as that type, whatever size_t
    // is.
    o.get_or_put(report.path, report.readable, report.problem, report.whole, report.whole_verdict, report.whole_why,
                 report.remedy, static_cast<uint64_t>(report.warnings.size()));
    for (const std::string& w : report.warnings) o.put(w);
    o.put(static_cast<uint64_t>(report.streams.size()));
    for (const StreamReport& s : report.streams) {
        fields(o, s, static_cast<StreamReport*>(nullptr));
        o.put(static_cast<uint64_t>(s.log.size()));
        for (const std::string& line : s.log) o.put(line);
    }
}

}  // namespace

std::string encode_report(const FileReport& report) {
    Encode e;
    put_report(e, report);
    // out is a member and not a local variable, so without the move the whole message would be
    // copied.
    return std::move(e.out);
}

size_t report_size(const FileReport& report) {
    Measure m;
    put_report(m, report);
    return m.size;
}

bool decode_report(const std::string& bytes, FileReport& report) {
    // The inner braces initialise the Reader base; at and ok keep their defaults.
    Decode d{{bytes}};
    uint64_t streams = 0, warnings = 0;
    d.get_or_put(report.path, report.readable, report.problem, report.whole, report.whole_verdict, report.whole_why,
                 report.remedy, warnings);
    // Each warning takes at least its 8-byte length, so a 100-byte message claiming 1000 of them
    // is refused before resize allocates anything.
    if (!d.ok || warnings > bytes.size()) return false;
    report.warnings.resize(static_cast<size_t>(warnings));
    // A failure in this loop is not tested at once: the remaining strings stay empty and the check
    // after the stream count catches it.
    for (std::string& w : report.warnings) d.get(w);
    d.get(streams);
    // Each stream takes far more than one byte: a count beyond the message is a lie.
    if (!d.ok || streams > bytes.size()) return false;
    report.streams.resize(static_cast<size_t>(streams));
    for (StreamReport& s : report.streams) {
        fields(d, s, static_cast<StreamReport*>(nullptr));
        uint64_t lines = 0;
        d.get(lines);
        if (!d.ok || lines > bytes.size()) return false;
        s.log.resize(static_cast<size_t>(lines));
        for (std::string& line : s.log) d.get(line);
        // The struct arrives as raw bytes, so the pointer is cleared again here, whatever the
        // sender put in it.
        s.video.ctx = nullptr;
    }
    // Bytes left over also make the message invalid. On false, report may already be partly
    // filled.
    return d.ok && d.at == bytes.size();
}

}  // namespace probe
