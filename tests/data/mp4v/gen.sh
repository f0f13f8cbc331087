#!/usr/bin/env bash
# Regenerates the MPEG-4 Part 2 and H.263 header fixtures with Debian's
# ffmpeg (mpeg4, libxvid and h263 encoders).  Each fixture keeps only the
# configuration headers: for MPEG-4 Part 2 every byte before the first
# group_of_vop (00 00 01 B3) or VOP (00 00 01 B6) start code, for H.263 the
# first 8 bytes of the picture header.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

src=(-f lavfi -i testsrc=size=640x480:rate=25 -frames:v 1)

mp4v() {
  local name=$1; shift
  ffmpeg -hide_banner -loglevel error -y "${src[@]}" "$@" -f m4v "$tmp/$name.m4v"
  python3 - "$tmp/$name.m4v" "$name.bin" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
cut = min(i for i in (data.find(b'\x00\x00\x01\xb3'), data.find(b'\x00\x00\x01\xb6'), len(data)) if i >= 0)
open(sys.argv[2], 'wb').write(data[:cut])
PY
}

mp4v simple_640x480 -c:v mpeg4 -flags +bitexact
mp4v asp_qpel -c:v mpeg4 -flags +bitexact+qpel
mp4v interlaced -c:v mpeg4 -flags +bitexact+ildct
mp4v data_partitioned -c:v mpeg4 -flags +bitexact -data_partitioning 1
mp4v sar_12_11 -c:v mpeg4 -flags +bitexact -vf setsar=12/11
mp4v par_4_3 -c:v mpeg4 -flags +bitexact -vf setsar=4/3
mp4v xvid_gmc -c:v libxvid -gmc 1 -flags +bitexact

for s in sqcif qcif cif 4cif 16cif; do
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=size=$s:rate=25 -frames:v 1 \
    -c:v h263 -flags +bitexact -f h263 "$tmp/$s.h263"
  head -c 8 "$tmp/$s.h263" > "h263_$s.bin"
done
