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
  remedies  the same ladders, three segments a rendition: one remedy a
            refused HLS rendition, which rebuilds it (shown and pasted, and
            by --apply) with its segments' count, durations, first PTS,
            target duration and media sequence, each segment playable; a
            second --apply rewrites nothing, links planted in OUT are not
            written through, a failing ffmpeg leaves nothing; a rendition of
            uneven segments gets none, and says why; the refused DASH
            Representation the same, its new segments against its source's
Exit 77 when ffmpeg is missing (ladders, remedies).
"""
import json
import os
import shutil
import subprocess
import sys

import probe_cli_test
from probe_cli_test import fail, failures, outcome, parse_check_options

SKIPPED = 77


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
    """The probe's records, each validated against the shipped schema (with
    python3-jsonschema)."""
    p = subprocess.run([opts.probe, '--json'] + args, capture_output=True, cwd=cwd, timeout=120)
    probe_cli_test.json_records(p.stdout.decode(), opts.root, ' '.join(args[-1:]))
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


def ffmpeg(*args, cwd=None):
    subprocess.run(['ffmpeg', '-hide_banner', '-loglevel', 'error', '-y'] + list(args), check=True, cwd=cwd,
                   timeout=300)


# Three renditions from one source: High 640x360 and 320x180, and High 4:2:2
# 160x90, which the chipset refuses.
SOURCE = ['-f', 'lavfi', '-i', 'testsrc2=size=640x360:rate=25', '-f', 'lavfi', '-i',
          'sine=frequency=440:sample_rate=48000', '-t', '2']
RENDITIONS = ['-filter_complex', '[0:v]split=3[a][b][c];[b]scale=320:180[b2];[c]scale=160:90[c2]',
              '-map', '[a]', '-map', '[b2]', '-map', '[c2]', '-c:v', 'libx264', '-preset', 'veryfast', '-g', '25',
              '-profile:v:0', 'high', '-profile:v:1', 'high', '-pix_fmt:v:0', 'yuv420p', '-pix_fmt:v:1', 'yuv420p',
              '-profile:v:2', 'high422', '-pix_fmt:v:2', 'yuv422p']
WITH_AUDIO = ['-map', '1:a', '-map', '1:a', '-map', '1:a', '-c:a', 'aac', '-b:a', '32k']
HLS = ['-f', 'hls', '-hls_time', '1', '-hls_playlist_type', 'vod', '-master_pl_name', 'master.m3u8',
       '-var_stream_map', 'v:0,a:0 v:1,a:1 v:2,a:2']


def make_ladders(top, seconds=2, hls_extra=()):
    made = {}
    source = SOURCE[:-1] + [str(seconds)]
    for name, extra in [('hls_ts', HLS + ['-hls_segment_filename', 'v%v_%03d.ts', 'v%v.m3u8']),
                        ('hls_fmp4', HLS + ['-hls_segment_type', 'fmp4', '-hls_fmp4_init_filename', 'init_%v.mp4',
                                            '-hls_segment_filename', 'v%v_%03d.m4s', 'v%v.m3u8'])]:
        os.makedirs(os.path.join(top, name))
        ffmpeg(*source, *RENDITIONS, *WITH_AUDIO, *hls_extra, *extra, cwd=os.path.join(top, name))
        made[name] = 'master.m3u8'
    os.makedirs(os.path.join(top, 'dash'))
    ffmpeg(*source, *RENDITIONS, '-f', 'dash', '-seg_duration', '1', 'manifest.mpd', cwd=os.path.join(top, 'dash'))
    made['dash'] = 'manifest.mpd'
    return made


def check_ladders(opts):
    if not shutil.which('ffmpeg'):
        opts.skipped = 'no ffmpeg to build the ladders'
        return
    top = opts.scratch
    shutil.rmtree(top, ignore_errors=True)
    made = make_ladders(os.path.join(top, 'aud'))
    aud = os.path.join(top, 'aud')
    p, files = probe(opts, ['-r', aud])
    if p.returncode != 1:
        fail('ladders: exit %d, expected 1 (a rendition refused): %r' % (p.returncode, p.stderr))
    for name, ladder in made.items():
        path = os.path.join(aud, name, ladder)
        mine = [f for f in files if f['file'] == path]
        verdicts = sorted(f['streams'][0]['verdict'] for f in mine if f['streams'])
        if len(mine) != 3 or verdicts != ['not playable', 'playable', 'playable']:
            fail('ladders: %s has %d records, first streams %r' % (name, len(mine), verdicts))
        for f in mine:
            r = f.get('rendition') or {}
            if r.get('ladder') != ('dash' if name == 'dash' else 'hls') or not r.get('read') or f.get('problem'):
                fail('ladders: %s rendition %r' % (name, f))
        refused = [f for f in mine if f['streams'] and f['streams'][0]['verdict'] == 'not playable']
        if refused and 'High 4:2:2' not in (refused[0]['streams'][0]['reason'] or ''):
            fail('ladders: %s refused for %r' % (name, refused[0]['streams'][0]['reason']))
        if refused and name == 'hls_fmp4' and len(refused[0]['rendition']['read']) != 2:
            fail('ladders: the fMP4 rendition was not read behind its init: %r' % refused[0]['rendition'])
    others = [f['file'] for f in files if not f.get('rendition')]
    if others:
        fail('ladders: rows of their own for %r' % others)
    # A master named as such is judged as in a walk of its folder (whose
    # remedies mirror the same names): on the command line, in a list, and
    # by its bare name from its folder.
    for name, ladder in made.items():
        path = os.path.join(aud, name, ladder)
        walked = [f for f in probe(opts, ['-r', os.path.join(aud, name)])[1] if f['file'] == path]
        if len(walked) != 3:
            fail('ladders: %s walked alone: %r' % (name, walked))
        for how, args, stdin, cwd in [('named', [path], None, None), ('listed', ['--files-from', '-'], path, None),
                                      ('named to a walk', ['-r', path], None, None),
                                      ('listed to a walk', ['-r', '--files-from', '-'], path, None),
                                      ('bare', [ladder], None, os.path.join(aud, name))]:
            q = subprocess.run([opts.probe, '--json'] + args, input=stdin and stdin.encode(), cwd=cwd,
                               capture_output=True, timeout=120)
            named, _ = probe_cli_test.json_records(q.stdout.decode(), opts.root, '%s %s' % (how, name))
            want = walked
            if how == 'bare':  # its paths relative, in the remedies' commands too
                for f in named:
                    f['file'] = os.path.join(aud, name, f['file'])
                    if f.get('rendition'):
                        f['rendition']['read'] = [os.path.join(aud, name, r) for r in f['rendition']['read']]
                unmended = lambda records: [dict(f, remedy=None, streams=[dict(t, remedy=None) for t in f['streams']])
                                            for f in records]
                named, want = unmended(named), unmended(walked)
            if named != want or q.returncode != 1:
                fail('ladders: %s %s: exit %d, %r, not as walked %r' % (how, name, q.returncode, named, walked))

    # The page's per-rendition view: one table a ladder, one row a rendition.
    page = os.path.join(top, 'ladders.html')
    subprocess.run([opts.probe, '-r', '--html', page, aud], capture_output=True, timeout=120)
    text = open(page, encoding='utf-8').read() if os.path.exists(page) else ''
    start = text.find('<section id="ladders">')
    view = text[start:text.find('</section>', start)] if start >= 0 else ''
    if view.count('<article class="ladder">') != 3 or view.count('<tr class="v-') != 9 or \
            view.count('<tr class="v-not-playable">') != 3:
        fail('ladders: the page\'s ladder view is %r' % view[:2000])

    # A master whose CODECS claims Constrained Baseline for its High renditions.
    claims = os.path.join(top, 'claims')
    shutil.copytree(os.path.join(aud, 'hls_ts'), claims)
    master = os.path.join(claims, 'master.m3u8')
    text = open(master).read()
    import re
    text = re.sub(r'CODECS="[^"]*"', 'CODECS="avc1.42e01e,mp4a.40.2"', text)
    open(master, 'w').write(text)
    p, files = probe(opts, ['-r', claims])
    high = [f for f in files if f['streams'] and f['streams'][0].get('profile_name') == 'High']
    if len(high) != 2:
        fail('claims: %d High renditions, expected 2' % len(high))
    for f in high:
        if not any('"avc1.42e01e"' in w and 'Baseline' in w and 'High' in w for w in f.get('warnings') or []):
            fail('claims: %s warns %r' % (f['rendition']['name'], f.get('warnings')))

    # A playlist naming a segment outside the folder, by a relative path, an
    # absolute one and a URL; and a live playlist.
    outside = os.path.join(top, 'outside')
    os.makedirs(outside)
    secret = os.path.join(outside, 'secret.ts')
    shutil.copyfile(os.path.join(aud, 'hls_ts', 'v0_000.ts'), secret)
    hostile = os.path.join(top, 'hostile')
    os.makedirs(hostile)
    shutil.copyfile(os.path.join(aud, 'hls_ts', 'v0_000.ts'), os.path.join(hostile, 'seg.ts'))
    for name, first in [('relative.m3u8', '../outside/secret.ts'), ('absolute.m3u8', secret),
                        ('url.m3u8', 'file://' + secret)]:
        open(os.path.join(hostile, name), 'w').write(
            '#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\n%s\n#EXTINF:2,\nseg.ts\n#EXT-X-ENDLIST\n' % first)
    open(os.path.join(hostile, 'live.m3u8'), 'w').write('#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nseg.ts\n')
    for name, method in [('aes.m3u8', 'AES-128'), ('sample_aes.m3u8', 'SAMPLE-AES')]:
        open(os.path.join(hostile, name), 'w').write(
            '#EXTM3U\n#EXT-X-KEY:METHOD=%s,URI="key.bin"\n#EXTINF:2,\nseg.ts\n#EXT-X-ENDLIST\n' % method)
    os.symlink('../outside/secret.ts', os.path.join(hostile, 'out.ts'))  # a link leaving the folder
    open(os.path.join(hostile, 'link.m3u8'), 'w').write(
        '#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nout.ts\n#EXTINF:2,\nseg.ts\n#EXT-X-ENDLIST\n')
    p, files = probe(opts, ['-r', hostile])
    by_name = {f['rendition']['name']: f for f in files if f.get('rendition')}
    # Named as such, each is confined to its own folder as in the walk.
    for name in ('relative.m3u8', 'absolute.m3u8', 'url.m3u8', 'link.m3u8'):
        q, named = probe(opts, [os.path.join(hostile, name)])
        if len(named) != 1 or named[0] != by_name.get(name):
            fail('hostile: %s named: %r, walked %r' % (name, named, by_name.get(name)))
    for name in ('relative.m3u8', 'absolute.m3u8', 'url.m3u8', 'link.m3u8'):
        f = by_name.get(name, {})
        if f.get('readable') is not False or 'outside the audited folders' not in (f.get('problem') or ''):
            fail('hostile: %s is %r' % (name, f))
        if any(secret in r or r.endswith('out.ts') for r in (f.get('rendition') or {}).get('read', [])):
            fail('hostile: %s read the secret' % name)
    live = by_name.get('live.m3u8', {})
    if not live.get('rendition', {}).get('live') or [s['verdict'] for s in live.get('streams', [])] != \
            ['playable', 'playable']:
        fail('hostile: the live playlist is %r' % live)
    aes, sample_aes = by_name.get('aes.m3u8', {}), by_name.get('sample_aes.m3u8', {})
    if aes.get('readable') is not False or 'AES-128' not in (aes.get('problem') or ''):
        fail('hostile: a playlist of whole encrypted segments is %r' % aes)
    if not sample_aes.get('streams') or not any('SAMPLE-AES' in w for w in sample_aes.get('warnings', [])):
        fail('hostile: a playlist of SAMPLE-AES segments is %r' % sample_aes)
    if any(f['file'].endswith('seg.ts') for f in files):
        fail('hostile: the segment the playlists name has a row of its own')

    # fMP4 segments no ladder names, read behind the init beside them.
    lone = os.path.join(top, 'lone')
    os.makedirs(lone)
    for f in ('init-stream0.m4s', 'chunk-stream0-00001.m4s', 'init-stream2.m4s', 'chunk-stream2-00001.m4s'):
        shutil.copyfile(os.path.join(aud, 'dash', f), os.path.join(lone, f))
    p, files = probe(opts, ['-r', lone])
    got = {os.path.basename(f['file']): [s['verdict'] for s in f['streams']] for f in files}
    if got != {'chunk-stream0-00001.m4s': ['playable'], 'chunk-stream2-00001.m4s': ['not playable']}:
        fail('lone: the segments are %r' % got)


def media_playlist(path):
    """A media playlist's EXT-X-TARGETDURATION, EXT-X-MEDIA-SEQUENCE,
    EXT-X-MAP URI, and its segments' EXTINF durations and URIs."""
    got = {'target': None, 'sequence': 0, 'map': None, 'durations': [], 'uris': []}
    for line in open(path, encoding='utf-8').read().splitlines():
        if line.startswith('#EXT-X-TARGETDURATION:'):
            got['target'] = int(line.split(':', 1)[1])
        elif line.startswith('#EXT-X-MEDIA-SEQUENCE:'):
            got['sequence'] = int(line.split(':', 1)[1])
        elif line.startswith('#EXT-X-MAP:'):
            got['map'] = line.split('URI="', 1)[1].split('"', 1)[0]
        elif line.startswith('#EXTINF:'):
            got['durations'].append(float(line.split(':', 1)[1].split(',', 1)[0]))
        elif line and not line.startswith('#'):
            got['uris'].append(line)
    return got


