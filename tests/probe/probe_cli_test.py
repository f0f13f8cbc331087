#!/usr/bin/env python3
"""svcp-probe from the command line, one check per run:

  expectations  the JSON of every bundled sample against expected_samples.json
  ffprobe       width, height, profile, level, SAR (and audio rate, channels)
                agree with ffprobe wherever both report them
  bad_files     empty, truncated, not media, a folder, no read permission:
                a clear message, exit status 2, no crash
  audit         --recursive over samples plus bad files: summary counts,
                JSON Lines, the same output whatever the thread count

`regenerate` rewrites expected_samples.json from the probe's output.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys

# Video keys compared with the expectation; config_bytes and the log as well.
STREAM_KEYS = ['index', 'type', 'codec', 'fourcc', 'media_type', 'config_bytes', 'result', 'result_name',
               'verdict', 'reason', 'width', 'height', 'profile', 'profile_name', 'level', 'level_name', 'sar',
               'interlaced', 'data_partitioned', 'format', 'format_name', 'sample_rate', 'channels', 'log']

failures = []


def fail(msg):
    failures.append(msg)
    print('FAIL: ' + msg)


def samples(root):
    found = []
    for d, _, files in os.walk(os.path.join(root, 'samples')):
        for f in files:
            if not f.endswith(('.sh', '.py')):
                found.append(os.path.relpath(os.path.join(d, f), root))
    return sorted(found)


def run_probe(args, opts, cwd=None, env=None):
    p = subprocess.run([opts.probe] + args, cwd=cwd or opts.root, capture_output=True, text=True, env=env)
    if p.returncode < 0 or 'Sanitizer' in p.stderr or 'runtime error' in p.stderr:
        fail('crashed (%d) on %s:\n%s' % (p.returncode, args, p.stderr[-2000:]))
    return p


def probe_json(opts):
    p = run_probe(['--json'] + samples(opts.root), opts)
    if p.returncode not in (0, 1):
        fail('samples: exit %d\n%s' % (p.returncode, p.stderr))
    return json.loads(p.stdout)


def check_expectations(opts):
    actual = {f['file']: f for f in probe_json(opts)}
    expected = {f['file']: f for f in json.load(open(opts.expected))}
    for name in sorted(set(actual) | set(expected)):
        if name not in expected:
            # A sample added after the last regeneration: the ffprobe and
            # audit checks still cover it.
            print('note: %s has no expectation yet (run the regenerate check)' % name)
            continue
        if name not in actual:
            fail('%s: sample missing' % name)
            continue
        a, e = actual[name], expected[name]
        if a['readable'] != e['readable'] or len(a['streams']) != len(e['streams']):
            fail('%s: readable/streams %s/%d, expected %s/%d' %
                 (name, a['readable'], len(a['streams']), e['readable'], len(e['streams'])))
            continue
        for sa, se in zip(a['streams'], e['streams']):
            for k in STREAM_KEYS:
                if sa.get(k) != se.get(k):
                    fail('%s#%s: %s is %r, expected %r' % (name, sa['index'], k, sa.get(k), se.get(k)))


def regenerate(opts):
    with open(opts.expected, 'w') as f:
        files = probe_json(opts)
        f.write('[\n' + ',\n'.join(json.dumps(x, sort_keys=True) for x in files) + '\n]\n')
    print('wrote %s (%d files)' % (opts.expected, len(files)))


# ffprobe's profile names in each codec's own numbering.
H264_PROFILES = {'Baseline': 66, 'Constrained Baseline': 66, 'Main': 77, 'Extended': 88, 'High': 100,
                 'High 10': 110, 'High 4:2:2': 122, 'High 4:4:4 Predictive': 244}
HEVC_PROFILES = {'Main': 1, 'Main 10': 2, 'Main Still Picture': 3, 'Rext': 4}
AAC_OBJECT_TYPES = {'Main': 1, 'LC': 2, 'SSR': 3, 'LTP': 4, 'HE-AAC': 5, 'HE-AACv2': 29}


def expected_from_ffprobe(st):
    """(profile, level) in the library's numbering, None where ffprobe gives none."""
    codec, prof, level = st.get('codec_name'), st.get('profile'), st.get('level')
    if codec == 'h264':
        return H264_PROFILES.get(prof), level
    if codec == 'hevc':
        return HEVC_PROFILES.get(prof), level
    if codec == 'vp9' and prof and prof.startswith('Profile '):
        return int(prof.split()[1]), None
    if codec == 'vp8' and prof is not None and prof.isdigit():
        return int(prof), None
    if codec == 'mpeg4' and prof == 'Simple Profile' and level in (1, 2, 3):
        return level, level  # profile_and_level_indication 0x01..0x03
    if codec == 'aac':
        return AAC_OBJECT_TYPES.get(prof), None
    return None, None


