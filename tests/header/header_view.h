// SPDX-License-Identifier: Apache-2.0
// One view of svcp.h, as the language and standard this file is compiled
// with sees it: every record's size, every member's offset and size and every
// enumerator's value, as the table SVCP_VIEW_TABLE of SVCP_VIEW_ROWS rows.
// The rows come from the header itself (header_rows.cmake).
#ifndef SVCP_VIEW_TABLE
#error "define SVCP_VIEW_TABLE and SVCP_VIEW_ROWS before including header_view.h"
#endif
#include <stddef.h>
#include <svcp.h>

#include "header_view_row.h"

#ifdef __cplusplus
using namespace android;
extern "C" {
#endif

#define SVCP_RECORD(rec) {#rec " size", (long long)sizeof(rec), 0},
#define SVCP_MEMBER(rec, member, type)                                \
    {#rec "." #member " offset", (long long)offsetof(rec, member), 0}, \
        {#rec "." #member " size", (long long)sizeof(((rec*)0)->member), 0}, {#rec "." #member " type", 0, type},
#define SVCP_CONSTANT(name) {#name, (long long)(name), 0},
#define SVCP_TEXT(name) {#name, 0, name},

extern const struct svcp_view_row SVCP_VIEW_TABLE[];
extern const size_t SVCP_VIEW_ROWS;
const struct svcp_view_row SVCP_VIEW_TABLE[] = {
#include "header_rows.inc"
};
const size_t SVCP_VIEW_ROWS = sizeof SVCP_VIEW_TABLE / sizeof SVCP_VIEW_TABLE[0];

#undef SVCP_RECORD
#undef SVCP_MEMBER
#undef SVCP_CONSTANT
#undef SVCP_TEXT

#ifdef __cplusplus
}
#endif
