// SPDX-License-Identifier: Apache-2.0
#include "real_fixtures.h"

#include <algorithm>
#include <filesystem>

#include "heap_buffer.h"

namespace svcp_test {

// Gathers the regular files under the test data and raw sample trees, leaves out scripts and texts
// by extension, and loads the rest in path order.
std::vector<RealFixture> real_fixtures() {
    namespace fs = std::filesystem;
    const fs::path data(SVCP_TEST_DATA_DIR);
    std::vector<fs::path> files;
    for (const fs::path& dir : {data, data / ".." / ".." / "samples" / "raw"}) {
        if (!fs::exists(dir)) continue;
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            std::string ext = e.path().extension().string();
            bool tooling = ext == ".sh" || ext == ".txt" || ext == ".md" || ext == ".py";
            if (e.is_regular_file() && !tooling) files.push_back(e.path());
        }
    }
    // Directory iteration has no specified order; sorting keeps runs comparable.
    std::sort(files.begin(), files.end());
    std::vector<RealFixture> out;
    // read_fixture() prepends the data directory, so sample paths become relative to it, starting
    // with "../../samples/raw".
    for (const auto& f : files) out.push_back({f.filename().string(), read_fixture(fs::relative(f, data).string())});
    return out;
}

}  // namespace svcp_test
