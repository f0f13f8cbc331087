// SPDX-License-Identifier: Apache-2.0
// The report page's style sheet and script, embedded at build time from
// html_report.css and html_report.js beside this file.
#ifndef SVCP_TOOLS_PROBE_REPORT_HTML_PAGE_ASSETS_H
#define SVCP_TOOLS_PROBE_REPORT_HTML_PAGE_ASSETS_H

namespace probe {

extern const char kPageStyle[];
extern const char kPageScript[];

}  // namespace probe

#endif
