// SPDX-License-Identifier: Apache-2.0
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "heap_buffer.h"

namespace svcp_test {

// Loads a whole file in binary mode from a path relative to SVCP_TEST_DATA_DIR; one that cannot be
// opened throws instead of passing as empty input.
std::vector<uint8_t> read_fixture(const std::string& relative_path) {
    std::string path = std::string(SVCP_TEST_DATA_DIR) + "/" + relative_path;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("missing fixture " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace svcp_test
