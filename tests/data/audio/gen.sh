#!/usr/bin/env bash
# Makes the audio configuration fixtures with Debian's ffmpeg and keeps only
# the configuration bytes:
#   aac_*.bin  the AudioSpecificConfig: the DecoderSpecificInfo (tag 0x05)
#              payload inside the esds box of a .m4a from the aac encoder;
#   wma*.bin   the WAVEFORMATEX (18 bytes + cbSize): the type-specific data
#              of the ASF Stream Properties Object of a .asf from the
#              wmav1/wmav2 encoders.
# oracle.txt holds ffprobe's view of each source file (codec, profile, rate,
# channels), which the tests' expected values were taken from.
set -euo pipefail
cd "$(dirname "$0")"

# cut MODE IN OUT
cut() {
  python3 - "$@" <<'PY'
import struct, sys
mode, src, dst = sys.argv[1:4]
d = open(src, 'rb').read()

def descriptor(d, i):
    """tag, payload start, payload length of the MPEG-4 descriptor at i."""
    tag, n, i = d[i], 0, i + 1
    while True:
        b = d[i]; i += 1
        n = n << 7 | (b & 0x7F)
        if not b & 0x80:
            return tag, i, n

if mode == 'esds':
    i = d.index(b'esds') + 8                 # box type, version and flags
    tag, i, _ = descriptor(d, i)
    assert tag == 0x03                       # ES_Descriptor
    flags = d[i + 2]; i += 3                 # ES_ID, flags
    if flags & 0x80: i += 2                  # dependsOn_ES_ID
    if flags & 0x40: i += 1 + d[i]           # URL
    if flags & 0x20: i += 2                  # OCR_ES_Id
    tag, i, _ = descriptor(d, i)
    assert tag == 0x04                       # DecoderConfigDescriptor
    i += 13
    tag, i, n = descriptor(d, i)
    assert tag == 0x05                       # DecoderSpecificInfo
    out = d[i:i + n]
elif mode == 'asf':
    guid = bytes.fromhex('9107DCB7B7A9CF118EE600C00C205365')  # Stream Properties Object
    i = d.index(guid)
    length, = struct.unpack_from('<I', d, i + 24 + 16 + 16 + 8)
    i += 24 + 16 + 16 + 8 + 4 + 4 + 2 + 4
    out = d[i:i + length]
    cb_size, = struct.unpack_from('<H', out, 16)
    assert len(out) == 18 + cb_size
else:
    sys.exit('unknown mode ' + mode)
open(dst, 'wb').write(out)
PY
}

