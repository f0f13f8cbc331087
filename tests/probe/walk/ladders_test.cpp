// SPDX-License-Identifier: Apache-2.0
// What a ladder names resolved as a path of the walk: below the ladder's
// folder and never above the walked one; a URL or an absolute path never.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "walk/ladders.h"

namespace {

probe::WalkEntry ladder(const char* path, const char* below) {
    probe::WalkEntry e;
    e.path = path;
    e.below_size = static_cast<uint32_t>(std::strlen(below));  // a suffix of the path
    return e;
}

TEST(Ladders, ResolveWhatAPlaylistNamesInsideTheWalkedFolderOnly) {
    probe::WalkEntry top = ladder("aud/master.m3u8", "master.m3u8");
    probe::WalkEntry deep = ladder("aud/hls/v0/index.m3u8", "hls/v0/index.m3u8");
    struct Case {
        const probe::WalkEntry* at;
        const char* uri;
        const char* path;  // "" when refused
    } cases[] = {
        {&top, "v0/index.m3u8", "aud/v0/index.m3u8"},
        {&top, "./v0/../v1/seg%5F1.ts?token=1#t=2", "aud/v1/seg_1.ts"},
        {&deep, "../../init.mp4", "aud/init.mp4"},
        {&deep, "seg.ts", "aud/hls/v0/seg.ts"},
        {&top, "../outside/secret.ts", ""},
        {&deep, "../../../secret.ts", ""},
        {&top, "%2e%2e/secret.ts", ""},
        {&top, "/etc/passwd", ""},
        {&top, "file:///etc/passwd", ""},
        {&top, "http://127.0.0.1/a.ts", ""},
        {&top, "", ""},
        {&top, "v0/..", ""},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_EQ(probe::resolve_in_walk(*c.at, c.uri, problem), c.path) << c.uri;
        EXPECT_EQ(problem.empty(), *c.path != '\0') << c.uri << ": " << problem;
    }
}

}  // namespace
