#!/usr/bin/env bash
# Makes the HEVC parameter-set fixtures: libx265 through Debian's ffmpeg
# encodes one frame of a test pattern to a raw Annex B stream, and only the
# bytes in front of the first NAL unit that is not a VPS, SPS or PPS (x265
# writes VPS, SPS, PPS, then SEI and the slice) are kept.
set -euo pipefail
cd "$(dirname "$0")"

# cut_parameter_sets IN OUT: keeps VPS+SPS+PPS with their start codes.
cut_parameter_sets() {
  python3 - "$1" "$2" <<'PY'
import sys
d = open(sys.argv[1], 'rb').read()
i = 0
while True:
    i = d.find(b'\x00\x00\x01', i)
    if i < 0:
        sys.exit('no NAL unit past the parameter sets')
    t = (d[i + 3] >> 1) & 0x3F
    if t not in (32, 33, 34):
        cut = i - 1 if i > 0 and d[i - 1] == 0 else i  # four-byte start code
        open(sys.argv[2], 'wb').write(d[:cut])
        break
    i += 3
PY
}

oracle_fields='Parameter Set|profile_idc|level_idc|present_flag|sps_max_sub_layers_minus1|chroma_format_idc|separate_colour|pic_width|pic_height|conf_win|conformance_window_flag|bit_depth|max_dec_pic_buffering|max_num_reorder|max_latency|_id |tiles_enabled|init_qp|qp_offset|deblocking|merge_level|pps_extension'

# encode NAME SIZE PIX_FMT X265_PARAMS [extra ffmpeg options]
encode() {
  local name=$1 size=$2 pix=$3 params=$4; shift 4
  local tmp; tmp=$(mktemp --suffix=.hevc)
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=$size:rate=25" -frames:v 1 \
    -pix_fmt "$pix" -c:v libx265 -preset ultrafast -x265-params "log-level=error:$params" "$@" -f hevc "$tmp"
  cut_parameter_sets "$tmp" "$name.bin"
  # FFmpeg's own header trace of the same stream, as the oracle the tests'
  # expected values were taken from.
  ffmpeg -hide_banner -loglevel info -f hevc -i "$tmp" -c copy -bsf:v trace_headers -f null - 2>&1 |
    sed 's/^\[trace_headers @ [^]]*\] *//' | sed -n '/^Extradata/,/^Output/p' | tr -s ' ' |
    grep -E "$oracle_fields" > "$name.oracle.txt" || true
  rm -f "$tmp"
}

encode main_1920x1080        1920x1080 yuv420p     "level-idc=4"
encode main10_1920x1080      1920x1080 yuv420p10le "level-idc=4.1"
encode main422_10_1280x720   1280x720  yuv422p10le "level-idc=4"
encode main444_1280x720      1280x720  yuv444p     "level-idc=4"
encode main_1280x720         1280x720  yuv420p     "level-idc=3.1"
encode main_3840x2160        3840x2160 yuv420p     "level-idc=5.1"
encode main_1366x766         1366x766  yuv420p     "level-idc=4"
encode main444_333x199       333x199   yuv444p     "level-idc=3"
encode main_scaling_list     640x360   yuv420p     "level-idc=3:scaling-list=default"
encode main_temporal_layers  640x360   yuv420p     "level-idc=3:temporal-layers=1:bframes=3:b-pyramid=1"

# The raw sample configurations of the probe are the same bytes.
for f in main_1920x1080 main10_1920x1080 main444_1280x720 main_3840x2160; do
  cp "$f.bin" "../../../samples/raw/hevc_$f.hvc1"
done
