// SPDX-License-Identifier: Apache-2.0
// The header bits the probe reads itself: the source format of an H.263
// picture header.
#include <gtest/gtest.h>

#include "bit_writer.h"
#include "media/picture_headers.h"

using svcp_test::BitWriter;

TEST(H263PictureHeader, GivesTheSourceFormatOfPtype) {
    struct Case {
        unsigned source_format;
        const char* name;
    } cases[] = {{1, "sub-QCIF"}, {2, "QCIF"}, {3, "CIF"}, {5, "16CIF"}, {7, "extended (H.263+)"}};
    for (const Case& c : cases) {
        BitWriter w;
        w.u(22, 0x20).u(8, 0).u(1, 1).u(1, 0).u(3, 0).u(3, c.source_format).u(8, 0);  // PSC, TR, PTYPE
        int format = probe::h263_source_format(w.data());
        EXPECT_EQ(format, static_cast<int>(c.source_format));
        EXPECT_EQ(probe::h263_source_format_name(format), c.name);
    }
    EXPECT_EQ(probe::h263_source_format({0x00, 0x00, 0x01, 0xB6, 0x00}), -1);  // an MPEG-4 VOP
}
