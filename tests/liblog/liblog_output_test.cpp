// SPDX-License-Identifier: Apache-2.0
// Every kind of line the library logs reaches the linked liblog's stderr
// output with its tag and priority.  The platform's liblog writes
// "TAG P MM-DD HH:MM:SS PID TID text"; the stand-in logcat's brief form
// "P/TAG: text".
#include <android/log.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <regex.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "heap_buffer.h"
#include "svcp.h"
#include "vc1_headers.h"

namespace {

// What the calls wrote to file descriptor 2, where both loggers write.
std::string stderr_of(const std::function<void()>& calls) {
    // Flushing first sends text buffered before the redirect to the real stderr, so it cannot end
    // up in the capture.
    std::fflush(stderr);
    std::FILE* capture = std::tmpfile();
    if (!capture) return "tmpfile failed";
    // The copy keeps the original stderr reachable while descriptor 2 points at the temporary
    // file. Restoring from it and then closing it leaves no extra descriptor behind after each
    // case.
    int saved = dup(2);
    dup2(fileno(capture), 2);
    calls();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text;
    std::rewind(capture);
    // c is an int so that a byte of 0xFF stays distinct from EOF.
    for (int c; (c = std::fgetc(capture)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(capture);
    return text;
}

// Whether the output is exactly that one line (text is an extended regular
// expression).
bool is_line(const std::string& output, char priority, const std::string& tag, const std::string& text) {
#ifdef SVCP_LIBLOG_PLATFORM
    std::string pattern =
        "^" + tag + " " + priority + " [0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} +[0-9]+ +[0-9]+ " + text + "\n$";
#else
    std::string pattern = "^" + std::string(1, priority) + "/" + tag + ": " + text + "\n$";
#endif
    regex_t re;
    // REG_NEWLINE is not set, so ^ and $ match only at the ends of the whole output, and a second
    // logged line makes the match fail. A pattern that does not compile counts as no match.
    if (regcomp(&re, pattern.c_str(), REG_EXTENDED | REG_NOSUB) != 0) return false;
    bool match = regexec(&re, output.c_str(), 0, nullptr, 0) == 0;
    regfree(&re);
    return match;
}

// Returns only the result code. The parsed output is dropped, because the cases here look at the
// logged line.
int video_check(std::vector<uint8_t> bytes, uint32_t fourcc) {
    svcp_test::HeapBuffer data(bytes);
    SConfigParserIn in{data.data(), data.size(), fourcc};
    android::SVidConfigParserOut out{};
    return svid_config_parser(&in, &out);
}

struct LogCase {
    const char* what;
    std::function<void()> calls;
    char priority;
    const char* tag;
    // Literal parentheses must be escaped: a\(103\) matches the text a(103).
    const char* text;  // a regular expression
};

TEST(LiblogOutput, EveryLineReachesStderrWithItsTagAndPriority) {
    // Declared outside the table because the first case captures it by reference and runs later,
    // in the loop.
    svcp_test::Vc1AdvancedHeader interlaced;
    interlaced.interlace = true;
    const LogCase cases[] = {
        {"capability refusal", [&] { EXPECT_EQ(video_check(interlaced.bytes(), 0x57564331 /* WVC1 */), SVCP_REFUSED); },
         'I', "MM_SPEC_CHK", "VC1: interlace is not supported in this chipset"},
        {"null context",
         [] {
             unsigned char byte = 0;
             EXPECT_EQ(android::codec_vid_check_codec(&byte, 1, SVCP_MT_H264, nullptr), SVCP_NO_CONTEXT);
         },
         'E', "MM_CODEC_CHK", "codec_vid_check_codec : ctx is NULL"},
        {"media type a", [] { android::spec_vid_check_mediatype_a(103); }, 'W', "MM_SPEC_CHK",
         R"(not supported media type a\(103\))"},
        {"media type b", [] { android::spec_vid_check_mediatype_b(299); }, 'W', "MM_SPEC_CHK",
         R"(not supported media type b\(299\))"},
        {"svcp_log info", [] { svcp_log(SVCP_LOG_INFO, "seen %d", 1); }, 'I', "SVCP", "seen 1"},
        {"svcp_log warning", [] { svcp_log(SVCP_LOG_WARN, "seen %s", "two"); }, 'W', "SVCP", "seen two"},
        {"svcp_log error", [] { svcp_log(SVCP_LOG_ERROR, "seen %u", 3u); }, 'E', "SVCP", "seen 3"},
    };
    for (const LogCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own capture, so a line from one cannot satisfy or spoil another.
        // Expectations inside the calls report on stdout and stay out of it.
        std::string out = stderr_of(c.calls);
        EXPECT_TRUE(is_line(out, c.priority, c.tag, c.text)) << out;
    }
}

TEST(LiblogOutput, LinksTheLiblogThisBuildChose) {
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&__android_log_print), &info), 0);
    // A null file name becomes an empty string, in which neither path is found, so the test fails
    // instead of building a string from null.
    std::string library = info.dli_fname ? info.dli_fname : "";
#ifdef SVCP_LIBLOG_PLATFORM
    EXPECT_NE(library.find("/android/liblog.so"), std::string::npos) << library;
#else
    EXPECT_NE(library.find("/platform/liblog.so"), std::string::npos) << library;
#endif
}

}  // namespace
