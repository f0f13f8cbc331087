#!/usr/bin/env bash
# Remakes the VP8 key-frame fixtures: one frame of the test source encoded by
# libvpx through ffmpeg into IVF, then the IVF file header (32 bytes) and the
# frame header (12 bytes) cut off, and only the first 16 bytes of the frame
# kept (frame tag, start code, the two 16-bit size fields and a few more).
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

key_frame() {  # name size
    ffmpeg -v error -y -f lavfi -i "testsrc=size=$2:rate=30" -frames:v 1 \
        -c:v libvpx -b:v 200k -f ivf "$tmp/$1.ivf"
    tail -c +45 "$tmp/$1.ivf" | head -c 16 > "$1.bin"
}

key_frame keyframe_640x480 640x480
key_frame keyframe_176x144 176x144
key_frame keyframe_1920x1080 1920x1080
key_frame keyframe_1x1 1x1

# The probe's samples and the fuzz seeds are copies of these cuts.
root=../../..
cp keyframe_640x480.bin "$root/samples/raw/vp8_keyframe_640x480.VP80"
cp keyframe_1920x1080.bin "$root/samples/raw/vp8_keyframe_1920x1080.VP80"
for f in *.bin; do cp "$f" "$root/fuzz/corpus/svd_vp8_check/${f%.bin}"; done
head -c 9 keyframe_640x480.bin > "$root/fuzz/corpus/svd_vp8_check/nine_bytes"
