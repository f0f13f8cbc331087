// One file in, one report out: a raw track configuration or a media file.
#ifndef SVCP_TOOLS_PROBE_FILE_H
#define SVCP_TOOLS_PROBE_FILE_H

#include <cstdint>
#include <string>

#include "probe.h"

namespace probe {

// The FourCC a raw configuration file's extension names (x.WVC1 -> WVC1),
// or 0 when the extension is not a FourCC of the library's table or names
// one of libavformat's input formats (x.h264 is an Annex B stream).
uint32_t raw_fourcc_from_extension(const std::string& path);

// forced_fourcc != 0 reads the file as one raw configuration of that FourCC.
FileReport probe_file(const std::string& path, uint32_t forced_fourcc);

}  // namespace probe

#endif
