// SPDX-License-Identifier: Apache-2.0
// svcp.h seen from C99, C++11, C++17 and C++20 (each compiled with -pedantic
// and warnings as errors): every record has the same size, every member the
// same offset, size and type, every constant the same value, on the ABI this
// test is built for.
#define SVCP_VIEW_TABLE svcp_view_cxx17
#define SVCP_VIEW_ROWS svcp_view_cxx17_rows
#include "header_view.h"

#include <gtest/gtest.h>

#include <string>

extern "C" {
extern const svcp_view_row svcp_view_c99[];
extern const size_t svcp_view_c99_rows;
extern const svcp_view_row svcp_view_cxx11[];
extern const size_t svcp_view_cxx11_rows;
extern const svcp_view_row svcp_view_cxx20[];
extern const size_t svcp_view_cxx20_rows;
}

namespace {

struct View {
    const char* name;
    const svcp_view_row* rows;
    size_t count;
};

TEST(HeaderViews, LayEveryRecordAndConstantOutAlike) {
    // 11 records, their 304 members (offset, size and type) and the constants.
    ASSERT_GT(svcp_view_cxx17_rows, 11u + 3u * 304u);
    const View others[] = {
        {"C99", svcp_view_c99, svcp_view_c99_rows},
        {"C++11", svcp_view_cxx11, svcp_view_cxx11_rows},
        {"C++20", svcp_view_cxx20, svcp_view_cxx20_rows},
    };
    for (const View& view : others) {
        SCOPED_TRACE(view.name);
        ASSERT_EQ(view.count, svcp_view_cxx17_rows);
        for (size_t i = 0; i < view.count; ++i) {
            ASSERT_EQ(std::string(view.rows[i].what), svcp_view_cxx17[i].what);
            EXPECT_EQ(view.rows[i].value, svcp_view_cxx17[i].value) << view.rows[i].what;
            EXPECT_EQ(std::string(view.rows[i].text ? view.rows[i].text : ""),
                      svcp_view_cxx17[i].text ? svcp_view_cxx17[i].text : "")
                << view.rows[i].what;
        }
    }
}

}  // namespace
