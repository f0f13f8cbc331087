// SPDX-License-Identifier: Apache-2.0
// Planted among capability/'s objects by test_layering_planted_call: a call
// up into the front end that no include of capability/ shows.
#include "svcp.h"

int planted_call_into_frontend(SConfigParserIn* in, android::SVidConfigParserOut* out) {
    return svid_config_parser(in, out);
}
