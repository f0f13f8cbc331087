// SPDX-License-Identifier: Apache-2.0
// Every function of the library that takes configuration bytes, each with the
// result codes it is documented to return.  The sweep feeds the same inputs
// to all of them.
#ifndef SVCP_TESTS_SWEEP_TARGETS_H
#define SVCP_TESTS_SWEEP_TARGETS_H

#include <functional>
#include <string>
#include <vector>

namespace svcp_test {

struct SweepTarget {
    std::string name;
    // Calls the function on (data, size); reports a broken output-record
    // invariant through gtest and returns the result code.
    std::function<int(unsigned char* data, unsigned int size)> call;
    std::vector<int> documented;
    // Compares the size as a signed 32-bit number, so sizes from 2^31 on
    // read as negative.
    bool signed_size = false;
    // Tests its data pointer, so null data with a non-zero size is an input.
    bool tests_null_data = false;
};

const std::vector<SweepTarget>& sweep_targets();

}  // namespace svcp_test

#endif
