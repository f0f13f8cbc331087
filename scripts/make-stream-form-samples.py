#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Builds the samples of the stream forms real files carry that no encoder
writes on its own, from Debian's ffmpeg output edited by hand:

- avc3 / hev1 sample entries whose avcC / hvcC holds no parameter sets, the
  sets travelling in the first sample (ISO/IEC 14496-15 allows it for these
  entries; CMAF writes them so), plain and fragmented;
- H.264 in MPEG-TS whose first access unit lost its SPS and PPS (a recording
  that starts between IDR pictures), and one with none at all;
- a WebM media segment without its initialisation segment, and a
  WAVEFORMATEX whose fields hold 00 00 80, which libavformat's H.263 probe
  takes for a picture start code;
- WMA Lossless (format tag 0x0163) and WMA Voice (0x000A) in ASF: a
  WAVEFORMATEX as those encoders write it in front of filler packets (no
  encoder for either is at hand);
- VC-1 advanced profile in a small MPEG-TS, from an elementary stream of
  scripts/make-vc1-samples.py's sequence header (no VC-1 encoder is at hand).
"""
import importlib.util
import os
import struct
import subprocess
import tempfile

samples = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'samples')
PLAIN = ['-map_metadata', '-1', '-fflags', '+bitexact', '-flags:v', '+bitexact', '-flags:a', '+bitexact']


def ff(*args):
    subprocess.run(['ffmpeg', '-hide_banner', '-loglevel', 'error', '-y'] + list(args), check=True)


def video(size, frames):
    return ['-f', 'lavfi', '-i', 'testsrc2=size=%s:rate=25' % size, '-frames:v', str(frames)]


def out(*parts):
    path = os.path.join(samples, *parts)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    return path


# --- ISO BMFF: the sample entry's configuration record without its parameter sets.

# The fields a box holds in front of its child boxes: stsd's version, flags
# and entry_count; a VisualSampleEntry's 78 bytes.
OWN_FIELDS = {b'stsd': 8, b'avc3': 78, b'hev1': 78}


def find_box(data, path):
    """The payload of the box at `path` (a list of types from the top)."""
    off, end = 0, len(data)
    for kind in path:
        while off + 8 <= end:
            size, found = struct.unpack('>I4s', data[off:off + 8])
            if found == kind:
                break
            off += size
        else:
            raise ValueError('no %s box' % kind.decode())
        off, end = off + 8, off + size
        off += OWN_FIELDS.get(kind, 0) if kind != path[-1] else 0
    return data[off:end]


def rewrite_box(data, path, payload):
    """data with the box at `path` given a new payload; every box around it
    takes its new size."""
    def walk(buf, depth):
        result, off = b'', 0
        while off + 8 <= len(buf):
            size, kind = struct.unpack('>I4s', buf[off:off + 8])
            body = buf[off + 8:off + size]
            if kind == path[depth]:
                if depth == len(path) - 1:
                    body = payload
                else:
                    own = OWN_FIELDS.get(kind, 0)
                    body = body[:own] + walk(body[own:], depth + 1)
            result += struct.pack('>I4s', 8 + len(body), kind) + body
            off += size
        return result + buf[off:]
    return walk(data, 0)


def without_parameter_sets(path, entry):
    data = open(path, 'rb').read()
    boxes = [b'moov', b'trak', b'mdia', b'minf', b'stbl', b'stsd', entry]
    if entry == b'avc3':
        record = find_box(data, boxes + [b'avcC'])
        # configurationVersion, AVCProfileIndication, profile_compatibility,
        # AVCLevelIndication, lengthSizeMinusOne; numOfSequenceParameterSets
        # 0 (behind three reserved bits), numOfPictureParameterSets 0.
        payload, box = record[:5] + bytes([0xE0, 0x00]), b'avcC'
    else:
        record = find_box(data, boxes + [b'hvcC'])
        payload, box = record[:22] + bytes([0]), b'hvcC'  # numOfArrays 0
    open(path, 'wb').write(rewrite_box(data, boxes + [box], payload))


# --- H.264 Annex B: NAL units dropped by type.

def nal_units(stream):
    """The NAL units of an Annex B byte stream, each behind its start code."""
    starts, i = [], 0
    while True:
        i = stream.find(b'\x00\x00\x01', i)
        if i < 0:
            break
        starts.append(i - 1 if i > 0 and stream[i - 1] == 0 else i)
        i += 3
    starts.append(len(stream))
    return [stream[a:b] for a, b in zip(starts, starts[1:])]


def nal_type(unit):
    return unit[unit.index(b'\x00\x00\x01') + 3] & 0x1F


def h264_in_ts(name, drop):
    """Two closed GOPs of x264 (SPS and PPS before each IDR), as MPEG-TS,
    with drop(index, nal_unit_type) removing NAL units first."""
    with tempfile.TemporaryDirectory() as tmp:
        es = os.path.join(tmp, 'in.264')
        ff(*video('320x240', 6), '-c:v', 'libx264', '-preset', 'veryfast', '-profile:v', 'main', '-pix_fmt', 'yuv420p',
           '-x264-params', 'keyint=3:min-keyint=3:scenecut=0:bframes=0', *PLAIN, '-f', 'h264', es)
        units = nal_units(open(es, 'rb').read())
        open(es, 'wb').write(b''.join(u for i, u in enumerate(units) if not drop(i, nal_type(u))))
        ff('-fflags', '+genpts', '-r', '25', '-f', 'h264', '-i', es, '-c', 'copy', '-copyinkf', *PLAIN, '-f', 'mpegts',
           out(name))


SPS, PPS = 7, 8


def first_gop_without_parameter_sets(index, kind):
    return kind in (SPS, PPS) and index < 4  # x264 writes SPS, PPS and its SEI ahead of the first IDR slice


# --- WAVEFORMATEX in ASF (through a WAV file that ffmpeg copies).

def wave_format_ex(tag, channels, rate, bytes_per_sec, block_align, bits, extra):
    return struct.pack('<HHIIHHH', tag, channels, rate, bytes_per_sec, block_align, bits, len(extra)) + extra


def wma_in_asf(name, fmt, block_align):
    """An ASF of a few blocks of filler behind the WAVEFORMATEX fmt: the
    header is what the probe reads; the packets are not decoded."""
    blocks = b''.join(bytes([i % 251]) * block_align for i in range(4))
    wav = b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', len(blocks)) + blocks
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, 'in.wav')
        open(src, 'wb').write(b'RIFF' + struct.pack('<I', len(wav)) + wav)
        ff('-f', 'wav', '-i', src, '-c', 'copy', *PLAIN, '-f', 'asf', out(name))


def wma_voice_codec_bytes():
    """The 46 codec bytes of WMA Voice: the flags word at byte 18 (no
    postfilter, no denoiser), then the frame type tree as 17 three-bit codes,
    none used more than four times."""
    tree = ''.join(format(code, '03b') for code in [0] * 4 + [1] * 4 + [2] * 4 + [3] * 4 + [4])
    tree += '0' * (-len(tree) % 8)
    tree = bytes(int(tree[i:i + 8], 2) for i in range(0, len(tree), 8))
    return bytes(18) + struct.pack('<I', 0) + tree + bytes(46 - 22 - len(tree))


# --- VC-1 advanced profile elementary stream.

def vc1_sequence_header(width, height):
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'make-vc1-samples.py')
    spec = importlib.util.spec_from_file_location('vc1_samples', script)
    vc1 = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(vc1)  # its builders; its writes run only as a script
    return vc1.sequence_header(width, height)


def vc1_in_ts(name, width, height):
    frame = b'\x00\x00\x01\x0d' + bytes([0x12, 0x34] * 50)  # frame start code and filler, not decoded
    es = b''.join((vc1_sequence_header(width, height) if i % 2 == 0 else b'') + frame for i in range(5))
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, 'in.vc1')
        open(src, 'wb').write(es)
        # The raw demuxer gives no timestamps and no key frames: number them.
        ff('-f', 'vc1', '-i', src, '-c', 'copy', '-copyinkf', '-bsf:v', 'setts=ts=N*3600', *PLAIN, '-f', 'mpegts',
           out(name))


def main():
    # In-band parameter sets: dump_extra puts the encoder's parameter sets in
    # front of each key frame, the muxer stores them in the sample.
    avc3 = out('h264_avc3_inband_320x240.mp4')
    ff(*video('320x240', 3), '-c:v', 'libx264', '-preset', 'veryfast', '-profile:v', 'main', '-pix_fmt', 'yuv420p',
       '-tag:v', 'avc3', '-bsf:v', 'dump_extra', *PLAIN, avc3)
    without_parameter_sets(avc3, b'avc3')
    hev1 = out('hevc_hev1_cmaf_320x240.mp4')
    ff(*video('320x240', 3), '-c:v', 'libx265', '-preset', 'ultrafast', '-x265-params', 'log-level=error',
       '-pix_fmt', 'yuv420p', '-tag:v', 'hev1', '-bsf:v', 'dump_extra', *PLAIN,
       '-movflags', '+frag_keyframe+empty_moov+default_base_moof+skip_trailer', hev1)
    without_parameter_sets(hev1, b'hev1')

    h264_in_ts('h264_cut_before_idr_320x240.ts', first_gop_without_parameter_sets)
    h264_in_ts('h264_no_parameter_sets_320x240.ts', lambda index, kind: kind in (SPS, PPS))

    # A DASH media segment: the WebM from its first Cluster on.  A key frame's
    # SimpleBlock (timecode 0, flags 0x80) in front of a VP9 frame reads as a
    # valid H.263 picture start code.
    with tempfile.TemporaryDirectory() as tmp:
        whole = os.path.join(tmp, 'whole.webm')
        ff(*video('320x240', 10), '-c:v', 'libvpx-vp9', '-deadline', 'realtime', '-cpu-used', '8', '-b:v', '100k',
           '-g', '10', '-auto-alt-ref', '0', '-pix_fmt', 'yuv420p', *PLAIN, whole)
        data = open(whole, 'rb').read()
        open(out('not-media', 'vp9_media_segment_without_init.webm'), 'wb').write(data[data.index(b'\x1f\x43\xb6\x75'):])

    # WMA v2, 44100 Hz stereo, 160 kbit/s in blocks of 2688 bytes: the zero top
    # of nAvgBytesPerSec, nBlockAlign (80 0A) and wBitsPerSample 16 read as a
    # picture start code and a PTYPE of 4CIF to the H.263 probe.
    wfx = wave_format_ex(0x161, 2, 44100, 20000, 2688, 16, bytes([0, 0, 0, 0, 1, 0, 0, 0, 0, 0]))
    open(out('raw', 'wma_v2_h263_lookalike_44100_stereo.WMA2'), 'wb').write(wfx)
    open(out('not-media', 'wma_v2_waveformatex_44100_stereo.bin'), 'wb').write(wfx)

    # WMA Lossless 44100 Hz stereo 16-bit (its 18 codec bytes as the WMA 9
    # encoders write them) and WMA Voice 8000 Hz mono (46 codec bytes).
    wma_in_asf('wmalossless_44100_stereo.asf',
               wave_format_ex(0x163, 2, 44100, 176400, 2048, 16,
                              struct.pack('<HIIIH', 16, 3, 0, 0, 0xE0) + bytes(2)), 2048)
    wma_in_asf('wmavoice_8000_mono.asf', wave_format_ex(0x00A, 1, 8000, 625, 20, 16, wma_voice_codec_bytes()), 20)

    vc1_in_ts('vc1_advanced_320x240.ts', 320, 240)


if __name__ == '__main__':
    main()