def segment_videos(playlist):
    """Each segment of a rendition (behind its EXT-X-MAP) as ffprobe reads
    its video: (start, duration) in seconds."""
    folder = os.path.dirname(playlist)
    p = media_playlist(playlist)
    return videos_of(os.path.join(folder, p['map']) if p['map'] else None,
                     [os.path.join(folder, uri) for uri in p['uris']])


def dash_files(folder, init_name, prefix):
    """A Representation's initialisation segment and its segments in number
    order (fixed-width numbers): the files of its folder named `prefix`..."""
    segments = sorted(f for f in os.listdir(folder) if f.startswith(prefix) and f.endswith('.m4s') and f != init_name)
    return os.path.join(folder, init_name), [os.path.join(folder, f) for f in segments]


def videos_of(init_path, segments):
    init = open(init_path, 'rb').read() if init_path else b''
    found = []
    for path in segments:
        data = init + open(path, 'rb').read()
        out = subprocess.run(['ffprobe', '-v', 'error', '-select_streams', 'v:0', '-show_entries',
                              'packet=pts_time,duration_time', '-of', 'csv=p=0', '-'], input=data,
                             capture_output=True, timeout=60).stdout.decode().split()
        packets = [[float(v) for v in line.split(',')[:2]] for line in out if 'N/A' not in line]
        if not packets:
            found.append((float('nan'), float('nan')))
            continue
        start = min(p[0] for p in packets)
        found.append((start, max(p[0] + p[1] for p in packets) - start))
    return found


