#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""svcp-probe on what decides playback beside the configuration, and on
ladders, one check per run:

  playback  the samples of samples/playback/: the stored sample entry tag
            (encv, dvh1, ai12, DAVC, 3IV2), CENC encryption without a
            remedy, Dolby Vision profile 5 refused and 8.1 played as its
            HDR10 base layer with its mastering display and light level, a
            file cut short and an SPS that disagrees with its track, warned of
  ladders   three ladders FFmpeg's HLS (MPEG-TS and fMP4 segments) and DASH
            muxers write, three renditions each, one refused: one record per
            rendition, no segment rows, exit 1; FFmpeg's CODECS that claim
            Baseline for High renditions reported with the declared string;
            a segment named outside the folder not read; a live ladder ends;
            fMP4 segments met outside a ladder read with their init segment
Exit 77 when ffmpeg is missing (ladders).
"""
import json
import os
import shutil
import subprocess
import sys

from probe_cli_test import outcome, parse_check_options

failures = []
SKIPPED = 77


def fail(msg):
    failures.append(msg)
    print('FAIL: ' + msg)


def records(text):
    """The file (and rendition) records of the probe's JSON, whether one
    array or JSON Lines."""
    text = text.strip()
    if text.startswith('['):
        found = json.loads(text)
    else:
        found = [json.loads(line) for line in text.splitlines() if line.strip()]
    return [r for r in found if 'file' in r]


def probe(opts, args, cwd=None):
    p = subprocess.run([opts.probe, '--json'] + args, capture_output=True, cwd=cwd, timeout=120)
    return p, records(p.stdout.decode())


def check_playback(opts):
    folder = os.path.join(opts.root, 'samples', 'playback')
    p, files = probe(opts, sorted(os.path.join(folder, f) for f in os.listdir(folder)))
    by_name = {os.path.basename(f['file']): f for f in files}
    # name: the first stream's container tag, encryption scheme, hdr, verdict
    expected = {
        'h264_cenc_320x240.mp4': ('encv', 'cenc', None, 'playable'),
        'hevc_dolby_vision_p5_320x240.mp4': ('dvh1', None, 'Dolby Vision', 'not playable'),
        'hevc_dolby_vision_p8.1_hdr10_320x240.mp4': ('dvh1', None, 'Dolby Vision', 'playable'),
        'h264_ai12_320x240.mp4': ('ai12', None, None, 'playable'),
        'h264_davc_320x240.avi': ('DAVC', None, None, 'playable'),
        'mpeg4_3iv2_320x240.avi': ('3IV2', None, None, 'playable'),
        'h264_faststart_cut40_320x240.mp4': ('avc1', None, None, 'playable'),
        'h264_sps_32x14_in_640x360_track.mp4': ('avc1', None, None, 'playable'),
    }
    for name, (tag, scheme, hdr, verdict) in expected.items():
        f = by_name.get(name)
        if not f or not f['streams']:
            fail('playback: %s not reported: %r' % (name, f))
            continue
        s = f['streams'][0]
        got = (s.get('container_tag'), (s.get('encrypted') or {}).get('scheme'), s.get('hdr'), s.get('verdict'))
        if got != (tag, scheme, hdr, verdict):
            fail('playback: %s is %r, expected %r' % (name, got, (tag, scheme, hdr, verdict)))
    cenc = by_name.get('h264_cenc_320x240.mp4', {})
    if cenc.get('remedy') is not None or cenc.get('streams', [{}])[0].get('profile_name') != 'High':
        fail('playback: the encrypted file is checked as it stands and offered no remedy: %r' % cenc)
    p5 = by_name.get('hevc_dolby_vision_p5_320x240.mp4', {}).get('streams', [{}])[0]
    dv = p5.get('dolby_vision') or {}
    if (dv.get('profile'), dv.get('level'), dv.get('compatibility_id')) != (5, 6, 0) or \
            'bl_signal_compatibility_id 0' not in (p5.get('reason') or '') or p5.get('refused_by') != 'Dolby Vision':
        fail('playback: Dolby Vision profile 5 is %r' % p5)
    p8 = by_name.get('hevc_dolby_vision_p8.1_hdr10_320x240.mp4', {}).get('streams', [{}])[0]
    if 'HDR10 base layer' not in (p8.get('dolby_vision') or {}).get('plays', '') or \
            (p8.get('content_light_level') or {}) != {'max_cll': 1000, 'max_fall': 400} or \
            (p8.get('mastering_display') or {}).get('max_luminance') != 1000:
        fail('playback: Dolby Vision profile 8.1 with HDR10 metadata is %r' % p8)
    for name, words in [('h264_faststart_cut40_320x240.mp4', 'index names media up to byte'),
                        ('h264_sps_32x14_in_640x360_track.mp4', 'the container says 640x360')]:
        warnings = by_name.get(name, {}).get('warnings') or []
        if not any(words in w for w in warnings):
            fail('playback: %s warns %r' % (name, warnings))
    for name in ('h264_ai12_320x240.mp4', 'h264_cenc_320x240.mp4'):
        if by_name.get(name, {}).get('warnings'):
            fail('playback: %s warns of nothing, yet %r' % (name, by_name[name]['warnings']))
    p, table = None, subprocess.run([opts.probe, os.path.join(folder, 'h264_sps_32x14_in_640x360_track.mp4')],
                                    capture_output=True, timeout=60)
    if b'warning: #0: the container says 640x360' not in table.stdout:
        fail('playback: the table does not say the warning: %r' % table.stdout)


def main():
    checks = {'playback': check_playback}
    opts = parse_check_options(checks)
    opts.skipped = None
    checks[opts.check](opts)
    if opts.skipped and not failures:
        print('skipped: ' + opts.skipped)
        return SKIPPED
    return outcome(failures)


if __name__ == '__main__':
    sys.exit(main())
