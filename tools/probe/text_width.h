// The columns a UTF-8 string takes on a terminal, so the table stays aligned
// for names in any script.
#ifndef SVCP_TOOLS_TEXT_WIDTH_H
#define SVCP_TOOLS_TEXT_WIDTH_H

#include <cstddef>
#include <string>

namespace probe {

// Wide (East Asian) characters count two, combining marks none, every other
// character one; a byte that is not part of valid UTF-8 counts one.
size_t display_width(const std::string& text);

}  // namespace probe

#endif
