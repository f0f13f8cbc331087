// SPDX-License-Identifier: Apache-2.0
#include "report/caps.h"

#include <cstdio>
#include <string>
#include <vector>

#include "media/names.h"
#include "report/json_records.h"
#include "svcp.h"
#include "verdict/library_call.h"
#include "verdict/log_capture.h"

namespace probe {
namespace {

// Asks the library what it can do with each FourCC of its table and shows the answers as a text
// table or as a JSON record. Both outputs run the same path: ask_all sends three queries for one
// FourCC through ask, and collects what the library logged meanwhile. A failed query isn't
// dropped; its result name stands where the value would be.
struct Answer {
    int result;
    std::vector<uint32_t> words;
};

// The size goes in as bytes, so 4 words make 16. The words are kept only on SVCP_OK; after a
// failure the list stays empty.
Answer ask(int query, uint32_t fourcc, int words) {
    std::vector<uint32_t> buf(static_cast<size_t>(words), 0);
    int size = words * 4;
    Answer a{svid_get_mm_spec(query, fourcc, buf.data(), &size), {}};
    if (a.result == SVCP_OK) a.words = buf;
    return a;
}

std::string answer_text(const Answer& a) {
    if (a.result != SVCP_OK) return result_name(a.result);
    // Words 4096, 2160, 2160, 4096 read "4096x2160 (2160x4096)"; an answer of one word shows just
    // its number.
    if (a.words.size() == 4)  // largest width, height, then the two exchanged
        return std::to_string(a.words[0]) + "x" + std::to_string(a.words[1]) + " (" + std::to_string(a.words[2]) + "x" +
               std::to_string(a.words[3]) + ")";
    return a.words.empty() ? "" : std::to_string(a.words[0]);
}

Json answer_json(const Answer& a) {
    Json o;
    o["result"] = a.result;
    o["result_name"] = result_name(a.result);
    o["answer"] = a.words;
    return o;
}

// The three queries for one FourCC of the table, with what they logged.
struct FourccAnswers {
    uint32_t fourcc;
    int media_type;
    Answer support, max_res, details;
    std::vector<std::string> log;
};

FourccAnswers ask_all(const std::string& name) {
    uint32_t fourcc = fourcc_from_text(name);
    // Lines logged earlier are taken and dropped here, so that the second take below holds just
    // what these queries logged.
    take_logged_lines();
    // A braced list is evaluated left to right, so the queries run, and log, in the order written.
    FourccAnswers a{fourcc, chk_fcc2mt(fourcc), ask(SVCP_QUERY_SUPPORT_CODEC, fourcc, 1),
                    ask(SVCP_QUERY_MAX_RESOLUTION, fourcc, 4), ask(SVCP_QUERY_CODEC_DETAILS, fourcc, 1), {}};
    for (const LoggedLine& l : take_logged_lines()) a.log.push_back(brief_form(l));
    return a;
}

}  // namespace

Json caps_record() {
    Json caps = Json::array();
    for (const std::string& fourcc : table_fourccs()) {
        FourccAnswers a = ask_all(fourcc);
        Json o;
        o["fourcc"] = fourcc;
        o["media_type"] = a.media_type;
        o["support"] = answer_json(a.support);
        o["max_resolution"] = answer_json(a.max_res);
        o["details"] = answer_json(a.details);
        o["log"] = a.log;
        caps.push_back(std::move(o));
    }
    Json record = record_head("caps");
    record["caps"] = std::move(caps);
    return record;
}

void print_caps(std::ostream& os) {
    os << "FOURCC  MEDIA TYPE  SUPPORTED  MAX RESOLUTION               DETAILS\n";
    for (const std::string& fourcc : table_fourccs()) {
        FourccAnswers a = ask_all(fourcc);
        // The largest picture means nothing for audio, whatever the query answers.
        std::string largest = is_audio_media_type(a.media_type) ? "-" : answer_text(a.max_res);
        char row[160];
        std::snprintf(row, sizeof row, "%-6s  %-10d  %-9s  %-27s  %s\n", fourcc_shown(a.fourcc).c_str(), a.media_type,
                      answer_text(a.support).c_str(), largest.c_str(), answer_text(a.details).c_str());
        os << row;
        for (const std::string& l : a.log) os << "    log: " << l << "\n";
    }
}

}  // namespace probe