def ffmpeg_encoders():
    out = subprocess.run(['ffmpeg', '-hide_banner', '-encoders'], capture_output=True, timeout=60).stdout.decode()
    return ' libx264 ' in out


def check_remedies(opts):
    if not shutil.which('ffmpeg') or not shutil.which('ffprobe') or not ffmpeg_encoders():
        opts.skipped = 'no ffmpeg, ffprobe or libx264 to build and mend the ladders'
        return
    top = opts.scratch
    shutil.rmtree(top, ignore_errors=True)
    aud = os.path.join(top, 'aud')
    # Three segments a rendition, numbered from 5.
    made = make_ladders(aud, seconds=3, hls_extra=['-start_number', '5'])
    rem = os.path.join(top, 'remedies')
    p, files = probe(opts, ['-r', '--remedy-dir', rem, aud])
    refused = {}
    for f in files:
        r = f.get('rendition') or {}
        bad = [s for s in f['streams'] if s['verdict'] == 'not playable']
        shown = {s.get('remedy') for s in f['streams'] if s.get('remedy')}
        if not bad:
            if f.get('remedy') or shown:
                fail('remedies: %s plays, yet has a remedy %r' % (f['file'], f.get('remedy')))
            continue
        refused[r.get('ladder') + ':' + os.path.basename(os.path.dirname(f['file']))] = f
        # One remedy for the whole rendition, on its refused stream too,
        # reading every segment once, in order.
        if not f.get('remedy') or shown != {f['remedy']}:
            fail('remedies: %s has remedies %r and %r' % (f['file'], f.get('remedy'), shown))
            continue
        folder = os.path.dirname(f['file'])
        if r.get('ladder') == 'dash':
            segments = [os.path.basename(x) for x in dash_files(folder, 'init-stream2.m4s', 'chunk-stream2-')[1]]
            order = [f['remedy'].find(os.path.join(folder, x)) for x in segments]
            if order != sorted(order) or -1 in order or 'init-stream2.m4s' not in f['remedy']:
                fail('remedies: the DASH remedy reads its segments out of order: %r' % f['remedy'])
        else:
            segments = media_playlist(os.path.join(folder, 'v2.m3u8'))['uris']
        for k, uri in enumerate(segments):
            if f['remedy'].count(os.path.join(folder, uri)) != 1:
                fail('remedies: %s reads %s other than once' % (f['file'], uri))
        if len(segments) != 3 or f['remedy'].count('ffmpeg ') != 1:
            fail('remedies: %s: %d segments, remedy %r' % (f['file'], len(segments), f['remedy']))
    if sorted(refused) != ['dash:dash', 'hls:hls_fmp4', 'hls:hls_ts']:
        fail('remedies: the refused renditions are %r' % sorted(refused))
    if len([f for f in files if f.get('remedy')]) != 3:
        fail('remedies: %d remedies, expected one a refused rendition' % len([f for f in files if f.get('remedy')]))

    def same_as_source(what, source, new):
        """The new rendition against its source: as many segments, each
        EXTINF and ffprobe duration within a frame, the same first PTS, the
        same target duration and media sequence, an EXT-X-MAP for fMP4."""
        a, b = media_playlist(source), media_playlist(new)
        if (a['target'], a['sequence'], bool(a['map'])) != (b['target'], b['sequence'], bool(b['map'])) or \
                len(a['durations']) != len(b['durations']) or \
                any(abs(x - y) > 0.04 for x, y in zip(a['durations'], b['durations'])):
            fail('%s: the playlist %r against the source %r' % (what, b, a))
            return
        va, vb = segment_videos(source), segment_videos(new)
        same_segments(what, va, vb)

    def same_segments(what, va, vb):
        if len(va) != len(vb) or any(abs(x[0] - y[0]) > 0.001 or abs(x[1] - y[1]) > 0.04 for x, y in zip(va, vb)):
            fail('%s: segments (start, duration) %r against the source %r' % (what, vb, va))

    def dash_same_as_source(what, new_folder):
        """A new Representation against the source's: as many segments, each
        with the same first PTS and its duration within a frame."""
        source = dash_files(os.path.join(aud, 'dash'), 'init-stream2.m4s', 'chunk-stream2-')
        new = dash_files(new_folder, 'manifest-2_init.m4s', 'manifest-2_')
        if not os.path.exists(os.path.join(new_folder, 'manifest-2.mpd')) or len(new[1]) != len(source[1]):
            fail('%s: %r against the source %r' % (what, new, source))
            return
        same_segments(what, videos_of(*source), videos_of(*new))

    def each_segment_plays(what, new):
        folder = os.path.dirname(new)
        if new.endswith('.mpd'):
            init_path, paths = dash_files(folder, 'manifest-2_init.m4s', 'manifest-2_')
        else:
            p = media_playlist(new)
            init_path = os.path.join(folder, p['map']) if p['map'] else None
            paths = [os.path.join(folder, uri) for uri in p['uris']]
        init = open(init_path, 'rb').read() if init_path else b''
        for k, path in enumerate(paths):
            one = os.path.join(top, 'segment' + os.path.splitext(path)[1].replace('.m4s', '.mp4'))
            with open(one, 'wb') as out:
                out.write(init + open(path, 'rb').read())
            q, got = probe(opts, [one])
            verdicts = [s['verdict'] for f in got for s in f['streams']]
            if not verdicts or set(verdicts) != {'playable'}:
                fail('%s: segment %d is %r' % (what, k, verdicts))

    # The remedy shown, run as it is pasted.
    for key in ('hls:hls_ts', 'hls:hls_fmp4', 'dash:dash'):
        f = refused.get(key)
        if not f or not f.get('remedy'):
            continue
        run = subprocess.run(['bash', '--norc', '-c', f['remedy']], capture_output=True, timeout=300)
        name = key.split(':')[1]
        if name == 'dash':
            dash_same_as_source('shown dash', os.path.join(rem, 'dash', 'manifest-2.playable'))
            continue
        new = os.path.join(rem, name, 'v2.playable', 'v2.m3u8')
        if run.returncode != 0 or not os.path.exists(new):
            fail('remedies: the remedy of %s exits %d: %r' % (name, run.returncode, run.stderr[-2000:]))
            continue
        same_as_source('shown ' + name, os.path.join(aud, name, 'v2.m3u8'), new)

    # --apply: each refused rendition mended whole.
    out = os.path.join(top, 'out')
    run = subprocess.run([opts.probe, '-r', '--apply', out, aud], capture_output=True, timeout=600)
    text = run.stdout.decode()
    if run.returncode != 0 or text.count('mended: ') != 3 or 'not mended: ' in text:
        fail('apply: exit %d, %r %r' % (run.returncode, text[-3000:], run.stderr[-2000:]))
    for name, rendition, new in [
            ('hls_ts', 'v2.m3u8', os.path.join(out, 'hls_ts', 'v2.playable', 'v2.m3u8')),
            ('hls_fmp4', 'v2.m3u8', os.path.join(out, 'hls_fmp4', 'v2.playable', 'v2.m3u8')),
            ('dash', 'Representation 2', os.path.join(out, 'dash', 'manifest-2.playable', 'manifest-2.mpd'))]:
        ladder = os.path.join(aud, name, made[name])
        if ('mended: %s[%s] -> %s: playable (H.264 High' % (ladder, rendition, new)) not in text:
            fail('apply: %s is not said mended: %r' % (name, text[-3000:]))
        if not os.path.exists(new):
            continue
        if name == 'dash':
            dash_same_as_source('apply dash', os.path.dirname(new))
        else:
            same_as_source('apply ' + name, os.path.join(aud, name, 'v2.m3u8'), new)
        each_segment_plays('apply ' + name, new)
    hidden = [os.path.join(d, n) for d, subs, names in os.walk(out) for n in subs + names if n.startswith('.')]
    if hidden:
        fail('apply: left behind %r' % hidden)
    # A second run rewrites nothing.
    before = {os.path.join(d, n): (os.stat(os.path.join(d, n)).st_ino, os.stat(os.path.join(d, n)).st_mtime_ns)
              for d, subs, names in os.walk(out) for n in names}
    run = subprocess.run([opts.probe, '-r', '--apply', out, aud], capture_output=True, timeout=600)
    after = {os.path.join(d, n): (os.stat(os.path.join(d, n)).st_ino, os.stat(os.path.join(d, n)).st_mtime_ns)
             for d, subs, names in os.walk(out) for n in names}
    if run.returncode != 0 or run.stdout.decode().count('mended already: ') != 3 or before != after:
        fail('apply again: exit %d, %r, files changed: %r' % (run.returncode, run.stdout.decode()[-2000:],
                                                              before != after))

    # Links planted in OUT: where a rendition's folder goes, and where a
    # folder above it goes; nothing written through either.
    hls = os.path.join(top, 'hls')
    os.makedirs(hls)
    for name in ('hls_ts', 'hls_fmp4'):
        shutil.copytree(os.path.join(aud, name), os.path.join(hls, name))
    planted = os.path.join(top, 'planted')
    outside = os.path.join(top, 'outside')
    os.makedirs(os.path.join(planted, 'hls_fmp4'))
    os.makedirs(outside)
    os.symlink(outside, os.path.join(planted, 'hls_ts'))
    os.symlink(outside, os.path.join(planted, 'hls_fmp4', 'v2.playable'))
    run = subprocess.run([opts.probe, '-r', '--apply', planted, hls], capture_output=True, timeout=600)
    text = run.stdout.decode()
    if run.returncode != 1 or text.count('not mended: ') != 2 or 'nothing is written through it' not in text:
        fail('planted: exit %d, %r' % (run.returncode, text[-3000:]))
    if os.listdir(outside) or sorted(os.listdir(planted)) != ['hls_fmp4', 'hls_ts'] or \
            os.listdir(os.path.join(planted, 'hls_fmp4')) != ['v2.playable']:
        fail('planted: written through a link: %r, %r' % (os.listdir(outside), os.listdir(planted)))

    # An ffmpeg that writes a segment and fails: nothing of it is left.
    bin_dir = os.path.join(top, 'bin')
    os.makedirs(bin_dir)
    fake = os.path.join(bin_dir, 'ffmpeg')
    with open(fake, 'w') as script:
        script.write('#!/bin/sh\necho half > /proc/self/fd/4/v2_00005.ts\necho "Conversion failed!" >&2\nexit 1\n')
    os.chmod(fake, 0o755)
    failed = os.path.join(top, 'failed')
    env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get('PATH', ''))
    run = subprocess.run([opts.probe, '-r', '--apply', failed, os.path.join(hls, 'hls_ts')], capture_output=True,
                         timeout=600, env=env)
    text = run.stdout.decode()
    left = [os.path.join(d, n) for d, subs, names in os.walk(failed) for n in names]
    if run.returncode != 1 or 'Conversion failed!' not in text or left:
        fail('failing ffmpeg: exit %d, %r, left %r' % (run.returncode, text[-2000:], left))

    # An ffmpeg that ends well but writes one segment of three: the new
    # Representation is refused, and nothing of it is left.
    with open(fake, 'w') as script:
        script.write('#!/bin/sh\ncat /proc/self/fd/3 > /dev/null\nd=/proc/self/fd/4\n'
                     'echo \'<MPD><Period><AdaptationSet><Representation id="0"><SegmentTemplate timescale="1" '
                     'duration="1" initialization="manifest-2_init.m4s" media="manifest-2_$Number%05d$.m4s"/>'
                     '</Representation></AdaptationSet></Period></MPD>\' > $d/manifest-2.mpd\n'
                     'echo x > $d/manifest-2_init.m4s\necho x > $d/manifest-2_00001.m4s\n')
    short = os.path.join(top, 'short')
    run = subprocess.run([opts.probe, '-r', '--apply', short, os.path.join(aud, 'dash')], capture_output=True,
                         timeout=600, env=env)
    text = run.stdout.decode()
    left = [os.path.join(d, n) for d, subs, names in os.walk(short) for n in subs + names]
    if run.returncode != 1 or 'it holds 1 segments, the source 3' not in text or left:
        fail('short ffmpeg: exit %d, %r, left %r' % (run.returncode, text[-2000:], left))

    # A source that states a longer EXT-X-TARGETDURATION than its segments
    # need keeps it.
    longer = os.path.join(top, 'longer')
    shutil.copytree(os.path.join(aud, 'hls_ts'), longer)
    playlist = os.path.join(longer, 'v2.m3u8')
    text = open(playlist).read().replace('#EXT-X-TARGETDURATION:1', '#EXT-X-TARGETDURATION:4')
    open(playlist, 'w').write(text)
    run = subprocess.run([opts.probe, '-r', '--apply', os.path.join(top, 'longer_out'), longer], capture_output=True,
                         timeout=600)
    new = os.path.join(top, 'longer_out', 'v2.playable', 'v2.m3u8')
    if run.returncode != 0 or not os.path.exists(new) or media_playlist(new)['target'] != 4:
        fail('longer target: exit %d, %r' % (run.returncode, run.stdout.decode()[-2000:]))

    # More segment names than one program's arguments hold: bash's printf
    # hands them to xargs, and every byte reaches ffmpeg's input in order.
    many = os.path.join(top, 'many')
    os.makedirs(many)
    segment = open(os.path.join(aud, 'hls_ts', 'v2_005.ts'), 'rb').read()
    lines = ['#EXTM3U', '#EXT-X-TARGETDURATION:1', '#EXT-X-PLAYLIST-TYPE:VOD']
    expected = b''
    for k in range(4500):  # the probe reads the first segment alone
        name = '%04d_' % k + 'x' * 240 + '.ts'
        data = (segment if k == 0 else b'') + k.to_bytes(4, 'big')
        expected += data
        with open(os.path.join(many, name), 'wb') as out:
            out.write(data)
        lines += ['#EXTINF:1.000000,', name]
    open(os.path.join(many, 'v2.m3u8'), 'w').write('\n'.join(lines + ['#EXT-X-ENDLIST', '']))
    p, files = probe(opts, ['-r', '--remedy-dir', rem, many])
    remedy = (files[0].get('remedy') or '') if len(files) == 1 else ''
    feed = remedy.split(' | ffmpeg ')[0].split(' && ')[-1]
    if not feed.startswith("printf '%s\\0' ") or not feed.endswith(' | xargs -0 cat --'):
        fail('many: the segments are fed by %r' % feed[:200])
    else:
        # Pasted: bash reads the line itself (one argument may hold no more than 128 KiB).
        got = subprocess.run(['bash', '--norc'], input=feed.encode() + b'\n', capture_output=True, timeout=120).stdout
        if got != expected:
            fail('many: %d bytes fed of %d, not in order' % (len(got), len(expected)))

    # A segment the audit read, replaced before --apply runs: refused, and
    # nothing written (files after the ladder keep the audit going once its
    # row is out).
    swap = os.path.join(top, 'swap')
    shutil.copytree(os.path.join(aud, 'hls_ts'), os.path.join(swap, 'a'))
    filler = os.path.join(opts.root, 'samples', 'h264_main_320x240.ts')
    shutil.copy(filler, os.path.join(swap, 'z00000.ts'))
    for i in range(1, 6000):
        os.link(os.path.join(swap, 'z00000.ts'), os.path.join(swap, 'z%05d.ts' % i))
    shutil.copy(os.path.join(aud, 'hls_ts', 'v1_005.ts'), os.path.join(top, 'other.ts'))
    swap_out = os.path.join(top, 'swap_out')
    proc = subprocess.Popen([opts.probe, '-r', '--json', '-j', '2', '--apply', swap_out, swap], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    rows = [proc.stdout.readline() for _ in range(3)]  # the ladder's three renditions
    swapped = all(b'/a/master.m3u8"' in r for r in rows)
    if swapped:
        os.rename(os.path.join(top, 'other.ts'), os.path.join(swap, 'a', 'v2_005.ts'))
    rest = proc.stdout.read()
    proc.wait(timeout=600)
    results = [r['apply'] for r in map(json.loads, rest.decode().splitlines()) if r.get('record') == 'apply']
    if not swapped or len(results) != 1 or results[0]['result'] != 'not mended' or \
            'not the one audited' not in results[0]['text'] or os.listdir(swap_out):
        fail('swap: rows %r, apply %r, OUT holds %r' % ([r[:80] for r in rows], results,
                                                        os.listdir(swap_out) if os.path.isdir(swap_out) else None))

    # Hostile names: the playlist's and its segments' (a leading '-', $(...),
    # quotes, backticks, ESC, a byte that is not UTF-8). The remedy pasted
    # into bash runs nothing else, and a stand-in ffmpeg reads the segments'
    # exact bytes in order.
    hostile = os.path.join(top, 'hostile')
    os.makedirs(hostile)
    names = [b"-n $(touch PWNED) 'q' `touch PWNED2`.ts", b'\x1b[31m\xff; touch PWNED3 &.ts', b'"$HOME" \\ !!.ts']
    expected = b''
    lines = [b'#EXTM3U', b'#EXT-X-TARGETDURATION:1', b'#EXT-X-PLAYLIST-TYPE:VOD']
    for k, name in enumerate(names):
        data = open(os.path.join(aud, 'hls_ts', 'v2_%03d.ts' % (5 + k)), 'rb').read()
        expected += data
        with open(os.path.join(os.fsencode(hostile), name), 'wb') as out:
            out.write(data)
        lines += [b'#EXTINF:1.000000,', name]
    with open(os.path.join(os.fsencode(hostile), b'-p $(touch PWNED4).m3u8'), 'wb') as out:
        out.write(b'\n'.join(lines + [b'#EXT-X-ENDLIST', b'']))
    p, files = probe(opts, ['-r', '--remedy-dir', os.path.join(top, 'hostile_rem'), hostile])
    remedy = files[0].get('remedy') if len(files) == 1 else None
    stand_in = os.path.join(top, 'standin')
    os.makedirs(stand_in)
    with open(os.path.join(stand_in, 'ffmpeg'), 'w') as script:
        script.write('#!/bin/sh\ncat > "$FED"\n')
    os.chmod(os.path.join(stand_in, 'ffmpeg'), 0o755)
    fed = os.path.join(top, 'fed')
    work = os.path.join(top, 'work')
    os.makedirs(work)
    if not remedy or any(c in remedy for c in '\x1b\n') or '\udcff' in remedy:
        fail('hostile: the remedy is %r' % remedy)
    else:
        run = subprocess.run(['bash', '--norc'], input=remedy.encode('utf-8', 'surrogateescape') + b'\n',
                             capture_output=True, cwd=work, timeout=120,
                             env=dict(os.environ, FED=fed, PATH=stand_in + os.pathsep + os.environ.get('PATH', '')))
        pwned = [n for d in (work, top, hostile) for n in os.listdir(d) if n.startswith('PWNED')]
        got = open(fed, 'rb').read() if os.path.exists(fed) else b''
        if run.returncode != 0 or pwned or got != expected or len(os.listdir(os.path.join(top, 'hostile_rem'))) != 1:
            fail('hostile: exit %d, %r, ran %r, fed %d of %d bytes' % (run.returncode, run.stderr[-500:], pwned,
                                                                     len(got), len(expected)))

    # A rendition whose segments are not of one duration: no remedy, and why.
    uneven = os.path.join(top, 'uneven')
    shutil.copytree(os.path.join(aud, 'hls_ts'), uneven)
    playlist = os.path.join(uneven, 'v2.m3u8')
    text = open(playlist).read().replace('#EXTINF:1.000000,', '#EXTINF:1.500000,', 1)
    open(playlist, 'w').write(text)
    p, files = probe(opts, ['-r', '--remedy-dir', rem, uneven])
    f = [f for f in files if (f.get('rendition') or {}).get('name') == 'v2.m3u8']
    if len(f) != 1 or f[0].get('remedy') or \
            not any('not of one duration' in w for w in f[0].get('warnings', [])):
        fail('uneven: %r' % f)


def main():
    checks = {'playback': check_playback, 'ladders': check_ladders, 'remedies': check_remedies}
    opts = parse_check_options(checks)
    opts.skipped = None
    checks[opts.check](opts)
    if opts.skipped and not failures:
        print('skipped: ' + opts.skipped)
        return SKIPPED
    return outcome(failures)


if __name__ == '__main__':
    sys.exit(main())
