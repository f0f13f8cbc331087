// SPDX-License-Identifier: Apache-2.0
#include "sweep_targets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "checker_harness.h"
#include "codec_list.h"
#include "documented_results.h"
#include "svcp.h"

namespace svcp_test {
namespace {

// A checker called directly, in a context allocated as the entry point
// allocates it.
SweepTarget checker(const VideoCodecRow& row) {
    return {row.checker_name,
            [row](unsigned char* data, unsigned int size) {
                // Each call gets its own context, so nothing one input leaves in it can affect the
                // next.
                void* ctx = chk_alloc_ctx(row.media_type);
                int r = row.checker(data, size, ctx);
                // Has to come before chk_free_ctx(), while the context is still readable. The cast
                // is valid for this media type alone, hence the test.
                if (row.media_type == SVCP_MT_H264) {
                    EXPECT_EQ(static_cast<_SVD_H264_CTX*>(ctx)->pps.slice_group_id, nullptr)
                        << "slice-group id array left behind";
                }
                chk_free_ctx(ctx);
                return r;
            },
            *row.checker_results, row.signed_size, row.tests_null_data};
}

SweepTarget video_entry(const VideoCodecRow& row) {
    const uint32_t fourcc = svcp_test::fourcc(row.fourcc);
    return {std::string("svid_config_parser/") + row.fourcc,
            [=](unsigned char* data, unsigned int size) {
                // The flag goes in with the code. The entry point must strip it from in.fourcc and
                // report it in out.fourcc_flag, which the checks below compare.
                SConfigParserIn in{data, size, fourcc | SVCP_FOURCC_FLAG};
                android::SVidConfigParserOut out;
                // A non-zero fill makes unwritten fields visible: a reserved word the entry point
                // skipped would read 0xA5A5A5A5, not 0.
                std::memset(&out, 0xA5, sizeof out);
                int r = svid_config_parser(&in, &out);
                // Holds for refused input too, so this target has no context to free.
                EXPECT_EQ(out.ctx, nullptr);
                EXPECT_EQ(out.fourcc_flag, SVCP_FOURCC_FLAG);
                EXPECT_EQ(in.fourcc, fourcc);
                for (uint32_t w : out.reserved) EXPECT_EQ(w, 0u);
                return r;
            },
            kVideoEntryResults, row.signed_size, /*tests_null_data=*/true};
}

// Reaches the checker through its media type, so the accepted codes are the dispatcher's wider
// set. tests_null_data keeps its default of false, which leaves this target out of the calls with
// null data and a non-zero size.
SweepTarget dispatch(const VideoCodecRow& row) {
    const int media_type = row.media_type;
    return {"codec_vid_check_codec/" + std::to_string(media_type),
            [=](unsigned char* data, unsigned int size) {
                void* ctx = chk_alloc_ctx(media_type);
                int r = android::codec_vid_check_codec(data, size, media_type, ctx);
                chk_free_ctx(ctx);
                return r;
            },
            kDispatchResults, row.signed_size};
}

SweepTarget audio_entry(const AudioCodecRow& row) {
    const uint32_t fourcc = svcp_test::fourcc(row.fourcc);
    return {std::string("saud_config_parser/") + row.fourcc,
            [=](unsigned char* data, unsigned int size) {
                SConfigParserIn in{data, size, fourcc | SVCP_FOURCC_FLAG};
                android::SAudConfigParserOut out;
                std::memset(&out, 0xA5, sizeof out);
                // Unlike the video entry point, this one must keep the flag in in.fourcc, so the
                // input is compared with the flag still set.
                int r = saud_config_parser(&in, &out);
                EXPECT_EQ(in.fourcc, fourcc | SVCP_FOURCC_FLAG) << "the audio entry leaves its input alone";
                for (uint32_t w : out.reserved) EXPECT_EQ(w, 0u);
                return r;
            },
            kAudioResults, /*signed_size=*/false, /*tests_null_data=*/true};
}

// Calls the row's reader without the entry point in front. The record starts zeroed and is not
// examined; the result code is what counts here.
SweepTarget audio_reader(const AudioCodecRow& row) {
    return {row.reader_name,
            [read = row.reader](unsigned char* data, unsigned int size) {
                android::SAudConfigParserOut out{};
                return read(data, size, &out);
            },
            *row.reader_results, /*signed_size=*/false, /*tests_null_data=*/true};
}

}  // namespace

// Built on the first call and shared afterwards, so the reference stays valid between sweeps.
const std::vector<SweepTarget>& sweep_targets() {
    static const std::vector<SweepTarget> targets = [] {
        std::vector<SweepTarget> t;
        std::set<std::string> checkers;
        // insert().second is false for a name already seen. Two rows that share a checker
        // therefore give one direct target, but still two entry and two dispatch targets.
        for (const VideoCodecRow& row : kVideoCodecRows)
            if (checkers.insert(row.checker_name).second) t.push_back(checker(row));
        for (const VideoCodecRow& row : kVideoCodecRows) t.push_back(video_entry(row));
        for (const VideoCodecRow& row : kVideoCodecRows) t.push_back(dispatch(row));
        for (const AudioCodecRow& row : kAudioCodecRows) t.push_back(audio_entry(row));
        for (const AudioCodecRow& row : kAudioCodecRows) t.push_back(audio_reader(row));
        return t;
    }();
    return targets;
}

}  // namespace svcp_test
