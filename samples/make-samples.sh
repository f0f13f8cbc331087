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
# Advanced Simple with GMC (sprite_enable GMC, three warping points), refused.
ff $(video 160x120 1) -c:v libxvid -gmc 1 -q:v 8 "${plain[@]}" mpeg4_gmc_160x120.avi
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

# H.264 level 1b: level_idc 11 with constraint_set3_flag in Baseline.
ff $(video 128x96 1) -c:v libx264 -preset veryfast -profile:v baseline -level 1b -pix_fmt yuv420p "${plain[@]}" \
   h264_baseline_level1b_128x96.mp4

# H.264 + AAC in one MP4: one file, two streams.
ff -f lavfi -i testsrc2=size=160x120:rate=25 $(audio 44100) -frames:v 3 -c:v libx264 -preset veryfast -profile:v baseline -pix_fmt yuv420p \
   -c:a aac -b:a 32k -shortest "${plain[@]}" h264_baseline_aac_160x120.mp4

# Larger than the chipset decodes (query 101: 4096x2160): one black frame each.
ff -f lavfi -i color=black:size=7680x4320:rate=25 -frames:v 1 -c:v libx264 -preset medium -crf 51 -pix_fmt yuv420p \
   "${plain[@]}" h264_oversize_7680x4320.mp4
ff -f lavfi -i color=black:size=5120x2880:rate=25 -frames:v 1 -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 10k \
   -pix_fmt yuv420p "${plain[@]}" vp9_oversize_5120x2880.webm
# Rejected by the header checks: x264 lossless (High 4:4:4 Predictive), VP9
# profile 3 (10 bits 4:4:4), H.263+ (PLUSPTYPE) in MOV.
ff $(video 64x64 1) -c:v libx264 -preset veryfast -qp 0 -pix_fmt yuv444p "${plain[@]}" h264_lossless_444_64x64.mp4
ff $(video 64x64 1) -c:v libvpx-vp9 "${vpx[@]}" -pix_fmt yuv444p10le "${plain[@]}" vp9_profile3_64x64.webm
ff $(video 176x144 1) -c:v h263p -q:v 8 "${plain[@]}" h263p_176x144.mov

# Streams the library does not check: cover art beside AAC, MP3 beside
# H.264, and MP3 alone (a file of no checked stream, still media).
ff -f lavfi -i color=red:size=32x32 -frames:v 1 -f image2 -c:v png cover.png
ff $(audio 44100) -i cover.png -map 0 -map 1 -c:a aac -b:a 32k -c:v png -disposition:v attached_pic "${plain[@]}" \
   aac_cover_art_44100_mono.m4a
rm cover.png
ff -f lavfi -i testsrc2=size=160x120:rate=25 $(audio 44100) -t 0.12 -c:v libx264 -preset veryfast -pix_fmt yuv420p \
   -c:a libmp3lame -b:a 32k "${plain[@]}" h264_mp3_160x120.mp4
ff $(audio 44100) -c:a libmp3lame -b:a 32k "${plain[@]}" mp3_44100_mono.mp3

# AAC Main, which the audio header check rejects (it plays LC, SBR and PS).
ff $(audio 44100) -ac 1 -c:a aac -profile:a aac_main -b:a 32k "${plain[@]}" aac_main_44100_mono.m4a

# AAC layouts: 7.1 (channelConfiguration 7) in M4A and in ADTS, six
# channels in a program_config_element (channelConfiguration 0), and LATM
# (LOAS) in MPEG-TS as broadcast recordings carry it.
ff $(audio 48000) -af aformat=channel_layouts=7.1 -c:a aac -b:a 64k "${plain[@]}" aac_lc_7.1_48000.m4a
ff $(audio 48000) -af aformat=channel_layouts=7.1 -c:a aac -b:a 64k "${plain[@]}" aac_lc_7.1_48000.aac
ff $(audio 48000) -af aformat=channel_layouts=hexagonal -c:a aac -aac_pce 1 -b:a 64k "${plain[@]}" \
   aac_pce_hexagonal_48000.m4a
ff $(audio 48000) -ac 2 -c:a aac -b:a 32k -f mpegts -mpegts_flags latm "${plain[@]}" aac_latm_48000_stereo.ts

# Media under names that are FourCCs of the table: an AVI named .divx and an
# Annex B HEVC stream named .h265 (libavformat knows them by content).
ff $(video 160x120 1) -c:v mpeg4 -vtag DIVX -q:v 8 "${plain[@]}" -f avi mpeg4_avi_160x120.divx
ff $(video 160x120 1) -c:v libx265 "${x265[@]}" -pix_fmt yuv420p "${plain[@]}" -f hevc hevc_annexb_160x120.h265

# HE-AAC (SBR) and HE-AAC v2 (PS) configurations, as no SBR encoder is at
# hand: explicit hierarchical signalling (audioObjectType 5 / 29, core 24000,
# extension 48000) and backward-compatible signalling (LC, sync extensions).
python3 - <<'PY'
def asc(*fields):
    bits = ''.join(format(v, '0%db' % n) for n, v in fields)
    bits += '0' * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
ga = [(1, 0), (1, 0), (1, 0)]  # frameLengthFlag, dependsOnCoreCoder, extensionFlag
open('raw/aac_he_24000_48000_stereo.mp4a', 'wb').write(asc((5, 5), (4, 6), (4, 2), (4, 3), (5, 2), *ga))
open('raw/aac_he_v2_24000_48000_mono.mp4a', 'wb').write(asc((5, 29), (4, 6), (4, 1), (4, 3), (5, 2), *ga))
open('raw/aac_he_v2_compatible_24000_48000_mono.mp4a', 'wb').write(
    asc((5, 2), (4, 6), (4, 1), *ga, (11, 0x2B7), (5, 5), (1, 1), (4, 3), (11, 0x548), (1, 1)))
PY

python3 raw/make-vc1.py
ls -l
