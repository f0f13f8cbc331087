// One file in, one report out: a raw track configuration or a media file.
#ifndef SVCP_TOOLS_PROBE_FILE_H
#define SVCP_TOOLS_PROBE_FILE_H

#include <cstdint>
#include <string>

#include "probe.h"

namespace probe {

// The FourCC a raw configuration file's extension names (x.WVC1 -> WVC1),
// or 0 when the extension is not a FourCC of the library's table.
uint32_t raw_fourcc_from_extension(const std::string& path);

// libavformat knows the file by its content (its probe score is above what
// an extension alone gives): an AVI named .divx, Annex B named .h265.
bool recognised_as_media(const std::string& path);

// forced_fourcc != 0 reads the file as one raw configuration of that FourCC;
// else a file is raw when its extension is a FourCC of the table and its
// content is not media libavformat recognises.
FileReport probe_file(const std::string& path, uint32_t forced_fourcc);

}  // namespace probe

#endif
