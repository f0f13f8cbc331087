// SPDX-License-Identifier: Apache-2.0
// The one JSON writer of the probe: every record, the summary, the
// capability answers, the version and the web page's chart data are built as
// values of this type and written by json_text, so each output's text rules
// hold in one place.
#ifndef SVCP_TOOLS_PROBE_REPORT_JSON_WRITER_H
#define SVCP_TOOLS_PROBE_REPORT_JSON_WRITER_H

#include <nlohmann/json.hpp>
#include <string>

namespace probe {

// Keys in the order they are set: a record reads the same on every run.
using Json = nlohmann::ordered_json;

// One line of JSON: valid UTF-8 whatever the strings held (a byte that is
// not UTF-8 becomes U+FFFD), C0 and C1 controls and DEL as \u escapes, so a
// name cannot reach a terminal as a control sequence through it.
std::string json_text(const Json& value);

// A JSON string literal of s, by the same rules.
std::string json_string(const std::string& s);

// s, or null when it is empty: a text the probe did not find.
Json text_or_null(const std::string& s);

}  // namespace probe

#endif
