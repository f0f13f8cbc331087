// SPDX-License-Identifier: Apache-2.0
#define SVCP_VIEW_TABLE svcp_view_c99
// Builds the C99 table that is compared with the C++17 one.
#define SVCP_VIEW_ROWS svcp_view_c99_rows
#include "header_view.h"
