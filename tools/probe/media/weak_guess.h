// SPDX-License-Identifier: Apache-2.0
// libavformat settles for a format whose probe scored no more than the score
// it warns of ("misdetection possible"): raw H.263 finds a picture start code
// in most binary data (a WebM media segment without its initialisation
// segment, a WAVEFORMATEX).  Such a guess is media only when its codec then
// read something of the stream.
#ifndef SVCP_TOOLS_PROBE_MEDIA_WEAK_GUESS_H
#define SVCP_TOOLS_PROBE_MEDIA_WEAK_GUESS_H

#include <vector>

#include "probe.h"

namespace probe {

// The codec read the stream: a picture size (a picture header libavformat's
// decoder or the codec's parser accepted) or a sampling rate.
bool read_by_its_codec(const ContainerFacts& stream);

// A weak guess none of whose streams its codec read.
bool guess_without_media(int probe_score, const std::vector<ContainerFacts>& streams);

}  // namespace probe

#endif
