#!/usr/bin/env bash
# Regenerates the H.264 parameter-set fixtures: one frame of libx264 output
# per case (Debian 12 ffmpeg 5.1, libx264 core 164), cut down to the SPS and
# PPS NAL units with the start codes the encoder gave them.  The slices and
# the SEI are dropped; nothing else is changed.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# cut IN OUT [order]: keeps the NAL units of type 7 and 8, each with its own
# start code (00 00 00 01 or 00 00 01), in stream order or, with order
# "pps-first", the PPS units before the SPS units.
cut() {
  python3 - "$1" "$2" "${3:-stream}" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
units, i = [], 0
starts = []
while True:
    j = data.find(b'\x00\x00\x01', i)
    if j < 0: break
    starts.append(j)
    i = j + 3
for k, j in enumerate(starts):
    begin = j - 1 if j > 0 and data[j - 1] == 0 else j
    end = starts[k + 1] if k + 1 < len(starts) else len(data)
    if k + 1 < len(starts) and data[end - 1] == 0: end -= 1
    units.append((data[j + 3] & 0x1F, data[begin:end]))
keep = [u for u in units if u[0] in (7, 8)]
if sys.argv[3] == 'pps-first':
    keep = [u for u in keep if u[0] == 8] + [u for u in keep if u[0] == 7]
open(sys.argv[2], 'wb').write(b''.join(u[1] for u in keep))
PY
}

# enc NAME SIZE PIX_FMT [ffmpeg output options...]
enc() {
  local name=$1 size=$2 pix=$3; shift 3
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc=size=$size:rate=25" -frames:v 1 \
    -pix_fmt "$pix" -c:v libx264 "$@" -f h264 "$tmp/$name.264"
  cut "$tmp/$name.264" "$name.264"
}

enc baseline_1280x720 1280x720 yuv420p -profile:v baseline
cut "$tmp/baseline_1280x720.264" baseline_1280x720_pps_first.264 pps-first
enc main_854x480 854x480 yuv420p -profile:v main
enc high_1920x1080 1920x1080 yuv420p -profile:v high
enc high10_1280x720 1280x720 yuv420p10le -profile:v high10
enc high422_1280x720 1280x720 yuv422p -profile:v high422
enc high444_1280x720 1280x720 yuv444p -profile:v high444
enc main_1920x1080i 1920x1080 yuv420p -profile:v main -flags +ildct+ilme -x264-params interlaced=1:tff=1
enc high_sar_16_11 720x576 yuv420p -profile:v high -vf setsar=16/11
enc high_sar_4_3 720x576 yuv420p -profile:v high -vf setsar=4/3
enc high_sar_7_5 720x576 yuv420p -profile:v high -vf setsar=7/5
enc high_hrd 640x360 yuv420p -profile:v high -b:v 1M -maxrate 1M -bufsize 2M -x264-params nal-hrd=vbr
enc high_cqm 640x360 yuv420p -profile:v high -x264-params \
  "cqm4i=6,13,20,28,13,20,28,32,20,28,32,37,28,32,37,42:cqm4p=10,14,20,24,14,20,24,27,20,24,27,30,24,27,30,34:cqm8i=$(python3 -c 'print(",".join(str(6+i) for i in range(64)))'):cqm8p=$(python3 -c 'print(",".join(str(9+i) for i in range(64)))')"
