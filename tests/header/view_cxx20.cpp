// SPDX-License-Identifier: Apache-2.0
#define SVCP_VIEW_TABLE svcp_view_cxx20
// Builds the C++20 table, whose rows must match C++17's in order.
#define SVCP_VIEW_ROWS svcp_view_cxx20_rows
#include "header_view.h"
