#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Regenerates the Python tests' configurations: one frame of libx264 output
# (Debian 12 ffmpeg 5.1, libx264 core 164) cut to its SPS and PPS NAL units,
# start codes kept, as tests/data/h264/gen.sh cuts them; and an AAC LC
# AudioSpecificConfig written out as its fields.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# enc NAME PIX_FMT PROFILE: 320x240, one frame, SPS and PPS kept.
enc() {
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc=size=320x240:rate=25" -frames:v 1 \
    -pix_fmt "$2" -c:v libx264 -profile:v "$3" -f h264 "$tmp/$1.264"
  python3 - "$tmp/$1.264" "$1.264" <<'PY'
import re, sys
data = open(sys.argv[1], 'rb').read()
starts = [m.start() for m in re.finditer(b'\x00\x00\x01', data)]
out = b''
for k, j in enumerate(starts):
    begin = j - 1 if j > 0 and data[j - 1] == 0 else j
    end = starts[k + 1] if k + 1 < len(starts) else len(data)
    if k + 1 < len(starts) and data[end - 1] == 0: end -= 1
    if data[j + 3] & 0x1F in (7, 8): out += data[begin:end]
open(sys.argv[2], 'wb').write(out)
PY
}
enc x264_high_320x240 yuv420p high
enc x264_high422_320x240 yuv422p high422

# AudioSpecificConfig: audioObjectType 2 (LC, 5 bits), samplingFrequencyIndex
# 4 (44100 Hz, 4 bits), channelConfiguration 2 (4 bits), then
# GASpecificConfig's three zero bits: 0x12 0x10.
printf '\x12\x10' > aac_lc_44100_stereo.asc
