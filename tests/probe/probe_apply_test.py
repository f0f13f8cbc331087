#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""svcp-probe --apply on a corpus this test builds with ffmpeg, one check per
run (each skipped, 77, without ffmpeg and its encoders):

  mend    a table of remedies, one file per case (each refusal kind the
          library has, a timecode track, 1x1, rotation, HDR10 and HLG,
          interlacing, many tracks, VP9 12-bit, MPEG-4 Part 2 past its
          largest picture, encrypted, an init segment alone, AVC-Intra
          stored without its avcC): every output
          playable, keeping rotation, bit depth, transfer, audio and
          subtitle streams, its PSNR against the source within 1 dB of
          x264's at CRF 18; no output where none can work; exit 1 for them
          and 0 for the rest
  links   a link planted in OUT where an output goes, and where a folder
          goes: nothing written through either; a second run rewrites
          nothing; a failing ffmpeg (a stand-in) leaves no file, partial or
          empty
  swap    a file replaced by another once the audit has read it: refused,
          nothing written
  many    300 files to mend under a limit of 256 descriptors: all mended
"""
import json
import os
import re
import shutil
import subprocess
import sys

from probe_cli_test import fail, failures, fresh, json_records, outcome, parse_check_options


def ffmpeg(*args):
    p = subprocess.run(['ffmpeg', '-v', 'error', '-y'] + list(args), capture_output=True, timeout=300)
    if p.returncode != 0:
        raise RuntimeError('ffmpeg %s: %s' % (' '.join(args), p.stderr.decode(errors='replace')[-500:]))


SRC = ['-f', 'lavfi', '-i', 'testsrc2=size=320x240:rate=25', '-t', '1']
TONE = ['-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=48000', '-t', '1']
# name: (ffmpeg arguments making it, what its output keeps: bit depth, or
# None for no output at all; whether its PSNR is compared)
CASES = {
    'h264_422.mp4': (SRC + ['-c:v', 'libx264', '-profile:v', 'high422', '-pix_fmt', 'yuv422p'], 8, True),
    'hevc_422_10_pq.mkv': (SRC + ['-c:v', 'libx265', '-pix_fmt', 'yuv422p10le', '-x265-params', 'log-level=error',
                                  '-color_primaries', 'bt2020', '-color_trc', 'smpte2084',
                                  '-colorspace', 'bt2020nc'], 10, True),
    'h264_high10_hlg.mp4': (SRC + ['-c:v', 'libx264', '-profile:v', 'high10', '-pix_fmt', 'yuv420p10le',
                                   '-color_primaries', 'bt2020', '-color_trc', 'arib-std-b67',
                                   '-colorspace', 'bt2020nc'], 10, True),
    'rotated_422.mp4': (SRC + ['-c:v', 'libx264', '-profile:v', 'high422', '-pix_fmt', 'yuv422p',
                               '-metadata:s:v:0', 'rotate=90'], 8, True),
    'interlaced_422.mkv': (SRC + ['-c:v', 'libx264', '-profile:v', 'high422', '-pix_fmt', 'yuv422p',
                                  '-flags', '+ildct+ilme', '-x264opts', 'tff=1'], 8, True),
    # Progressive pictures in a stream the container calls interlaced: nothing lost to deinterlacing.
    'flagged_interlaced_422.mkv': (SRC + ['-c:v', 'libx264', '-profile:v', 'high422', '-pix_fmt', 'yuv422p',
                                          '-field_order', 'tt'], 8, True),
    'tracks_422.mkv': (SRC + TONE + TONE + ['-f', 'lavfi', '-i', 'anullsrc', '-t', '1', '-map', '0', '-map', '1',
                                            '-map', '2', '-c:v', 'libx264', '-profile:v', 'high422',
                                            '-pix_fmt', 'yuv422p', '-c:a', 'aac'], 8, True),
    'timecode_422.mov': (SRC + ['-c:v', 'libx264', '-profile:v', 'high422', '-pix_fmt', 'yuv422p',
                                '-timecode', '01:00:00:00'], 8, True),
    'one_444.mp4': (['-f', 'lavfi', '-i', 'testsrc=size=1x1:rate=25', '-t', '0.4', '-c:v', 'libx264',
                     '-profile:v', 'high444', '-pix_fmt', 'yuv444p'], 8, False),
    'vp9_444_12.webm': (SRC[:-1] + ['0.4', '-c:v', 'libvpx-vp9', '-pix_fmt', 'yuv444p12le', '-deadline',
                                    'realtime', '-cpu-used', '8'], 12, True),
    'mpeg4_2048.avi': (['-f', 'lavfi', '-i', 'testsrc2=size=2048x1080:rate=25', '-t', '0.4', '-c:v', 'mpeg4',
                        '-q:v', '3'], 8, False),
    # AVC-Intra as ffmpeg stores it in MOV, with no avcC: libavformat stands in parameter sets of its own.
    'avc_intra_ai12.mov': (['-f', 'lavfi', '-i', 'testsrc2=size=1920x1080:rate=25', '-t', '0.2', '-c:v', 'libx264',
                            '-profile:v', 'high422', '-pix_fmt', 'yuv422p10le', '-x264-params', 'keyint=1',
                            '-tag:v', 'ai12'], None, False),
    'encrypted_422.mp4': (SRC + ['-c:v', 'libx264', '-profile:v', 'high422', '-pix_fmt', 'yuv422p',
                                 '-encryption_scheme', 'cenc-aes-ctr',
                                 '-encryption_key', '76a6c65c5ea762046bd749a2e632ccbb',
                                 '-encryption_kid', 'a7e61c373e219033c21091fa607bf3b8'], None, False),
}


def build_corpus(folder):
    for name, (args, _, _) in CASES.items():
        ffmpeg(*(args + [os.path.join(folder, name)]))
    # An init segment alone: a fragmented MP4 cut before its first moof.
    frag = os.path.join(folder, 'frag.tmp.mp4')
    ffmpeg(*(SRC + ['-c:v', 'libx264', '-profile:v', 'high422', '-pix_fmt', 'yuv422p',
                    '-movflags', 'frag_keyframe+empty_moov+default_base_moof', frag]))
    with open(frag, 'rb') as f:
        data = f.read()
    os.remove(frag)
    with open(os.path.join(folder, 'init_only_422.mp4'), 'wb') as f:
        f.write(data[:data.index(b'moof') - 4])
    CASES['init_only_422.mp4'] = (None, None, False)


def probe_json(opts, path):
    p = subprocess.run([opts.probe, '--json', path], capture_output=True, timeout=120)
    files, _ = json_records(p.stdout.decode(), opts.root, path)
    return files[0] if files else {}


def psnr(a, b):
    # Each from its first picture: a copy made without the audio starts at 0.
    graph = '[0:v]setpts=PTS-STARTPTS[a];[1:v]setpts=PTS-STARTPTS[b];[a][b]psnr'
    p = subprocess.run(['ffmpeg', '-v', 'info', '-i', a, '-i', b, '-lavfi', graph, '-f', 'null', '-'],
                       capture_output=True, timeout=300)
    m = re.search(rb'average:([0-9.]+|inf)', p.stderr)
    return float(m.group(1)) if m else None


def apply_run(opts, args, **kw):
    p = subprocess.run([opts.probe, '-j', '4'] + args, capture_output=True, timeout=900, **kw)
    if p.returncode < 0 or b'Sanitizer' in p.stderr:
        fail('crashed (%d) on %s: %s' % (p.returncode, args, p.stderr[-2000:]))
    records = [json.loads(l) for l in p.stdout.decode().splitlines() if l.startswith('{')]
    if '--json' in args:
        json_records(p.stdout.decode(), opts.root, ' '.join(args))  # valid, the audit's summary before --apply's
    return p, {r['apply']['file']: r['apply'] for r in records if 'apply' in r}


def have_encoders():
    if shutil.which('ffmpeg') is None:
        return False
    enc = subprocess.run(['ffmpeg', '-hide_banner', '-encoders'], capture_output=True, text=True).stdout
    return all(e in enc for e in ('libx264', 'libx265', 'libvpx-vp9'))


def check_mend(opts):
    top = fresh(opts.scratch)
    corpus = fresh(os.path.join(top, 'corpus'))
    build_corpus(corpus)
    out = os.path.join(top, 'out')
    p, results = apply_run(opts, ['-r', '--json', '--apply', out, corpus])
    print('%-22s %-15s %s' % ('file', 'result', 'what'))
    for name, (_, depth, compare) in sorted(CASES.items()):
        path = os.path.join(corpus, name)
        r = results.get(path)
        if r is None:
            fail('%s: no apply line' % name)
            continue
        print('%-22s %-15s %s' % (name, r['result'], r['text'][:110]))
        if depth is None:
            if r['result'] != 'not mended' or r['output'] is not None:
                fail('%s: mended though nothing can be: %r' % (name, r))
            shown = probe_json(opts, path)
            if shown['remedy'] is not None:
                fail('%s: a remedy is shown though none can work: %s' % (name, shown['remedy']))
            continue
        if r['result'] != 'mended' or not r['text'].startswith('playable (') or not r['output']:
            fail('%s: %r' % (name, r))
            continue
        before, after = probe_json(opts, path), probe_json(opts, r['output'])
        kinds = lambda f: sorted(s['type'] for s in f['streams'] if s['type'] in ('video', 'audio', 'subtitle'))
        if kinds(before) != kinds(after):
            fail('%s: streams %r became %r' % (name, kinds(before), kinds(after)))
        v0 = next(s for s in before['streams'] if s['type'] == 'video')
        v1 = next(s for s in after['streams'] if s['type'] == 'video')
        if v1.get('bit_depth') not in (depth, None) or v1['verdict'] != 'playable':
            fail('%s: %s bits, %s; wanted %d bits' % (name, v1.get('bit_depth'), v1['verdict_text'], depth))
        if v1.get('rotation') != v0.get('rotation'):
            fail('%s: rotation %s became %s' % (name, v0.get('rotation'), v1.get('rotation')))
        if depth > 8 and v1.get('transfer') != v0.get('transfer'):
            fail('%s: transfer %s became %s' % (name, v0.get('transfer'), v1.get('transfer')))
        if compare:
            ref = os.path.join(top, 'ref-' + name + '.mkv')
            # Deinterlacing changes the picture by design: the reference is deinterlaced as well.
            shaping = ['-vf', 'yadif=deint=interlaced'] if name == 'interlaced_422.mkv' else []
            ffmpeg(*(['-i', path, '-map', '0:v', '-c:v', 'libx264', '-crf', '18', '-pix_fmt', 'yuv420p'] + shaping +
                     [ref]))
            got, wanted = psnr(r['output'], path), psnr(ref, path)
            print('    PSNR %s dB (x264 CRF 18: %s dB)' % (got, wanted))
            if got is None or wanted is None or got < wanted - 1:
                fail('%s: PSNR %s dB against x264 CRF 18\'s %s dB' % (name, got, wanted))
    for f in os.listdir(out) if os.path.isdir(out) else []:
        if os.path.getsize(os.path.join(out, f)) == 0 or f.startswith('.'):
            fail('left in OUT: %s' % f)
    if p.returncode != 1:
        fail('exit %d with files no remedy mends' % p.returncode)
    mendable = [os.path.join(corpus, n) for n, c in CASES.items() if c[1] is not None]
    p, _ = apply_run(opts, ['--apply', out] + mendable)
    if p.returncode != 0:
        fail('exit %d once every file is mended: %s' % (p.returncode, p.stdout[-600:]))


def check_links(opts):
    top = fresh(opts.scratch)
    corpus = fresh(os.path.join(top, 'corpus'))
    os.makedirs(os.path.join(corpus, 'sub'))
    args = CASES['h264_422.mp4'][0]
    for name in ('a.mp4', 'b.mp4', os.path.join('sub', 'c.mp4')):
        ffmpeg(*(args + [os.path.join(corpus, name)]))
    outside = fresh(os.path.join(top, 'outside'))
    out = fresh(os.path.join(top, 'out'))
    secret = os.path.join(outside, 'authorized_keys')
    os.symlink(secret, os.path.join(out, 'a.playable.mp4'))  # dangling
    os.symlink(outside, os.path.join(out, 'sub'))
    p, results = apply_run(opts, ['-r', '--json', '--apply', out, corpus])
    a, b, c = (results.get(os.path.join(corpus, n), {}) for n in ('a.mp4', 'b.mp4', os.path.join('sub', 'c.mp4')))
    if a.get('result') != 'not mended' or 'symbolic link' not in a.get('text', ''):
        fail('a link planted where an output goes: %r' % a)
    if c.get('result') != 'not mended' or 'not a folder' not in c.get('text', ''):
        fail('a link planted where a folder goes: %r' % c)
    if b.get('result') != 'mended':
        fail('the file beside them: %r' % b)
    if os.listdir(outside) or p.returncode != 1:
        fail('written through a planted link: %r, exit %d' % (os.listdir(outside), p.returncode))
    # A second run: the one mended is left as it is.
    written = os.path.join(out, 'b.playable.mp4')
    st = os.stat(written)
    p, results = apply_run(opts, ['-r', '--json', '--apply', out, corpus])
    again = os.stat(written)
    b = results.get(os.path.join(corpus, 'b.mp4'), {})
    if b.get('result') != 'mended already' or (st.st_ino, st.st_mtime_ns) != (again.st_ino, again.st_mtime_ns):
        fail('a second run: %r, the output rewritten: %s' % (b, (st.st_ino, st.st_mtime_ns) != (again.st_ino,
                                                                                             again.st_mtime_ns)))
    # ffmpeg failing half way leaves no file behind.
    bin_dir = fresh(os.path.join(top, 'bin'))
    with open(os.path.join(bin_dir, 'ffmpeg'), 'w') as f:
        f.write('#!/bin/sh\necho partial >&4\necho "Conversion failed: stand-in" >&2\nexit 1\n')
    os.chmod(os.path.join(bin_dir, 'ffmpeg'), 0o755)
    failing = fresh(os.path.join(top, 'failing'))
    env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ['PATH'])
    p, results = apply_run(opts, ['--json', '--apply', failing, os.path.join(corpus, 'a.mp4')], env=env)
    a = results.get(os.path.join(corpus, 'a.mp4'), {})
    if os.listdir(failing) or p.returncode != 1 or 'Conversion failed: stand-in' not in a.get('text', ''):
        fail('a failing ffmpeg: left %r, exit %d, %r' % (os.listdir(failing), p.returncode, a))


def check_swap(opts):
    """A file replaced after the audit read it, before --apply runs: refused."""
    top = fresh(opts.scratch)
    corpus = fresh(os.path.join(top, 'corpus'))
    args = CASES['h264_422.mp4'][0]
    ffmpeg(*(args + [os.path.join(corpus, 'a.mp4')]))
    ffmpeg(*(SRC[:-1] + ['0.2', '-c:v', 'libx264', '-profile:v', 'high422', '-pix_fmt', 'yuv422p',
                         os.path.join(top, 'other.mp4')]))
    # Files after it keep the audit going once its row is out.
    filler = os.path.join(opts.root, 'samples', 'h264_main_320x240.ts')
    shutil.copy(filler, os.path.join(corpus, 'z00000.ts'))
    for i in range(1, 6000):
        os.link(os.path.join(corpus, 'z00000.ts'), os.path.join(corpus, 'z%05d.ts' % i))
    out = os.path.join(top, 'out')
    proc = subprocess.Popen([opts.probe, '-r', '--json', '-j', '2', '--apply', out, corpus], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    first = proc.stdout.readline()
    swapped = b'a.mp4' in first
    if swapped:
        os.rename(os.path.join(top, 'other.mp4'), os.path.join(corpus, 'a.mp4'))
    rest = proc.stdout.read()
    proc.wait(timeout=600)
    results = [r['apply'] for r in map(json.loads, rest.decode().splitlines()) if r.get('record') == 'apply']
    a = [r for r in results if r['file'].endswith('/a.mp4')]
    if not swapped or len(a) != 1:
        fail('swap: the first row %r, apply lines %r' % (first[:100], a))
    elif a[0]['result'] != 'not mended' or 'not the one audited' not in a[0]['text'] or os.listdir(out):
        fail('swap: a file replaced after its audit was mended: %r, OUT holds %r' % (a[0], os.listdir(out)))


def check_many(opts):
    """More files to mend than descriptors to hold them all at once open:
    each is mended (the files go through a few at a time)."""
    top = fresh(opts.scratch)
    corpus = fresh(os.path.join(top, 'corpus'))
    ffmpeg('-f', 'lavfi', '-i', 'testsrc2=size=64x64:rate=25', '-t', '0.08', '-c:v', 'libx264', '-profile:v', 'high422',
           '-pix_fmt', 'yuv422p', os.path.join(corpus, 'f000.mp4'))
    for i in range(1, 300):
        os.link(os.path.join(corpus, 'f000.mp4'), os.path.join(corpus, 'f%03d.mp4' % i))
    out = os.path.join(top, 'out')
    cmd = 'ulimit -n 256 && exec "$0" -r --json -j 4 --apply "$1" "$2"'
    p = subprocess.run(['bash', '-c', cmd, opts.probe, out, corpus], capture_output=True, timeout=900)
    results = [json.loads(l)['apply'] for l in p.stdout.decode().splitlines() if l.startswith('{') and
               json.loads(l).get('record') == 'apply']
    mended = [r for r in results if r['result'] == 'mended']
    if p.returncode != 0 or len(mended) != 300 or len(os.listdir(out)) != 300:
        fail('many: exit %d, %d of 300 mended, %d in OUT; %r' % (p.returncode, len(mended),
                                                                len(os.listdir(out)) if os.path.isdir(out) else 0,
                                                                [r for r in results if r['result'] != 'mended'][:2]))


def main():
    checks = {'mend': check_mend, 'links': check_links, 'swap': check_swap, 'many': check_many}
    opts = parse_check_options(checks)
    if not have_encoders():
        print('SKIP: ffmpeg with libx264, libx265 and libvpx-vp9 is needed')
        return 77
    checks[opts.check](opts)
    return outcome(failures)


if __name__ == '__main__':
    sys.exit(main())
