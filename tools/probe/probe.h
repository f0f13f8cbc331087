// Records shared by the probe's readers, the library call and the reports.
#ifndef SVCP_TOOLS_PROBE_H
#define SVCP_TOOLS_PROBE_H

#include <cstdint>
#include <string>
#include <vector>

#include "svcp.h"

namespace probe {

enum class Verdict { Playable, Refused, Error };

// One track's configuration as a media framework hands it to the library.
struct TrackConfig {
    int index = 0;                 // stream index in the file; 0 for a raw file
    bool raw = false;              // the whole file is the configuration
    std::string codec;             // codec name ("h264", "aac", ...)
    uint32_t fourcc = 0;           // first character in the top byte
    std::vector<uint8_t> bytes;
    std::string problem;           // why no configuration could be built
};

struct StreamReport {
    TrackConfig track;
    int media_type = 0;
    bool audio = false;
    bool called = false;           // the library was called
    int result = 0;
    android::SVidConfigParserOut video{};
    android::SAudConfigParserOut sound{};
    std::vector<std::string> log;  // logcat brief form: "I/MM_SPEC_CHK: ..."
    std::string refusal;           // text of the capability check's refusal line
    Verdict verdict = Verdict::Error;
    std::string why;               // the verdict's text after "refused: " / "error: "
};

struct FileReport {
    std::string path;
    bool readable = false;
    std::string problem;           // why the file could not be read
    std::vector<StreamReport> streams;
};

// Exit status of a set of files: 2 when one could not be read, else 1 when a
// stream is refused or fails, else 0.
int exit_status(const std::vector<FileReport>& files);

}  // namespace probe

#endif
