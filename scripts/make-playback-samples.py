#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Builds the samples of what decides playback beside the codec
configuration, into samples/playback/, from Debian's ffmpeg output (edited by
hand where no encoder at hand writes the form):

- H.264 encrypted with CENC (ffmpeg's -encryption_scheme cenc-aes-ctr): an
  encv sample entry whose sinf names the original format and the scheme;
- HEVC Main 10 as Dolby Vision profile 5 (a dvh1 entry with a dvcC box,
  bl_signal_compatibility_id 0) and profile 8.1 (dvcC, compatibility 1,
  with HDR10's mdcv and clli boxes): no Dolby Vision encoder is at hand;
- H.264 whose sample entry is stored as ai12 (AVC-Intra), and H.264 in AVI as
  DAVC, MPEG-4 Part 2 in AVI as 3IV2;
- an MP4 cut at 40% of its bytes (moov first), whose index names media past
  its end;
- an avcC whose SPS says 32x14 in a track whose sample entry and tkhd say 640x360.
"""
import os
import struct
import subprocess
import tempfile

samples = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'samples', 'playback')
PLAIN = ['-map_metadata', '-1', '-fflags', '+bitexact', '-flags:v', '+bitexact', '-flags:a', '+bitexact']
X264 = ['-c:v', 'libx264', '-preset', 'veryfast', '-pix_fmt', 'yuv420p']
X265 = ['-c:v', 'libx265', '-preset', 'ultrafast', '-x265-params', 'log-level=error']


def ff(*args):
    subprocess.run(['ffmpeg', '-hide_banner', '-loglevel', 'error', '-y'] + list(args), check=True)


def video(size, frames=3):
    return ['-f', 'lavfi', '-i', 'testsrc2=size=%s:rate=25' % size, '-frames:v', str(frames)]


def out(name):
    os.makedirs(samples, exist_ok=True)
    return os.path.join(samples, name)


# --- ISO BMFF boxes as a tree: (type, own fields, children) for the boxes
# that hold boxes, (type, payload) for the rest.
CONTAINERS = {b'moov': 0, b'trak': 0, b'mdia': 0, b'minf': 0, b'stbl': 0, b'stsd': 8, b'avc1': 78, b'hvc1': 78,
              b'dvh1': 78, b'encv': 78}


def parse(buf):
    boxes, off = [], 0
    while off + 8 <= len(buf):
        size, kind = struct.unpack('>I4s', buf[off:off + 8])
        body = buf[off + 8:off + size]
        if kind in CONTAINERS:
            own = CONTAINERS[kind]
            boxes.append([kind, body[:own], parse(body[own:])])
        else:
            boxes.append([kind, body])
        off += size
    return boxes


def serialise(boxes):
    out_bytes = b''
    for b in boxes:
        body = b[1] + serialise(b[2]) if len(b) == 3 else b[1]
        out_bytes += struct.pack('>I4s', 8 + len(body), b[0]) + body
    return out_bytes


def find(boxes, path):
    for b in boxes:
        if b[0] == path[0]:
            return b if len(path) == 1 else find(b[2], path[1:])
    return None


def sample_entry(tree):
    return find(tree, [b'moov', b'trak', b'mdia', b'minf', b'stbl', b'stsd'])[2][0]


def edit(path, change):
    tree = parse(open(path, 'rb').read())
    change(tree)
    open(path, 'wb').write(serialise(tree))


def dvcc(profile, level, compatibility):
    """DOVIDecoderConfigurationRecord: version 1.0, dv_profile (7 bits),
    dv_level (6), rpu, el, bl present flags, compatibility id (4 bits)."""
    bits = profile << 9 | level << 3 | 1 << 2 | 0 << 1 | 1
    return bytes([1, 0]) + struct.pack('>H', bits) + bytes([compatibility << 4]) + bytes(19)


def mdcv():
    """SMPTE ST 2086 in mdcv: BT.2020 primaries (G, B, R in 0.00002 units),
    D65, 1000 and 0.005 cd/m2 (0.0001 units)."""
    xy = [(0.170, 0.797), (0.131, 0.046), (0.708, 0.292), (0.3127, 0.3290)]
    return b''.join(struct.pack('>HH', round(x / 0.00002), round(y / 0.00002)) for x, y in xy) + \
        struct.pack('>II', 1000 * 10000, 50)


def as_dolby_vision(profile, compatibility, with_hdr10):
    def change(tree):
        entry = sample_entry(tree)
        entry[0] = b'dvh1'
        entry[2].append([b'dvcC', dvcc(profile, 6, compatibility)])
        if with_hdr10:
            entry[2] += [[b'mdcv', mdcv()], [b'clli', struct.pack('>HH', 1000, 400)]]
    return change


def renamed_entry(kind):
    def change(tree):
        sample_entry(tree)[0] = kind
    return change


def stated_size(width, height):
    """The sample entry's width and height (after its 24 bytes of
    reserved, data_reference_index and predefined fields) and tkhd's (16.16)."""
    def change(tree):
        entry = sample_entry(tree)
        entry[1] = entry[1][:24] + struct.pack('>HH', width, height) + entry[1][28:]
        tkhd = find(tree, [b'moov', b'trak', b'tkhd'])
        tkhd[1] = tkhd[1][:-8] + struct.pack('>II', width << 16, height << 16)
    return change


def main():
    ff(*video('320x240'), *X264, '-encryption_scheme', 'cenc-aes-ctr',
       '-encryption_key', '00112233445566778899aabbccddeeff', '-encryption_kid', '0123456789abcdef0123456789abcdef',
       *PLAIN, out('h264_cenc_320x240.mp4'))
    hdr = ['-color_primaries', 'bt2020', '-color_trc', 'smpte2084', '-colorspace', 'bt2020nc']
    for name, profile, compatibility, with_hdr10 in [('hevc_dolby_vision_p5_320x240.mp4', 5, 0, False),
                                                     ('hevc_dolby_vision_p8.1_hdr10_320x240.mp4', 8, 1, True)]:
        ff(*video('320x240'), *X265, '-pix_fmt', 'yuv420p10le', '-tag:v', 'hvc1', *hdr, *PLAIN, out(name))
        edit(out(name), as_dolby_vision(profile, compatibility, with_hdr10))
    ff(*video('320x240'), *X264, *PLAIN, out('h264_ai12_320x240.mp4'))
    edit(out('h264_ai12_320x240.mp4'), renamed_entry(b'ai12'))
    ff(*video('320x240'), *X264, '-vtag', 'DAVC', *PLAIN, out('h264_davc_320x240.avi'))
    ff(*video('320x240'), '-c:v', 'mpeg4', '-vtag', '3IV2', '-q:v', '8', *PLAIN, out('mpeg4_3iv2_320x240.avi'))
    with tempfile.TemporaryDirectory() as tmp:
        whole = os.path.join(tmp, 'whole.mp4')
        ff(*video('320x240', 25), *X264, '-movflags', '+faststart', *PLAIN, whole)
        data = open(whole, 'rb').read()
        open(out('h264_faststart_cut40_320x240.mp4'), 'wb').write(data[:len(data) * 40 // 100])
    ff(*video('32x14'), *X264, *PLAIN, out('h264_sps_32x14_in_640x360_track.mp4'))
    edit(out('h264_sps_32x14_in_640x360_track.mp4'), stated_size(640, 360))


if __name__ == '__main__':
    main()
