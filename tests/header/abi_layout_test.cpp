// SPDX-License-Identifier: Apache-2.0
// svcp.h's layout pinned per architecture: every row of the C++17 view
// (record sizes; each member's offset, size and declared type; each
// constant's value) against tests/abi/baseline/layout.<arch>.txt.  A swap
// of two members, a member's new type, a renumbered result code or a new
// log tag fails here, in any build of the tests, with the row named.  Each
// run writes the view it saw beside the test (tests/abi/update_baselines.sh
// copies it over the pinned one for an intended change).
#include "header_view_row.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

extern "C" {
extern const svcp_view_row svcp_view_cxx17[];
extern const size_t svcp_view_cxx17_rows;
}

namespace {

std::string value_of(const svcp_view_row& row) {
    return row.text ? std::string(row.text) : std::to_string(row.value);
}

// Constants are named SVCP_*; record rows start with the record's name.
bool is_constant(const std::string& what) { return what.rfind("SVCP_", 0) == 0; }

std::string layout_text() {
    std::ostringstream out;
    out << "# SPDX-License-Identifier: Apache-2.0\n"
        << "# svcp.h as laid out on " SVCP_ABI_ARCH ": the device's fixed interface.\n"
        << "# Written by tests/abi/update_baselines.sh, for an intended change only.\n";
    for (size_t i = 0; i < svcp_view_cxx17_rows; ++i) {
        out << svcp_view_cxx17[i].what << ": " << value_of(svcp_view_cxx17[i]) << '\n';
    }
    return out.str();
}

// The view this build sees, written whole and then renamed, so that the two
// tests running at once never leave half a file.
void write_actual() {
    const std::string path = SVCP_ABI_LAYOUT_ACTUAL;
    const std::string part = path + ".part" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    {
        std::ofstream file(part, std::ios::trunc);
        file << layout_text();
    }
    std::rename(part.c_str(), path.c_str());
}

std::map<std::string, std::string> pinned_rows(bool* found) {
    std::map<std::string, std::string> rows;
    std::ifstream file(SVCP_ABI_LAYOUT_PINNED);
    *found = file.good();
    std::string line;
    while (std::getline(file, line)) {
        const size_t colon = line.find(": ");
        if (line.empty() || line[0] == '#' || colon == std::string::npos) {
            continue;
        }
        rows[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return rows;
}

// Every row of one kind as pinned: none changed, none added, none gone.
void expect_pinned(bool constants) {
    write_actual();
    bool found = false;
    std::map<std::string, std::string> pinned = pinned_rows(&found);
    if (!found) {
        GTEST_SKIP() << "no layout pinned for " SVCP_ABI_ARCH " (" SVCP_ABI_LAYOUT_PINNED ")";
    }
    size_t compared = 0;
    for (size_t i = 0; i < svcp_view_cxx17_rows; ++i) {
        const std::string what = svcp_view_cxx17[i].what;
        if (is_constant(what) != constants) {
            continue;
        }
        ++compared;
        const auto at = pinned.find(what);
        if (at == pinned.end()) {
            ADD_FAILURE() << what << ": " << value_of(svcp_view_cxx17[i]) << " is not pinned";
            continue;
        }
        EXPECT_EQ(value_of(svcp_view_cxx17[i]), at->second) << what << " (pinned: " << at->second << ")";
        pinned.erase(at);
    }
    for (const auto& [what, value] : pinned) {
        if (is_constant(what) == constants) {
            ADD_FAILURE() << what << ": pinned as " << value << ", gone from svcp.h";
        }
    }
    EXPECT_GT(compared, 0u);
}

TEST(AbiLayout, EveryRecordMemberAsPinned) { expect_pinned(false); }

TEST(AbiLayout, EveryConstantAsPinned) { expect_pinned(true); }

}  // namespace
