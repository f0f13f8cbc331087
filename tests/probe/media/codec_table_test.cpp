// SPDX-License-Identifier: Apache-2.0
// The codec table names FFmpeg's codecs and filters by name, which the
// media stage looks libavformat's streams up by: each must be one the
// libavcodec of the build knows.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
}

#include <string>

#include "media/codec_table.h"

TEST(CodecTable, NamesEachCodecAndFilterAsLibavcodecDoes) {
    for (const probe::CodecRow& row : probe::codec_rows())
        for (const probe::StreamCodec& c : row.codecs) {
            const AVCodecDescriptor* d = avcodec_descriptor_get_by_name(c.name);
            ASSERT_NE(d, nullptr) << c.name;
            EXPECT_EQ(std::string(avcodec_get_name(d->id)), c.name);
            EXPECT_EQ(d->type == AVMEDIA_TYPE_VIDEO, row.kind == probe::MediaKind::Video) << c.name;
            EXPECT_EQ(c.bsf != nullptr, c.source == probe::ConfigSource::AnnexB) << c.name;
            if (c.bsf) {
                EXPECT_NE(av_bsf_get_by_name(c.bsf), nullptr) << c.bsf;
            }
        }
}
