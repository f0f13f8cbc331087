// SPDX-License-Identifier: Apache-2.0
// The library's log lines, captured by defining the Android log functions
// in the driver (in front of liblog.so), in logcat's brief form.
#ifndef SVCP_DIFFERENTIAL_LOG_CAPTURE_H
#define SVCP_DIFFERENTIAL_LOG_CAPTURE_H

#include <string>

namespace differential {

// Every line logged since the last call, each ending in '\n'; clears them.
std::string take_logged_lines();

}  // namespace differential

#endif