oracle() {
  printf '%s: ' "$1"
  ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,profile,sample_rate,channels \
    -of compact=p=0 "$2"
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
: > oracle.txt

# aac NAME RATE CHANNEL_LAYOUT [extra ffmpeg options]
aac() {
  local name=$1 rate=$2 layout=$3; shift 3
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "sine=frequency=440:sample_rate=$rate:duration=0.1" \
    -af "aformat=channel_layouts=$layout" -c:a aac "$@" "$tmp/$name.m4a"
  cut esds "$tmp/$name.m4a" "$name.bin"
  oracle "$name.bin" "$tmp/$name.m4a" >> oracle.txt
}

aac aac_lc_8000_mono 8000 mono
aac aac_lc_11025_stereo 11025 stereo
aac aac_lc_16000_mono 16000 mono
aac aac_lc_22050_mono 22050 mono
aac aac_lc_24000_stereo 24000 stereo
aac aac_lc_32000_stereo 32000 stereo
aac aac_lc_44100_stereo 44100 stereo
aac aac_lc_48000_stereo 48000 stereo
aac aac_lc_64000_stereo 64000 stereo
aac aac_lc_88200_stereo 88200 stereo
aac aac_lc_96000_stereo 96000 stereo
aac aac_lc_48000_5.1 48000 5.1
aac aac_lc_44100_5.1 44100 5.1
aac aac_main_44100_stereo 44100 stereo -profile:a aac_main
aac aac_ltp_44100_stereo 44100 stereo -profile:a aac_ltp -strict -2

# wma NAME ENCODER RATE CHANNELS
wma() {
  local name=$1 encoder=$2 rate=$3 channels=$4
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "sine=frequency=440:sample_rate=$rate:duration=0.1" \
    -ac "$channels" -c:a "$encoder" -b:a 64k "$tmp/$name.asf"
  cut asf "$tmp/$name.asf" "$name.bin"
  oracle "$name.bin" "$tmp/$name.asf" >> oracle.txt
}

wma wmav1_44100_stereo wmav1 44100 2
wma wmav1_22050_mono wmav1 22050 1
wma wmav2_44100_stereo wmav2 44100 2
wma wmav2_48000_stereo wmav2 48000 2
wma wmav2_16000_mono wmav2 16000 1

# Raw sample configurations for the probe (the extension is the FourCC) and
# the seeds of the saud_config_parser fuzz target (a selector byte, then the
# configuration: the layout in fuzz/corpus/saud_config_parser/README.md, the
# selectors of fuzz/fourcc_select.h: 8 mp4a, 10 WMA1, 11 WMA2, 13 cook).
# Two of them are hand-built: the explicit-frequency AudioSpecificConfig
# (object type 2, samplingFrequencyIndex 15, samplingFrequency 48000,
# channelConfiguration 2) and a RealAudio configuration whose bytes 2..5 hold
# 44100 little-endian.
samples=../../../samples/raw
corpus=../../../fuzz/corpus/saud_config_parser
mkdir -p "$samples" "$corpus"
printf '\x17\x80\x5d\xc0\x10' > "$tmp/aac_explicit.bin"
printf '\x00\x00\x44\xac\x00\x00' > "$tmp/ra.bin"

# sample SRC NAME FOURCC SELECTOR
sample() {
  cp "$1" "$samples/$2.$3"
  { printf "\\x$(printf %02x "$4")"; cat "$1"; } > "$corpus/$2"
}
sample aac_lc_48000_stereo.bin aac_lc_48000_stereo mp4a 8
sample aac_lc_8000_mono.bin aac_lc_8000_mono mp4a 8
sample aac_lc_44100_5.1.bin aac_lc_44100_6ch mp4a 8
sample aac_main_44100_stereo.bin aac_main_44100_stereo mp4a 8
sample "$tmp/aac_explicit.bin" aac_lc_explicit_48000_stereo mp4a 8
sample wmav2_44100_stereo.bin wma_v2_44100_stereo WMA2 11
sample wmav1_22050_mono.bin wma_v1_22050_mono WMA1 10
sample "$tmp/ra.bin" ra_cook_44100 cook 13

# Seeds of the svid_get_mm_spec fuzz target: query code, FourCC and answer
# size as three little-endian 32-bit words (fuzz/corpus/svid_get_mm_spec/README.md).
python3 - ../../../fuzz/corpus/svid_get_mm_spec <<'PY'
import struct, sys
def fcc(s): return int.from_bytes(s.encode(), 'big')
seeds = {
    'support_avc1': (100, fcc('avc1'), 4),
    'largest_avc1': (101, fcc('avc1'), 16),
    'largest_mp4v': (101, fcc('mp4v'), 16),
    'details_hvc1': (102, fcc('hvc1'), 4),
    'largest_avc1_size4': (101, fcc('avc1'), 4),
    'unknown_query_vp09': (103, fcc('vp09'), 16),
    'refused_unmapped': (100, fcc('zzzz'), 4),
    'largest_mp4a_flag': (101, fcc('mp4a') | 0x80000000, 16),
}
for name, words in seeds.items():
    open(sys.argv[1] + '/' + name, 'wb').write(struct.pack('<iIi', *words))
PY
