// SPDX-License-Identifier: Apache-2.0
#include "report/caps.h"

#include <string>
#include <vector>

#include "report/report.h"
#include "svcp.h"
#include "verdict/library_call.h"
#include "verdict/log_capture.h"
#include "media/names.h"

namespace probe {
namespace {

struct Answer {
    int result;
    std::vector<uint32_t> words;
};

Answer ask(int query, uint32_t fourcc, int words) {
    std::vector<uint32_t> buf(static_cast<size_t>(words), 0);
    int size = words * 4;
    Answer a{svid_get_mm_spec(query, fourcc, buf.data(), &size), {}};
    if (a.result == SVCP_OK) a.words = buf;
    return a;
}

std::string answer_text(const Answer& a) {
    if (a.result != SVCP_OK) return result_name(a.result);
    if (a.words.size() == 4)  // largest width, height, then the two exchanged
        return std::to_string(a.words[0]) + "x" + std::to_string(a.words[1]) + " (" + std::to_string(a.words[2]) + "x" +
               std::to_string(a.words[3]) + ")";
    return a.words.empty() ? "" : std::to_string(a.words[0]);
}

std::string answer_json(const Answer& a) {
    std::string words = "[";
    for (uint32_t w : a.words) words += (words.size() > 1 ? "," : "") + std::to_string(w);
    return "{\"result\":" + std::to_string(a.result) + ",\"result_name\":" + json_string(result_name(a.result)) +
           ",\"answer\":" + words + "]}";
}

}  // namespace

void print_caps(bool json, std::ostream& os) {
    if (json)
        os << "[\n";
    else
        os << "FOURCC  MEDIA TYPE  SUPPORTED  MAX RESOLUTION               DETAILS\n";
    for (int i = 0; i < kTableFourccCount; ++i) {
        uint32_t fourcc = fourcc_from_text(kTableFourccs[i]);
        take_logged_lines();
        Answer support = ask(SVCP_QUERY_SUPPORT_CODEC, fourcc, 1);
        Answer max_res = ask(SVCP_QUERY_MAX_RESOLUTION, fourcc, 4);
        Answer details = ask(SVCP_QUERY_CODEC_DETAILS, fourcc, 1);
        std::vector<std::string> log;
        for (const LoggedLine& l : take_logged_lines()) log.push_back(brief_form(l));
        int media_type = chk_fcc2mt(fourcc);
        if (json) {
            std::string lines = "[";
            for (const std::string& l : log) lines += (lines.size() > 1 ? "," : "") + json_string(l);
            os << "{\"fourcc\":" << json_string(kTableFourccs[i]) << ",\"media_type\":" << media_type
               << ",\"support\":" << answer_json(support) << ",\"max_resolution\":" << answer_json(max_res)
               << ",\"details\":" << answer_json(details) << ",\"log\":" << lines << "]}"
               << (i + 1 < kTableFourccCount ? "," : "") << "\n";
            continue;
        }
        // The largest picture means nothing for audio, whatever the query answers.
        std::string largest = is_audio_media_type(media_type) ? "-" : answer_text(max_res);
        char row[160];
        std::snprintf(row, sizeof row, "%-6s  %-10d  %-9s  %-27s  %s\n", fourcc_shown(fourcc).c_str(), media_type,
                      answer_text(support).c_str(), largest.c_str(), answer_text(details).c_str());
        os << row;
        for (const std::string& l : log) os << "    log: " << l << "\n";
    }
    if (json) os << "]\n";
}

}  // namespace probe
