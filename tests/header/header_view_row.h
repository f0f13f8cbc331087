// SPDX-License-Identifier: Apache-2.0
// A row of a view of svcp.h: what is measured, and its value: a number, or
// a text (a member's declared type, a string constant) with value 0.
#ifndef SVCP_HEADER_VIEW_ROW_H
#define SVCP_HEADER_VIEW_ROW_H

struct svcp_view_row {
    const char* what; /* "SConfigParserIn.size offset", "SVCP_OK", ... */
    long long value;
    const char* text; /* null for a number */
};

#endif
