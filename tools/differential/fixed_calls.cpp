// SPDX-License-Identifier: Apache-2.0
#include "fixed_calls.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "fourccs.h"
#include "svcp.h"

namespace differential {
namespace {

// Media types -1 to 400 span every code the library names and its
// neighbours.
constexpr int kFirstMediaType = -1;
constexpr int kLastMediaType = 400;

// Large enough for any context, so the capability check may read any field.
constexpr size_t kBlankContextSize = 4096;

void run_fourcc_map(Transcript& t) {
    t.begin_cut("chk_fcc2mt");
    // Names can repeat: 0x7FFFFFFF with the flag and 0xFFFFFFFF with or without it are the same
    // value, so "0x7fffffff|flag" appears three times.
    for (uint32_t code : kAllFourccs)
        for (uint32_t flag : {0u, kCallerFlag})
            t.call("chk_fcc2mt", fourcc_name(code | flag), chk_fcc2mt(code | flag), {});
    t.end_cut();
}

void run_queries(Transcript& t) {
    t.begin_cut("svid_get_mm_spec");
    for (int query : {-1, 0, 99, 100, 101, 102, 103})
        for (uint32_t code : kAllFourccs)
            for (uint32_t flag : {0u, kCallerFlag})
                for (int answer_size : {-1, 0, 4, 8, 16, 64}) {
                    // The block is exactly as large as the size the library is told, so a longer
                    // answer would run off its end. The negative size is caught before the cast,
                    // which would turn -1 into a huge count.
                    size_t block = answer_size < 0 ? 0 : static_cast<size_t>(answer_size);
                    // malloc(0) may return null, so an empty answer still gets one byte and a real
                    // address.
                    uint8_t* answer = static_cast<uint8_t*>(std::malloc(block ? block : 1));
                    std::memset(answer, 0x5A, block);
                    // The library gets a pointer to this copy and may change it. The record shows
                    // the value afterwards, while the call's name keeps the size asked for.
                    int size_word = answer_size;
                    int result = svid_get_mm_spec(query, code | flag, answer, &size_word);
                    t.call("svid_get_mm_spec",
                           std::to_string(query) + " " + fourcc_name(code | flag) + " " + std::to_string(answer_size),
                           result, {{"answer", answer, block}, {"size", &size_word, sizeof size_word}});
                    std::free(answer);
                }
    t.end_cut();
}

void run_media_type_functions(Transcript& t) {
    using Answer = int (*)(int, void*, int*);
    static const struct {
        const char* entry;
        Answer answer;
    } kAnswers[] = {{"spec_vid_get_support_codec", android::spec_vid_get_support_codec},
                    {"spec_vid_get_max_resolution", android::spec_vid_get_max_resolution},
                    {"spec_vid_get_codec_details", android::spec_vid_get_codec_details}};
    t.begin_cut("media types");
    for (int mt = kFirstMediaType; mt <= kLastMediaType; ++mt) {
        std::string name = std::to_string(mt);
        t.call("spec_vid_check_mediatype_a", name, android::spec_vid_check_mediatype_a(mt), {});
        t.call("spec_vid_check_mediatype_b", name, android::spec_vid_check_mediatype_b(mt), {});
        for (const auto& a : kAnswers)
            for (int answer_size : {4, 16}) {
                // The buffer stays at 16 bytes even when the library is told 4, and is recorded in
                // full, so a write past the fourth byte shows up as something other than 0x5A.
                uint8_t answer[16];
                std::memset(answer, 0x5A, sizeof answer);
                int size_word = answer_size;
                int result = a.answer(mt, answer, &size_word);
                t.call(a.entry, name + " " + std::to_string(answer_size), result,
                       {{"answer", answer, sizeof answer}, {"size", &size_word, sizeof size_word}});
            }
        // The allocator may give null for a media type. That null is then passed to chk_free_ctx()
        // as well, and its result recorded.
        void* ctx = chk_alloc_ctx(mt);
        t.call("chk_alloc_ctx", name, ctx ? 1 : 0, {});
        t.call("chk_free_ctx", name, chk_free_ctx(ctx), {});
    }
    t.call("chk_free_ctx", "null", chk_free_ctx(nullptr), {});
    t.end_cut();
}

// The capability check reads the context the output record names; here a
// blank one of all 0x00 or all 0xFF, as large as any context.
void run_capability_check(Transcript& t) {
    t.begin_cut("spec_vid_check_spec");
    for (int mt = kFirstMediaType; mt <= kLastMediaType; ++mt)
        for (int fill : {0x00, 0xFF}) {
            uint8_t* ctx = static_cast<uint8_t*>(std::malloc(kBlankContextSize));
            std::memset(ctx, fill, kBlankContextSize);
            android::SVidConfigParserOut out;
            std::memset(&out, 0, sizeof out);
            // The context pointer is the only field of the output record that is not zero.
            out.ctx = ctx;
            int result = android::spec_vid_check_spec(mt, &out);
            // Notes whether the check left the pointer alone, then clears it before the record is
            // written. The block is freed through the local pointer, so this does not lose it.
            uint32_t ctx_kept = out.ctx == ctx ? 1u : 0u;
            out.ctx = nullptr;
            t.call(
                "spec_vid_check_spec", std::to_string(mt) + (fill ? " ctx=ff" : " ctx=00"), result,
                {{"out", &out, sizeof out}, {"ctx_kept", &ctx_kept, sizeof ctx_kept}, {"ctx", ctx, kBlankContextSize}});
            std::free(ctx);
        }
    t.end_cut();
}

// The dispatch without a context, and with one for media types it must pass
// over without calling a checker.
void run_dispatch(Transcript& t) {
    t.begin_cut("dispatch");
    uint8_t* data = static_cast<uint8_t*>(std::malloc(4));
    const uint8_t kData[4] = {0x00, 0x00, 0x01, 0x67};
    // The range runs a little past both ends of the video media types, 102 to 121.
    for (int mt = 99; mt <= 125; ++mt) {
        std::string name = std::to_string(mt);
        // Restored for each media type, so bytes changed under one type cannot affect the next.
        std::memcpy(data, kData, sizeof kData);
        t.call("codec_vid_check_codec", name + " ctx=null", android::codec_vid_check_codec(data, 4, mt, nullptr), {});
        t.call("svid_check_codec", name + " ctx=null", svid_check_codec(data, 4, mt, nullptr), {});
        void* allocated = chk_alloc_ctx(mt);
        chk_free_ctx(allocated);
        // Null here means the allocator has no context for this media type. Only such types get
        // the blank one, which is recorded whole so that any write to it shows.
        if (allocated == nullptr) {
            uint8_t ctx[kBlankContextSize] = {};
            int result = svid_check_codec(data, 4, mt, ctx);
            t.call("svid_check_codec", name + " ctx=blank", result, {{"ctx", ctx, sizeof ctx}});
        }
    }
    std::free(data);
    t.end_cut();
}

void run_null_data(Transcript& t) {
    t.begin_cut("null data");
    for (uint32_t code : kAllFourccs)
        for (uint32_t size : {0u, 5u}) {
            std::string name = fourcc_name(code) + " size=" + std::to_string(size);
            // Every code goes to both parsers, so each also sees FourCCs of the other kind. The
            // flag is set throughout, and in.fourcc is recorded to show what the parser left of
            // it.
            SConfigParserIn in{nullptr, size, code | kCallerFlag};
            android::SVidConfigParserOut out;
            std::memset(&out, 0xA5, sizeof out);
            int result = svid_config_parser(&in, &out);
            // The fill makes the pointer non-null at the start, so a 1 here means the parser
            // cleared it.
            uint32_t ctx_null = out.ctx == nullptr ? 1u : 0u;
            out.ctx = nullptr;
            t.call("svid_config_parser", name, result,
                   {{"out", &out, sizeof out},
                    {"ctx_null", &ctx_null, sizeof ctx_null},
                    {"in.fourcc", &in.fourcc, sizeof in.fourcc}});
            SConfigParserIn audio_in{nullptr, size, code | kCallerFlag};
            android::SAudConfigParserOut audio_out;
            std::memset(&audio_out, 0xA5, sizeof audio_out);
            result = saud_config_parser(&audio_in, &audio_out);
            t.call("saud_config_parser", name, result,
                   {{"out", &audio_out, sizeof audio_out}, {"in.fourcc", &audio_in.fourcc, sizeof audio_in.fourcc}});
        }
    for (uint32_t size : {0u, 5u}) {
        std::string name = "size=" + std::to_string(size);
        android::SAudConfigParserOut out;
        std::memset(&out, 0xA5, sizeof out);
        // The reader runs while the arguments are evaluated, so the block, which holds only an
        // address, is read after it has written. The three readers share one record without a
        // refill; each entry also shows what the earlier ones left, so their order matters.
        t.call("get_aud_info_aac", name, android::get_aud_info_aac(nullptr, size, &out), {{"out", &out, sizeof out}});
        t.call("get_aud_info_wma", name, android::get_aud_info_wma(nullptr, size, &out), {{"out", &out, sizeof out}});
        t.call("get_aud_info_ra", name, android::get_aud_info_ra(nullptr, size, &out), {{"out", &out, sizeof out}});
        _SVD_VP8_CTX vp8;
        std::memset(&vp8, 0xA5, sizeof vp8);
        t.call("svd_vp8_check", name + " data=null", svd_vp8_check(nullptr, size, &vp8), {{"ctx", &vp8, sizeof vp8}});
        _SVD_VP9_CTX vp9;
        std::memset(&vp9, 0xA5, sizeof vp9);
        t.call("svd_vp9_check", name + " data=null", svd_vp9_check(nullptr, size, &vp9), {{"ctx", &vp9, sizeof vp9}});
    }
    // A real byte leaves the context as the only null argument.
    uint8_t byte = 0x9D;
    t.call("svd_vp8_check", "ctx=null", svd_vp8_check(&byte, 1, nullptr), {});
    t.call("svd_vp9_check", "ctx=null", svd_vp9_check(&byte, 1, nullptr), {});
    t.end_cut();
}

void run_log_and_tables(Transcript& t) {
    t.begin_cut("svcp_log");
    for (int level : {-1, 0, 1, 2, 3, 4}) {
        svcp_log(level, "level %d: %s", level, "text");
        // The 0 is a constant, not a result: the entry marks that the call returned.
        t.call("svcp_log", std::to_string(level), 0, {});
    }
    t.end_cut();
    t.begin_cut("matrices");
    // sizeof gives the table's full size only while the header declares it as an array with its
    // bound; for a pointer it would record just the first few bytes.
    t.call("smp4v_tbl_default_w_matrix_for_intra", "", 0,
           {{"table", smp4v_tbl_default_w_matrix_for_intra, sizeof smp4v_tbl_default_w_matrix_for_intra}});
    t.call("smp4v_tbl_default_w_matrix_for_nonintra", "", 0,
           {{"table", smp4v_tbl_default_w_matrix_for_nonintra, sizeof smp4v_tbl_default_w_matrix_for_nonintra}});
    t.end_cut();
}

}  // namespace

void run_fixed_calls(Transcript& t) {
    t.begin_input("(fixed calls)");
    run_fourcc_map(t);
    run_queries(t);
    run_media_type_functions(t);
    run_capability_check(t);
    run_dispatch(t);
    run_null_data(t);
    run_log_and_tables(t);
    t.end_input();
}

}  // namespace differential
