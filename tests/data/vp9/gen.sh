#!/usr/bin/env bash
# Remakes the VP9 key-frame fixtures: one frame of the test source encoded by
# libvpx-vp9 through ffmpeg into IVF; the pixel format chooses the profile and
# bit depth.  The IVF file header (32 bytes) and frame header (12 bytes) are
# cut off and only the first 24 bytes of the frame are kept, which hold the
# uncompressed header well past frame_size().
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

key_frame() {  # name size pix_fmt
    ffmpeg -v error -y -f lavfi -i "testsrc=size=$2:rate=30" -frames:v 1 \
        -pix_fmt "$3" -c:v libvpx-vp9 -b:v 200k -f ivf "$tmp/$1.ivf"
    tail -c +45 "$tmp/$1.ivf" | head -c 24 > "$1.bin"
}

key_frame profile0_8bit_1920x1080 1920x1080 yuv420p
key_frame profile0_8bit_352x288 352x288 yuv420p
key_frame profile1_8bit_444_640x360 640x360 yuv444p
key_frame profile1_8bit_rgb_320x240 320x240 gbrp
key_frame profile2_10bit_1280x720 1280x720 yuv420p10le
key_frame profile2_12bit_1920x1080 1920x1080 yuv420p12le
key_frame profile3_10bit_444_640x480 640x480 yuv444p10le

# The probe's samples and the fuzz seeds are copies of these cuts.
root=../../..
cp profile0_8bit_1920x1080.bin "$root/samples/raw/vp9_profile0_1920x1080.VP90"
cp profile1_8bit_444_640x360.bin "$root/samples/raw/vp9_profile1_444_640x360.VP90"
cp profile2_12bit_1920x1080.bin "$root/samples/raw/vp9_profile2_12bit_1920x1080.VP90"
cp profile3_10bit_444_640x480.bin "$root/samples/raw/vp9_profile3_refused_640x480.VP90"
for f in *.bin; do cp "$f" "$root/fuzz/corpus/svd_vp9_check/${f%.bin}"; done
head -c 7 profile0_8bit_1920x1080.bin > "$root/fuzz/corpus/svd_vp9_check/cut_in_frame_size"
