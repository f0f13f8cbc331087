#!/usr/bin/env bash
# Makes the bundled media samples with Debian's ffmpeg: a few frames of a test
# pattern at small sizes, a few KB each.  The VC-1 / WMV9 configurations in
# raw/ are built by raw/make-vc1.py (no VC-1 encoder is at hand).
#
# Output is deterministic for a given ffmpeg build: -bitexact on muxers and
# encoders, no metadata, fixed test sources.
set -euo pipefail
cd "$(dirname "$0")"

ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }
video() { echo -f lavfi -i "testsrc2=size=$1:rate=25" -frames:v "${2:-3}"; }
audio() { echo -f lavfi -i "sine=frequency=440:sample_rate=$1:duration=0.1"; }
plain=(-map_metadata -1 -fflags +bitexact -flags:v +bitexact -flags:a +bitexact)

# H.264 in MP4 (avcC extradata), High profile, 12:11 sample aspect ratio.
ff $(video 352x288) -vf setsar=12/11 -c:v libx264 -preset veryfast -profile:v high -pix_fmt yuv420p \
   "${plain[@]}" h264_high_352x288_sar12-11.mp4
# H.264 in MPEG-TS (Annex B), Main profile.
ff $(video 320x240) -c:v libx264 -preset veryfast -profile:v main -pix_fmt yuv420p \
   "${plain[@]}" h264_main_320x240.ts
# Refused by the chipset: High 4:2:2, and interlaced (field coding, Main).
ff $(video 320x240) -c:v libx264 -preset veryfast -profile:v high422 -pix_fmt yuv422p \
   "${plain[@]}" h264_high422_320x240.mp4
ff $(video 320x240) -c:v libx264 -preset veryfast -profile:v main -pix_fmt yuv420p \
   -x264-params interlaced=1 "${plain[@]}" h264_main_interlaced_320x240.mkv

# HEVC in MKV and MP4 (hvc1), Main; Main 4:4:4 (format range extensions) is refused.
x265=(-preset ultrafast -x265-params log-level=error)
ff $(video 320x240) -c:v libx265 "${x265[@]}" -pix_fmt yuv420p "${plain[@]}" hevc_main_320x240.mkv
ff $(video 320x240) -c:v libx265 "${x265[@]}" -pix_fmt yuv420p10le -tag:v hvc1 "${plain[@]}" \
   hevc_main10_320x240.mp4
ff $(video 320x240) -c:v libx265 "${x265[@]}" -pix_fmt yuv444p -tag:v hvc1 "${plain[@]}" \
   hevc_rext444_320x240.mp4

# MPEG-4 Part 2 in AVI (Simple profile), and interlaced (refused).
ff $(video 320x240) -c:v mpeg4 -vtag XVID -q:v 8 "${plain[@]}" mpeg4_simple_320x240.avi
ff $(video 320x240) -c:v mpeg4 -vtag XVID -q:v 8 "${plain[@]}" -flags:v +bitexact+ildct+ilme \
   mpeg4_interlaced_320x240.avi
# H.263 in 3GP (QCIF: H.263 has a fixed list of source formats).
ff $(video 176x144) -c:v h263 -q:v 8 "${plain[@]}" h263_176x144.3gp

# VP8 in WebM; VP9 in WebM (profile 0) and IVF (profile 2, 10 bits).
vpx=(-deadline realtime -cpu-used 8 -b:v 100k -auto-alt-ref 0)
ff $(video 320x240) -c:v libvpx "${vpx[@]}" "${plain[@]}" vp8_320x240.webm
ff $(video 320x240) -c:v libvpx-vp9 "${vpx[@]}" -pix_fmt yuv420p "${plain[@]}" vp9_profile0_320x240.webm
ff $(video 320x240) -c:v libvpx-vp9 "${vpx[@]}" -pix_fmt yuv420p10le "${plain[@]}" vp9_profile2_10bit_320x240.ivf

# AAC-LC in M4A; WMA version 2 and version 1 in ASF.
ff $(audio 48000) -ac 2 -c:a aac -b:a 32k "${plain[@]}" aac_lc_48000_stereo.m4a
ff $(audio 44100) -ac 2 -c:a wmav2 -b:a 32k "${plain[@]}" wmav2_44100_stereo.asf
ff $(audio 22050) -ac 1 -c:a wmav1 -b:a 24k "${plain[@]}" wmav1_22050_mono.asf

# H.264 + AAC in one MP4: one file, two streams.
ff -f lavfi -i testsrc2=size=160x120:rate=25 $(audio 44100) -frames:v 3 -c:v libx264 -preset veryfast -profile:v baseline -pix_fmt yuv420p \
   -c:a aac -b:a 32k -shortest "${plain[@]}" h264_baseline_aac_160x120.mp4

python3 raw/make-vc1.py
ls -l
