// SPDX-License-Identifier: Apache-2.0
// Every committed real-encoder fixture (tests/data/<codec>/) and raw sample
// configuration (samples/raw/), for the tests that run all of them through
// every entry point.
#ifndef SVCP_TESTS_REAL_FIXTURES_H
#define SVCP_TESTS_REAL_FIXTURES_H

#include <cstdint>
#include <string>
#include <vector>

namespace svcp_test {

struct RealFixture {
    std::string name;  // file name, for messages
    std::vector<uint8_t> bytes;
};

// In a fixed order; generator scripts and oracle texts are not fixtures.
std::vector<RealFixture> real_fixtures();

}  // namespace svcp_test

#endif
