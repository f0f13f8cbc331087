// SPDX-License-Identifier: Apache-2.0
#include "cut_calls.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fourccs.h"
#include "svcp.h"

namespace differential {
namespace {

// The caller's bytes: the library must read them in place and leave them as
// they were; a call that writes into them shows what it left.
class CallerBytes {
public:
    CallerBytes(const uint8_t* input, size_t size)
        : original_(input), size_(size), bytes_(static_cast<uint8_t*>(std::malloc(size ? size : 1))) {
        if (size) std::memcpy(bytes_, input, size);
    }
    ~CallerBytes() { std::free(bytes_); }
    CallerBytes(const CallerBytes&) = delete;
    CallerBytes& operator=(const CallerBytes&) = delete;

    unsigned char* data() { return bytes_; }
    unsigned int size() const { return static_cast<unsigned int>(size_); }

    // The bytes as the last call left them, or no block when untouched;
    // restored for the next call.
    Block after_call() {
        if (size_ == 0 || std::memcmp(bytes_, original_, size_) == 0) return {"data", nullptr, 0};
        written_.assign(reinterpret_cast<const char*>(bytes_), size_);
        std::memcpy(bytes_, original_, size_);
        return {"data", written_.data(), written_.size()};
    }

private:
    const uint8_t* original_;
    size_t size_;
    uint8_t* bytes_;
    std::string written_;
};

// A pointer left in a record says only whether it was null: its value
// differs from run to run.
void mask_pointer(void* field, size_t size) {
    uint8_t* p = static_cast<uint8_t*>(field);
    bool null = true;
    for (size_t i = 0; i < size; ++i) null = null && p[i] == 0;
    std::memset(p, null ? 0x00 : 0xEE, size);
}

template <typename Record>
void mask_pointers(Record&) {}
template <>
void mask_pointers(_SVD_H264_CTX& ctx) {
    mask_pointer(&ctx.pps.slice_group_id, sizeof ctx.pps.slice_group_id);
}
template <>
void mask_pointers(android::SVidConfigParserOut& out) {
    mask_pointer(&out.ctx, sizeof out.ctx);
}

template <typename Ctx, typename Size>
void run_checker(Transcript& t, CallerBytes& bytes, const char* entry, int (*checker)(unsigned char*, Size, Ctx*)) {
    static const struct {
        uint8_t fill;
        const char* name;
    } kFills[] = {{0x00, "ctx=00"}, {0xFF, "ctx=ff"}};
    for (const auto& fill : kFills) {
        Ctx* ctx = static_cast<Ctx*>(std::malloc(sizeof(Ctx)));
        std::memset(ctx, fill.fill, sizeof(Ctx));
        int result = checker(bytes.data(), static_cast<Size>(bytes.size()), ctx);
        mask_pointers(*ctx);
        t.call(entry, fill.name, result, {{"ctx", ctx, sizeof(Ctx)}, bytes.after_call()});
        std::free(ctx);
    }
}

// What the entry point left in the caller's input record.
struct InputRecordAfter {
    uint32_t fourcc;
    uint32_t size;
    uint32_t data_unchanged;
};

InputRecordAfter record_after(const SConfigParserIn& in, const unsigned char* data) {
    return {in.fourcc, in.size, in.data == data ? 1u : 0u};
}

// Under each FourCC, with and without the caller's flag; the output record
// starts as a pattern the entry point must clear.
template <typename Out, size_t N>
void run_entry(Transcript& t, CallerBytes& bytes, const char* entry, int (*parse)(SConfigParserIn*, Out*),
               const uint32_t (&fourccs)[N]) {
    for (uint32_t code : fourccs) {
        for (uint32_t flag : {0u, kCallerFlag}) {
            SConfigParserIn in{bytes.data(), bytes.size(), code | flag};
            Out out;
            std::memset(&out, 0xA5, sizeof out);
            int result = parse(&in, &out);
            mask_pointers(out);
            InputRecordAfter after = record_after(in, bytes.data());
            t.call(entry, fourcc_name(code | flag), result,
                   {{"out", &out, sizeof out}, {"in", &after, sizeof after}, bytes.after_call()});
        }
    }
}

void run_audio_readers(Transcript& t, CallerBytes& bytes) {
    static const struct {
        const char* entry;
        int (*reader)(unsigned char*, unsigned int, android::SAudConfigParserOut*);
    } kReaders[] = {{"get_aud_info_aac", android::get_aud_info_aac},
                    {"get_aud_info_wma", android::get_aud_info_wma},
                    {"get_aud_info_ra", android::get_aud_info_ra}};
    for (const auto& r : kReaders) {
        for (int fill : {0x00, 0xFF}) {
            android::SAudConfigParserOut out;
            std::memset(&out, fill, sizeof out);
            int result = r.reader(bytes.data(), bytes.size(), &out);
            t.call(r.entry, fill ? "out=ff" : "out=00", result, {{"out", &out, sizeof out}, bytes.after_call()});
        }
    }
}

uint32_t le32(const uint8_t* p) { return p[0] | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }

// The layout of the capability-query fuzz target: query code, FourCC and
// answer size as little-endian words; an answer block of exactly that size
// (at most 64 bytes), filled with a pattern the library must keep on failure.
void run_query(Transcript& t, const uint8_t* input, size_t size) {
    if (size < 12) return;
    int query = static_cast<int>(le32(input));
    uint32_t fourcc = le32(input + 4);
    int answer_size = static_cast<int>(le32(input + 8));
    size_t block = answer_size < 0 ? 0 : answer_size > 64 ? 64 : static_cast<size_t>(answer_size);
    uint8_t* answer = static_cast<uint8_t*>(std::malloc(block ? block : 1));
    std::memset(answer, 0x5A, block);
    int size_word = answer_size;
    int result = svid_get_mm_spec(query, fourcc, answer, &size_word);
    t.call("svid_get_mm_spec", "le32 words", result,
           {{"answer", answer, block}, {"size", &size_word, sizeof size_word}});
    std::free(answer);
}

}  // namespace

void run_cut(Transcript& t, const uint8_t* input, size_t size, bool whole) {
    CallerBytes bytes(input, size);
    run_checker(t, bytes, "svd_h264_check", svd_h264_check);
    run_checker(t, bytes, "svd_hevc_check", svd_hevc_check);
    run_checker(t, bytes, "svd_mp4v_check", svd_mp4v_check);
    run_checker(t, bytes, "svd_wmv9_check", svd_wmv9_check);
    run_checker(t, bytes, "svd_vp8_check", svd_vp8_check);
    run_checker(t, bytes, "svd_vp9_check", svd_vp9_check);
    run_entry(t, bytes, "svid_config_parser", svid_config_parser, kVideoFourccs);
    run_entry(t, bytes, "saud_config_parser", saud_config_parser, kAudioFourccs);
    run_audio_readers(t, bytes);
    if (whole) run_query(t, input, size);
}

}  // namespace differential