def check_ffprobe(opts):
    compared = 0
    for f in probe_json(opts):
        if not f['readable'] or any(f['file'].startswith('samples/raw/') for _ in [0]):
            continue
        out = subprocess.run(['ffprobe', '-v', 'error', '-show_streams', '-of', 'json', f['file']],
                             cwd=opts.root, capture_output=True, text=True, check=True).stdout
        ff = {s['index']: s for s in json.loads(out)['streams']}
        for s in f['streams']:
            st = ff[s['index']]
            where = '%s#%d' % (f['file'], s['index'])
            if s['verdict'] == 'error':
                fail('%s: %s' % (where, s['reason']))
                continue
            profile, level = expected_from_ffprobe(st)
            if s['type'] == 'audio':
                pairs = [('sample_rate', int(st['sample_rate'])), ('channels', st['channels'])]
                if s['codec'].startswith('wma'):
                    pairs.append(('format', int(st['codec_tag'], 16)))
                else:
                    pairs.append(('format', profile))
            else:
                sar = st.get('sample_aspect_ratio')
                pairs = [('width', st['width']), ('height', st['height']), ('profile', profile), ('level', level),
                         ('sar', sar if s['sar'] is not None and sar not in (None, 'N/A', '0:1') else None)]
            for key, want in pairs:
                if want is None:
                    continue
                compared += 1
                if s[key] != want:
                    fail('%s: %s is %r, ffprobe says %r' % (where, key, s[key], want))
    if compared < 40:
        fail('only %d values compared with ffprobe' % compared)
    print('%d values agree with ffprobe' % compared)


