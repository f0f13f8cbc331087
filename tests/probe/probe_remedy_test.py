#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""svcp-probe's remedies as a user pastes them, and the streamed table's
rows, against folders built by someone hostile.  One check per run:

  paste   files named with every byte 0x01-0xFF, quotes, $(...), backticks,
          newlines, a leading '-': each remedy of the table, the JSON and the
          web page (the same text in all three) pasted into bash with a
          stand-in ffmpeg on PATH that records its arguments: the input is
          the file's exact bytes, nothing else runs, the output lies in the
          remedies' folder
  folder  --remedy-dir inside an audited folder, through a link there, or
          through a link outside into one: refused; the default there: no
          remedy shown; names planted in the remedies' folder (a dangling
          link, a link to a file, a file, a link where a folder goes) never
          written through, by the real ffmpeg (skipped without it); two files
          of one output name get two names
  width   one path of 200 folders of 255-character names beside 2,000
          files: the streamed table's rows stay as wide as without it
"""
import html
import json
import os
import re
import shlex
import shutil
import subprocess
import sys

from probe_cli_test import fail, failures, fresh, outcome, parse_check_options, run


# A sample whose H.264 High 4:2:2 stream a re-encode mends.
MENDED = 'h264_high422_320x240.mp4'
STAND_IN = r'''#!/usr/bin/env python3
import json, os, sys
with open(os.environ['SVCP_ARGV_LOG'], 'a') as log:
    log.write(json.dumps([os.fsencode(a).hex() for a in sys.argv[1:]]) + '\n')
'''


def sample(opts, name=MENDED):
    return os.path.join(opts.root, 'samples', name)


def hostile_names():
    """Every byte but NUL and '/', a few to a name, and the names a shell
    would read as code or another file."""
    every = bytes(b for b in range(1, 256) if b != ord('/'))
    names = [b'bytes%d-' % i + every[i:i + 48] + b'.mp4' for i in range(0, len(every), 48)]
    names += [b"x'$(touch PWNED)'.mp4", b'`touch PWNED`.mp4', b'"$(touch PWNED)".mp4', b'-n.mp4',
              b'--help.mp4', b'new\nline.mp4', b'tab\tand space .mp4', b"back\\slash'\\''.mp4",
              b'esc\x1b[2J\x1b]0;title\x07.mp4', b'caf\xe9 latin-1.mp4', b'caf\xc3\xa9 utf-8.mp4',
              b'clip\xe2\x80\xaegpj.mp4', b'!!history!$.mp4', b'$HOME ~ *.mp4', b'a;b|c&d>e<f.mp4']
    return names


def build_hostile_folder(opts, folder):
    """The names in the folder and in a subfolder with a hostile name too."""
    sub = os.path.join(os.fsencode(folder), b"sub $(touch PWNED)\n\x1b'")
    os.makedirs(sub)
    placed = []
    for where in (os.fsencode(folder), sub):
        for name in hostile_names():
            path = os.path.join(where, name)
            shutil.copyfile(sample(opts), path)
            placed.append(path)
    return placed


def remedies_of_table(out):
    return [l[len(b'    remedy: '):] for l in out.split(b'\n') if l.startswith(b'    remedy: ')]


def remedies_of_json(out):
    records = [json.loads(l) for l in out.decode('utf-8').splitlines()]
    return [r['remedy'].encode('utf-8') for r in records if r.get('remedy')]


def remedies_of_page(page):
    text = page.decode('utf-8')
    listed = re.findall(r'<pre class="remedy"><code>(.*?)</code></pre>', text, re.S)
    cells = re.findall(r'<summary>re-encode</summary><code>(.*?)</code>', text, re.S)
    return [html.unescape(c).encode('utf-8') for c in listed], [html.unescape(c).encode('utf-8') for c in cells]


def shown_raw(remedy):
    """What a terminal or page must not get raw: C0, DEL, C1, bidirectional controls, bytes not UTF-8."""
    try:
        text = remedy.decode('utf-8')
    except UnicodeDecodeError:
        return 'bytes that are not UTF-8'
    bad = [c for c in text if ord(c) < 0x20 or 0x7f <= ord(c) <= 0x9f or 0x202a <= ord(c) <= 0x202e or
           0x2066 <= ord(c) <= 0x2069]
    return repr(bad) if bad else ''


def paste(remedy, cwd, bin_dir, log):
    """The remedy as a user pastes it into bash; the arguments each ffmpeg got."""
    if os.path.exists(log):
        os.remove(log)
    env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get('PATH', ''), SVCP_ARGV_LOG=log)
    p = subprocess.run(['bash', '--norc', '--noprofile'], input=remedy + b'\n', cwd=cwd, env=env,
                       capture_output=True, timeout=60)
    calls = []
    if os.path.exists(log):
        with open(log) as f:
            calls = [[bytes.fromhex(a) for a in json.loads(l)] for l in f]
    return p, calls


def check_paste(opts):
    top = fresh(opts.scratch)
    aud = fresh(os.path.join(top, 'aud'))
    placed = build_hostile_folder(opts, aud)
    bin_dir = fresh(os.path.join(top, 'bin'))
    with open(os.path.join(bin_dir, 'ffmpeg'), 'w') as f:
        f.write(STAND_IN)
    os.chmod(os.path.join(bin_dir, 'ffmpeg'), 0o755)
    log = os.path.join(top, 'argv.log')
    work = fresh(os.path.join(top, 'work'))  # where the user stands
    out_dir = os.path.join(top, 'out dir $(touch PWNED)')

    # The audit (its paths relative to where the user stands), then the
    # files named one by one from inside the folder, a leading '-' and all.
    forms = {}
    jobs = [('audit', work, ['-r', '--remedy-dir', out_dir, os.path.relpath(aud, work)]),
            ('named', aud, ['--remedy-dir', out_dir, '--'] + [os.fsdecode(os.path.relpath(p, os.fsencode(aud)))
                                                           for p in placed])]
    for what, cwd, args in jobs:
        table = run(opts, args, cwd=cwd).stdout
        listing = run(opts, ['--json'] + args, cwd=cwd).stdout  # JSON Lines, named or walked
        forms[what] = {'table': remedies_of_table(table), 'json': remedies_of_json(listing)}
        if what == 'audit':
            page_path = os.path.join(top, 'page.html')
            run(opts, ['--html', page_path] + args, cwd=cwd)
            if not os.path.exists(page_path):
                fail('no web page written')
                return
            with open(page_path, 'rb') as f:
                forms[what]['page'], forms[what]['page cells'] = remedies_of_page(f.read())
        for form, remedies in forms[what].items():
            if len(remedies) != len(placed):
                fail('%s, %s: %d remedies for %d files' % (what, form, len(remedies), len(placed)))
        first = forms[what]['json']
        for form, remedies in forms[what].items():
            if sorted(remedies) != sorted(first):
                fail('%s: the %s shows other commands than the JSON: %r' %
                     (what, form, sorted(set(remedies) ^ set(first))[:2]))
        for remedy in first:
            raw = shown_raw(remedy)
            if raw:
                fail('%s: a remedy shows %s raw: %r' % (what, raw, remedy))

        # Each pasted: one ffmpeg, on the file's exact bytes, writing into the folder.
        inputs = set()
        for remedy in first:
            p, calls = paste(remedy, cwd, bin_dir, log)
            if p.returncode != 0 or len(calls) != 1:
                fail('%s: pasted %r: exit %d, %d ffmpeg runs; %r' % (what, remedy, p.returncode, len(calls),
                                                                    p.stderr[-300:]))
                continue
            argv = calls[0]
            given = argv[argv.index(b'-i') + 1] if b'-i' in argv else b''
            if not given.startswith(b'file:') or not os.path.isfile(os.path.join(os.fsencode(cwd), given[5:])):
                fail('%s: ffmpeg got %r as its input' % (what, given))
                continue
            source = os.path.realpath(os.path.join(os.fsencode(cwd), given[5:]))
            inputs.add(source)
            output = argv[-1]
            target = os.path.join(os.fsencode(cwd), output[5:])
            inside = os.path.realpath(os.path.dirname(target)).startswith(os.path.realpath(os.fsencode(out_dir)) + b'/') \
                or os.path.realpath(os.path.dirname(target)) == os.path.realpath(os.fsencode(out_dir))
            if not output.startswith(b'file:') or not inside or not os.path.isdir(os.path.dirname(target)) or \
                    b'.playable' not in output or os.path.lexists(target):
                fail('%s: ffmpeg writes %r for %r' % (what, output, given))
        want = {os.path.realpath(p) for p in placed}
        if inputs != want:
            fail('%s: the remedies read %d of the %d files, and %r' % (what, len(inputs & want), len(want),
                                                                     sorted(inputs - want)[:3]))
    for where, _, names in os.walk(top):
        if 'PWNED' in names:
            fail('a pasted remedy ran part of a name: %s/PWNED' % where)
    # Interactive bash too, history expansion on: '!' stays a byte of the name.
    remedy = next(r for r in forms['audit']['json'] if b'!!history' in r)
    env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ['PATH'], SVCP_ARGV_LOG=log, HISTFILE='/dev/null')
    os.remove(log)
    subprocess.run(['bash', '--norc', '-i'], input=b'set -H\n' + remedy + b'\n', cwd=work, env=env,
                   capture_output=True, timeout=60)
    with open(log) as f:
        argv = [bytes.fromhex(a) for a in json.loads(f.readline())]
    if not argv[argv.index(b'-i') + 1].endswith(b'/!!history!$.mp4'):
        fail('interactive bash read the remedy as %r' % argv)


def check_folder(opts):
    top = fresh(opts.scratch)
    aud = fresh(os.path.join(top, 'aud'))
    shutil.copyfile(sample(opts), os.path.join(aud, 'clip.mp4'))
    # The default, where it lies inside: the audit as ever, no remedy, a note.
    p = run(opts, ['-r', '--json', '.'], cwd=aud)
    records = [json.loads(l) for l in p.stdout.decode().splitlines()]
    clip = [r for r in records if r.get('file', '').endswith('clip.mp4')]
    if p.returncode != 1 or len(clip) != 1 or clip[0]['remedy'] is not None or \
            b'no remedy shown' not in p.stderr:
        fail('the default inside the audited folder: exit %d, %r, %r' % (p.returncode, clip, p.stderr))
    # Beside the folder, through ".." of the audited folder itself: fine.
    p = run(opts, ['-r', '--json', '--remedy-dir', '../remedies', '.'], cwd=aud)
    if p.returncode != 1 or b'"remedy":"mkdir -p -- ../remedies && ffmpeg' not in p.stdout:
        fail('--remedy-dir ../remedies: exit %d, %r' % (p.returncode, p.stdout[:300]))

    outside = fresh(os.path.join(top, 'outside'))
    os.symlink(outside, os.path.join(aud, 'lnk'))
    os.symlink(os.path.join(aud, 'deeper'), os.path.join(top, 'into'))
    os.makedirs(os.path.join(aud, 'deeper'))
    refused = [os.path.join(aud, 'remedies'), os.path.join(aud, 'lnk', 'remedies'),
               os.path.join(top, 'into', 'remedies'), os.path.join(aud, 'deeper', '..', '..', 'elsewhere'), aud]
    for dir in refused:
        p = run(opts, ['-r', '--remedy-dir', dir, aud])
        if p.returncode != 2 or b'remedies\' folder' not in p.stderr or p.stdout:
            fail('--remedy-dir %s: exit %d, %r' % (dir, p.returncode, p.stderr[-300:]))
        if os.path.exists(os.path.join(outside, 'remedies')):
            fail('--remedy-dir %s: a folder made' % dir)
    # Names planted in the remedies' folder: each is skipped for the next.
    rem = fresh(os.path.join(top, 'remedies'))
    secret = os.path.join(outside, 'authorized_keys')
    os.symlink(secret, os.path.join(rem, 'clip.playable.mp4'))  # dangling
    with open(os.path.join(outside, 'file'), 'w') as f:
        f.write('kept')
    os.symlink(os.path.join(outside, 'file'), os.path.join(rem, 'clip.playable~2.mp4'))
    with open(os.path.join(rem, 'clip.playable~3.mp4'), 'w') as f:
        f.write('kept')
    os.makedirs(os.path.join(aud, 'sub'))
    shutil.copyfile(sample(opts), os.path.join(aud, 'sub', 'clip.mp4'))
    os.symlink(outside, os.path.join(rem, 'sub'))  # where the mirrored folder goes
    second = fresh(os.path.join(top, 'second'))  # another audited folder, with the same names
    shutil.copyfile(sample(opts), os.path.join(second, 'clip.mp4'))
    p = run(opts, ['-r', '--json', '--remedy-dir', rem, aud, second])
    remedies = {r['file']: r['remedy'] for r in (json.loads(l) for l in p.stdout.decode().splitlines()) if 'file' in r}
    want = {os.path.join(aud, 'clip.mp4'): 'file:%s/clip.playable~4.mp4' % rem,
            os.path.join(aud, 'sub', 'clip.mp4'): 'file:%s/sub~2/clip.playable.mp4' % rem,
            os.path.join(second, 'clip.mp4'): 'file:%s/clip.playable~5.mp4' % rem}
    for path, end in want.items():
        if shlex.split(remedies.get(path) or 'none')[-1] != end:
            fail('planted names: the remedy of %s is %r, not one ending in %s' % (path, remedies.get(path), end))
    if shutil.which('ffmpeg') is None:
        print('SKIP the real ffmpeg: not installed')
    else:
        for path in want:
            r = subprocess.run(['bash', '-c', remedies[path]], capture_output=True, timeout=120)
            if r.returncode != 0:
                fail('%s: %s' % (remedies[path], r.stderr[-500:]))
        again = run(opts, ['-r', '--json', '--remedy-dir', rem, aud, second])
        later = {r['file']: r['remedy'] for r in (json.loads(l) for l in again.stdout.decode().splitlines())
                 if 'file' in r}
        if shlex.split(later.get(os.path.join(aud, 'clip.mp4')) or 'none')[-1] in want.values():
            fail('a name written by a remedy is handed out again')
    if os.path.lexists(secret) or sorted(os.listdir(outside)) != ['file']:
        fail('a remedy wrote through a planted link: %r' % os.listdir(outside))
    for name in ('clip.playable~3.mp4', ):
        with open(os.path.join(rem, name)) as f:
            if f.read() != 'kept':
                fail('%s was overwritten' % name)
    with open(os.path.join(outside, 'file')) as f:
        if f.read() != 'kept':
            fail('a file behind a planted link was overwritten')


def check_width(opts):
    top = fresh(opts.scratch)
    aud = fresh(os.path.join(top, 'aud'))
    shutil.copyfile(sample(opts, 'h264_main_320x240.ts'), os.path.join(aud, 'first.ts'))
    for i in range(2000):
        os.link(os.path.join(aud, 'first.ts'), os.path.join(aud, 'f%04d.ts' % i))
    without = run(opts, ['-r', aud]).stdout
    fd = os.open(aud, os.O_RDONLY)
    for level in range(200):
        name = ('%03d' % level) + 'd' * 252
        os.mkdir(name, dir_fd=fd)
        sub = os.open(name, os.O_RDONLY, dir_fd=fd)
        os.close(fd)
        fd = sub
    os.link(os.path.join(aud, 'first.ts'), 'deep.ts', dst_dir_fd=fd)
    os.close(fd)
    p = run(opts, ['-r', aud])
    def columns(line):
        return len(line.decode('utf-8', 'replace'))  # one column a code point: these names are ASCII
    rows = p.stdout.split(b'\n\nfiles:')[0].split(b'\n')
    widest = max(columns(l) for l in without.split(b'\n\nfiles:')[0].split(b'\n'))
    # The same table but one row, which ends the walk's summary line, longer by its one folder.
    if len(p.stdout) > len(without) + 2 * widest:
        fail('width: the table is %d bytes, %d without the deep path' % (len(p.stdout), len(without)))
    if max(columns(l) for l in rows) > widest:
        fail('width: a row of %d columns, %d without the deep path' % (max(columns(l) for l in rows), widest))
    deep = [l for l in rows if b'deep.ts#0' in l]
    if len(deep) != 1 or b'\xe2\x80\xa6' not in deep[0] or not deep[0].rstrip().endswith(b'playable'):
        fail('width: the deep file\'s row is %r' % deep)
    print('streamed table: %d bytes (%d without the deep path), widest row %d columns' %
          (len(p.stdout), len(without), max(columns(l) for l in rows)))
    subprocess.run(['rm', '-rf', top])


def main():
    checks = {'paste': check_paste, 'folder': check_folder, 'width': check_width}
    opts = parse_check_options(checks)
    if shutil.which('bash') is None:
        print('SKIP: no bash')
        return 77
    checks[opts.check](opts)
    return outcome(failures)


if __name__ == '__main__':
    sys.exit(main())
