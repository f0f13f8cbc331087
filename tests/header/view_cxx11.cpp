// SPDX-License-Identifier: Apache-2.0
#define SVCP_VIEW_TABLE svcp_view_cxx11
// Builds the C++11 table; both names must precede the include.
#define SVCP_VIEW_ROWS svcp_view_cxx11_rows
#include "header_view.h"
