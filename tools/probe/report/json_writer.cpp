// SPDX-License-Identifier: Apache-2.0
#include "report/json_writer.h"

#include <cstdio>

namespace probe {

std::string json_text(const Json& value) {
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    // The writer escapes C0 controls; DEL and the C1 controls (U+0080 to
    // U+009F, C2 80 to C2 9F in UTF-8) stand only inside strings in what it
    // wrote, where an escape means the same.
    if (text.find_first_of("\x7f\xc2") == std::string::npos) return text;  // nearly every record: none
    std::string o;
    o.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        unsigned code;
        if (c == 0x7F) {
            code = c;
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            code = next;
            ++i;
        } else {
            o += static_cast<char>(c);
            continue;
        }
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", code);
        o += escape;
    }
    return o;
}

std::string json_string(const std::string& s) { return json_text(Json(s)); }

Json text_or_null(const std::string& s) { return s.empty() ? Json(nullptr) : Json(s); }

}  // namespace probe
