// SPDX-License-Identifier: Apache-2.0
// A program that links the media half in (the unit tests) uses its table
// as it is, loading no module.
#include "media/media_module.h"

extern "C" const probe::MediaModule* svcp_probe_media_module();

namespace {

[[maybe_unused]] const bool g_linked = (probe::use_media_module(svcp_probe_media_module()), true);

}  // namespace
