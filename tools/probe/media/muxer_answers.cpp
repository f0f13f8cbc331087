// SPDX-License-Identifier: Apache-2.0
#include "media/muxer_answers.h"

#include <cstdlib>
#include <map>
#include <utility>

#include "media/media_module.h"

namespace probe {
namespace {

MuxerAsker g_asker;
// Every answer once given: a few muxers and codecs an audit, each asked of
// thousands of files.
std::map<std::string, std::string> g_answers;

std::string answer(char kind, const std::string& a, const std::string& b) {
    // The NUL keeps the two parts apart: without it, "ab" with "c" and "a" with "bc" would share
    // one key.
    std::string key = std::string(1, kind) + a + '\0' + b;
    auto known = g_answers.find(key);
    if (known != g_answers.end()) return known->second;
    std::string given;
    // The asker goes first; with none set, or when it returns false, this process answers for
    // itself, which may load the media module. A failure's answer ("" or "-3") is kept like any
    // other and not asked again.
    if (!g_asker || !g_asker(kind, a, b, given)) given = answer_muxer_question(kind, a, b);
    g_answers.emplace(std::move(key), given);
    return given;
}

}  // namespace

std::string answer_muxer_question(char kind, const std::string& a, const std::string& b) {
    const MediaModule* m = media_module();
    if (!m) return kind == kMuxerTakes ? "-3" : "";
    // Here `a` is a muxer's short name for kMuxerExtensions and a file name for the other kinds.
    const void* muxer = kind == kMuxerExtensions ? m->muxer_named(a.c_str()) : m->muxer_for_file(a.c_str());
    const char* text = nullptr;
    switch (kind) {
    case kMuxerOfFile: text = muxer ? m->muxer_name(muxer) : nullptr; break;
    case kMuxerExtensions: text = muxer ? m->muxer_extensions(muxer) : nullptr; break;
    case kMuxerTakes: return std::to_string(muxer ? m->muxer_takes(muxer, b.c_str()) : -3);
    default: break;
    }
    return text ? text : "";
}

// Answers already kept stay as they are, so a new asker gets only questions not yet answered.
void answer_muxers_by(MuxerAsker asker) { g_asker = std::move(asker); }

std::string muxer_of_file(const std::string& file_name) { return answer(kMuxerOfFile, file_name, ""); }

std::string muxer_extensions(const std::string& short_name) { return answer(kMuxerExtensions, short_name, ""); }

int muxer_takes(const std::string& file_name, const std::string& codec) {
    std::string a = answer(kMuxerTakes, file_name, codec);
    // Empty text means no answer: atoi would turn it into 0, a plain no.
    return a.empty() ? -3 : std::atoi(a.c_str());
}

}  // namespace probe