def make_bad_files(scratch, root):
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(os.path.join(scratch, 'folder'))
    bad = {}

    def put(name, data):
        path = os.path.join(scratch, name)
        open(path, 'wb').write(data)
        bad[path] = None
        return path

    put('empty.mp4', b'')
    mp4 = open(os.path.join(root, 'samples', 'h264_high_352x288_sar12-11.mp4'), 'rb').read()
    put('truncated.mp4', mp4[:len(mp4) // 3])
    put('notes.txt', b'not a media file, just words\n' * 20)
    put('random.bin', bytes((i * 7919 + 13) % 251 for i in range(4096)))
    bad[os.path.join(scratch, 'folder')] = None
    locked = put('locked.mkv', open(os.path.join(root, 'samples', 'hevc_main_320x240.mkv'), 'rb').read())
    os.chmod(locked, 0)
    return sorted(bad), locked


def as_unprivileged(cmd):
    """Root reads any file: run the probe as nobody so a mode of 0 is felt."""
    if os.geteuid() != 0:
        return cmd
    setpriv = shutil.which('setpriv')
    return [setpriv, '--reuid=65534', '--regid=65534', '--clear-groups'] + cmd if setpriv else None


def check_bad_files(opts):
    scratch = os.path.abspath(opts.scratch)
    bad, locked = make_bad_files(scratch, opts.root)
    os.chmod(scratch, 0o755)
    for path in bad:
        cmd = [opts.probe, path]
        if path == locked:
            cmd = as_unprivileged(cmd)
            if cmd is None:
                print('skip %s: running as root without setpriv' % path)
                continue
        for extra in ([], ['--json']):
            p = subprocess.run(cmd[:-1] + extra + cmd[-1:], capture_output=True, text=True)
            if p.returncode < 0 or 'Sanitizer' in p.stderr:
                fail('%s: crashed (%d)\n%s' % (path, p.returncode, p.stderr[-2000:]))
            if p.returncode != 2:
                fail('%s %s: exit %d, expected 2' % (path, extra, p.returncode))
            if path not in p.stderr:
                fail('%s: message does not name the file: %r' % (path, p.stderr))
        print('%s -> %s' % (os.path.basename(path), p.stderr.strip()))
    reasons = {os.path.basename(p): subprocess.run([opts.probe, p], capture_output=True, text=True).stderr
               for p in bad if p != locked}
    for name, word in [('empty.mp4', 'empty'), ('folder', 'directory'), ('notes.txt', 'no stream of a codec'), ('random.bin', 'not a media file')]:
        if word not in reasons[name]:
            fail('%s: message %r does not say %r' % (name, reasons[name], word))
    # A readable file beside an unreadable one: both reported, the worse status wins.
    p = run_probe(['samples/h264_main_320x240.ts', os.path.join(scratch, 'empty.mp4')], opts)
    if p.returncode != 2 or 'playable' not in p.stdout:
        fail('good + bad file: exit %d\n%s' % (p.returncode, p.stdout))


def check_audit(opts):
    scratch = os.path.abspath(opts.scratch)
    bad, locked = make_bad_files(scratch, opts.root)
    os.chmod(locked, 0o644)  # as root this one reads; it is a sample here
    os.remove(locked)
    shutil.copytree(os.path.join(opts.root, 'samples'), os.path.join(scratch, 'folder', 'samples'),
                    ignore=shutil.ignore_patterns('*.sh', '*.py'))
    runs = {}
    for jobs in ('1', '3', '16'):
        p = run_probe(['--recursive', '--json', '-j', jobs, scratch], opts)
        runs[jobs] = p.stdout.replace('"jobs":%s,' % jobs, '')
        if p.returncode != 2:
            fail('audit -j %s: exit %d, expected 2 (unreadable files)' % (jobs, p.returncode))
    if len(set(runs.values())) != 1:
        fail('audit output depends on the thread count')
    lines = [json.loads(l) for l in runs['1'].splitlines()]
    files, summary = lines[:-1], lines[-1]['summary']
    unreadable = [f for f in files if not f['readable']]
    streams = [s for f in files for s in f['streams']]
    want_unreadable = 4  # empty, truncated, notes, random (the folder is walked)
    count = lambda v: sum(1 for s in streams if s['verdict'] == v)
    checks = [('files', len(files)), ('files_unreadable', want_unreadable), ('streams', len(streams)),
              ('streams_playable', count('playable')), ('streams_refused', count('refused')),
              ('streams_error', count('error'))]
    if len(unreadable) != want_unreadable:
        fail('audit: %d unreadable files, expected %d' % (len(unreadable), want_unreadable))
    for key, want in checks:
        if summary[key] != want:
            fail('audit summary %s = %r, expected %r' % (key, summary[key], want))
    refusals = {}
    for s in streams:
        if s['verdict'] == 'refused':
            refusals[s['reason']] = refusals.get(s['reason'], 0) + 1
    if summary['refusals'] != refusals or not refusals:
        fail('audit refusals %r, expected %r' % (summary['refusals'], refusals))
    if [f['file'] for f in files] != sorted(f['file'] for f in files):
        fail('audit files are not in path order')
    n_samples = len(samples(opts.root))
    if len(files) != n_samples + want_unreadable:
        fail('audit saw %d files, expected %d' % (len(files), n_samples + want_unreadable))
    # The readable summary of the same walk.
    p = run_probe(['--recursive', scratch], opts)
    head = 'files:   %d (playable %d, refused %d, failed %d, unreadable %d)' % (
        summary['files'], summary['files_playable'], summary['files_refused'], summary['files_failed'],
        summary['files_unreadable'])
    if head not in p.stdout or 'unreadable:' not in p.stdout:
        fail('audit text summary lacks %r:\n%s' % (head, p.stdout[-1500:]))
    print(p.stdout[p.stdout.index('files:'):])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('check', choices=['expectations', 'ffprobe', 'bad_files', 'audit', 'regenerate'])
    ap.add_argument('--probe', required=True)
    ap.add_argument('--root', required=True)
    ap.add_argument('--expected', required=True)
    ap.add_argument('--scratch', default='probe-scratch')
    opts = ap.parse_args()
    opts.probe = os.path.abspath(opts.probe)
    {'expectations': check_expectations, 'ffprobe': check_ffprobe, 'bad_files': check_bad_files,
     'audit': check_audit, 'regenerate': regenerate}[opts.check](opts)
    print('%d passed, %d failed' % (0 if failures else 1, 1 if failures else 0))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
