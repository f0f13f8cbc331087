#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""svcp-probe's audits of folders other people filled, one check per run:

  walk      symbolic links to folders followed once each, a loop reported and
            not followed, an unreadable folder listed with exit status 2
  dump      --dump-config: distinct names for colliding paths, nothing
            overwritten, a reason and a non-zero exit when it cannot write
  jobs      the default -j is the affinity mask's CPU count (taskset)
  names     names holding markup, ESC sequences, CR, newline, C1 controls,
            invalid UTF-8, 300 bytes, '..' through a symbolic link: one table
            row per stream, no raw control byte on stdout or stderr, JSON that
            parses, every dumped file under DIR
  terminal  the progress line on a 50-column terminal: fitted, on stderr only,
            never inside a record when stdout is the same terminal
  options   -j4, --jobs=4, -rj 4; usage errors; --version; --caps --json FILE
"""
import json
import os
import pty
import re
import resource
import select
import shutil
import signal
import subprocess
import sys
import struct
import termios
import threading
import unicodedata
import fcntl

from probe_cli_test import (as_unprivileged, fail, failures, fresh, json_records, outcome, parse_check_options,
                            shared_folder)


def run(opts, args, cwd=None, prefix=()):
    p = subprocess.run(list(prefix) + [opts.probe] + args, cwd=cwd, capture_output=True)
    err = p.stderr.decode('utf-8', 'replace')
    if p.returncode < 0 or 'Sanitizer' in err or 'runtime error' in err:
        fail('crashed (%d) on %s:\n%s' % (p.returncode, args, err[-2000:]))
    return p


def check_version(opts):
    """--version gives the version the loaded library was built as, read from
    the library itself: the same under another file name."""
    p = run(opts, ['--version'])
    lines = p.stdout.decode().splitlines()
    m = re.match(r'libsvcp (\S+) \((.*)\)$', lines[1]) if len(lines) == 4 else None
    if (p.returncode != 0 or not m or lines[0] != 'svcp-probe ' + m.group(1) or not lines[2].startswith('libavformat')
            or not lines[3].startswith('isolation: ')):
        fail('--version: %r' % lines)
        return
    record = json_lines(run(opts, ['--version', '--json']), '--version --json')[0] if False else \
        json.loads(run(opts, ['--version', '--json']).stdout)
    if (record.get('svcp_probe'), (record.get('libsvcp') or {}).get('version')) != (m.group(1), m.group(1)):
        fail('--version --json: %r' % record)
    library = m.group(2)
    if os.path.samefile(library, opts.probe):
        return  # libsvcp.a, linked into the probe
    renamed = os.path.join(fresh(os.path.join(opts.scratch, 'renamed')), 'libsvcp.so.1')
    shutil.copyfile(library, renamed)
    # The libraries libsvcp needs, from where the loader found them for the probe.
    ldd = subprocess.run(['ldd', opts.probe], capture_output=True, text=True).stdout
    dirs = [os.path.dirname(renamed)] + sorted({os.path.dirname(w) for w in ldd.split() if w.startswith('/')})
    env = dict(os.environ, LD_LIBRARY_PATH=':'.join(dirs))
    p = subprocess.run([opts.probe, '--version'], capture_output=True, text=True, env=env)
    if p.returncode != 0 or 'libsvcp %s (%s)\n' % (m.group(1), renamed) not in p.stdout:
        fail('--version with the library renamed %s: %r %r' % (renamed, p.stdout, p.stderr[-500:]))


def sample(opts, name):
    return os.path.join(opts.root, 'samples', name)


def put(folder, name, source):
    """A copy of a sample under a name given as bytes."""
    path = os.path.join(os.fsencode(folder), name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    shutil.copyfile(source, path)
    return path


# The source tree, for the records' schema.
ROOT = None


def json_lines(p, what):
    """The file records of --json, then the summary record, each checked
    against the schema."""
    try:
        json_records(p.stdout.decode('utf-8'), ROOT, what)
        return [json.loads(line) for line in p.stdout.decode('utf-8').split('\n') if line]
    except (UnicodeDecodeError, ValueError) as e:
        fail('%s: output is not JSON Lines (%s)' % (what, e))
        return [{'summary': {}}]


def check_walk(opts):
    top = fresh(os.path.join(opts.scratch, 'walk'))
    tree = os.path.join(top, 'tree')
    put(tree, b'real/a.ts', sample(opts, 'h264_main_320x240.ts'))
    put(top, b'outside/b.m4a', sample(opts, 'aac_lc_48000_stereo.m4a'))
    os.symlink('../outside', os.path.join(tree, 'linked'))   # a folder of the other named folder
    os.symlink('real', os.path.join(tree, 'again'))           # a folder walked already
    os.symlink('..', os.path.join(tree, 'real', 'loop'))      # back up: a loop
    outside = os.path.join(top, 'outside')
    p = run(opts, ['-r', '--json', tree, outside])
    lines = json_lines(p, 'walk')
    files = [l['file'] for l in lines[:-1]]
    walk = lines[-1]['summary'].get('walk', {})
    want_files = [os.path.join(tree, 'linked', 'b.m4a'), os.path.join(tree, 'real', 'a.ts')]
    if files != want_files:
        fail('walk: files %r, expected %r' % (files, want_files))
    for key, want in [('links_followed', [os.path.join(tree, 'linked') + ' -> ../outside']),
                      ('loops_not_followed', [os.path.join(tree, 'real', 'loop') + ' -> ..']),
                      ('walked_already', [os.path.join(tree, 'again') + ' -> real']),
                      ('given_twice', [outside])]:
        if walk.get(key) != want:
            fail('walk: %s is %r, expected %r' % (key, walk.get(key), want))
    if p.returncode != 0:
        fail('walk: exit %d, expected 0' % p.returncode)
    # Alone, the tree's link leads outside what was named: listed, not followed.
    p = run(opts, ['-r', '--json', tree])
    lines = json_lines(p, 'walk alone')
    linked = [l for l in lines[:-1] if l['file'] == os.path.join(tree, 'linked')]
    if p.returncode != 1 or len(linked) != 1 or linked[0]['problem'] != 'link leads outside the audited folders':
        fail('walk: a link to a folder outside: exit %d, %r' % (p.returncode, linked))
    text = run(opts, ['-r', tree, outside]).stdout.decode()
    for word in ['followed 1', 'loops not followed 1', 'walked already 1', 'real/loop -> ..']:
        if word not in text:
            fail('walk: the summary does not say %r:\n%s' % (word, text))
    # The same folder given twice is walked once, and said so.
    p = run(opts, ['-r', '--json', tree, tree + '/', outside])
    walk = json_lines(p, 'walk twice')[-1]['summary'].get('walk', {})
    if walk.get('given_twice') != [tree, outside] or walk.get('walked_already') != [os.path.join(tree, 'again') + ' -> real']:
        fail('walk: a folder given twice: %r' % walk)
    text = run(opts, ['-r', tree, tree, outside]).stdout.decode()
    if 'given twice: ' + tree not in text or 'folders given twice 2' not in text:
        fail('walk: the summary does not say the folder was given twice:\n%s' % text)

    # A folder nobody may read: listed as unreadable, exit status 1, the rest
    # probed.  As root the tree is walked as nobody, who may not enter a
    # private checkout: then it goes to a folder anyone may enter.
    if os.geteuid() == 0:
        shared = shared_folder()
        if shared is None:
            print('skip the unreadable folder: no temporary folder that nobody may enter')
            return
        shutil.copytree(top, os.path.join(shared, 'walk'), symlinks=True)
        tree = os.path.join(shared, 'walk', 'tree')
        outside = os.path.join(shared, 'walk', 'outside')
    locked = os.path.join(tree, 'locked')
    put(locked, b'c.ts', sample(opts, 'h264_main_320x240.ts'))
    os.chmod(locked, 0)
    cmd = as_unprivileged([opts.probe, '-r', '--json', tree, outside])
    if cmd is None:
        print('skip the unreadable folder: running as root without setpriv')
        return
    p = subprocess.run(cmd, capture_output=True)
    os.chmod(locked, 0o755)
    lines = json_lines(p, 'unreadable folder')
    bad = [l for l in lines[:-1] if not l['readable']]
    if p.returncode != 1 or len(bad) != 1 or bad[0]['file'] != locked or 'Permission denied' not in bad[0]['problem']:
        fail('unreadable folder: exit %d, unreadable %r' % (p.returncode, bad))
    summary = lines[-1]['summary']
    if (summary.get('folders_unreadable'), summary.get('files_unreadable'), summary.get('files')) != (1, 0, 2) \
            or len(lines) - 1 != 3:
        fail('unreadable folder: summary %r' % lines[-1]['summary'])


def dumped(folder):
    found = []
    for d, _, names in os.walk(folder):
        found += [os.path.relpath(os.path.join(d, n), folder) for n in names]
    return sorted(found)


def check_dump(opts):
    top = fresh(os.path.join(opts.scratch, 'dump'))
    tree = os.path.join(top, 'tree')
    ts = sample(opts, 'h264_main_320x240.ts')
    for name in [b'a b.ts', b'a_b.ts', b'a?b.ts', b'sub/x.ts', b'sub_x.ts']:
        put(tree, name, ts)
    out = os.path.join(top, 'out')
    os.makedirs(out)
    open(os.path.join(out, 'a_b.ts.s0.avc1'), 'wb').write(b'mine')  # the user's own file
    elsewhere = os.path.join(top, 'elsewhere')
    os.makedirs(elsewhere)
    os.symlink(elsewhere, os.path.join(out, 'sub'))  # a link inside DIR is not followed out of it
    p = run(opts, ['-r', '--dump-config', out, tree])
    want = ['a_b.ts.s0.avc1', 'a_b.ts~2.s0.avc1', 'a_b.ts~3.s0.avc1', 'a_b.ts~4.s0.avc1',
            'sub_x.ts.s0.avc1', 'sub~2/x.ts.s0.avc1']
    if os.listdir(elsewhere):
        fail('dump: wrote through a link in DIR: %r' % os.listdir(elsewhere))
    if p.returncode != 0 or dumped(out) != want:
        fail('dump: exit %d, wrote %r, expected %r\n%s' % (p.returncode, dumped(out), want, p.stderr))
    if open(os.path.join(out, 'a_b.ts.s0.avc1'), 'rb').read() != b'mine':
        fail('dump: an existing file was overwritten')
    # Where each stream went, after the collisions: in JSON and under the row.
    p = run(opts, ['-r', '--json', '--dump-config', out, tree])
    written = {f['file']: s['config_file'] for f in json_lines(p, 'dump')[:-1] for s in f['streams']}
    if written.get(os.path.join(tree, 'a?b.ts')) != os.path.join(out, 'a_b.ts~6.s0.avc1'):
        fail('dump: config_file of a?b.ts is %r' % written.get(os.path.join(tree, 'a?b.ts')))
    p = run(opts, ['--dump-config', out, ts])
    if ('config written to %s/h264_main_320x240.ts.s0.avc1' % out).encode() not in p.stdout:
        fail('dump: the table does not say where the configuration went:\n%s' % p.stdout.decode())
    back = run(opts, ['--json', os.path.join(out, 'sub~2', 'x.ts.s0.avc1')])
    if back.returncode != 0 or json_lines(back, 'read back')[0]['streams'][0]['verdict'] != 'playable':
        fail('dump: the written configuration does not read back: %s' % back.stdout[:300])

    # Nowhere to write: the reason, once, and a non-zero exit; the audit still ends.
    blocker = os.path.join(top, 'a-file')
    open(blocker, 'w').write('not a folder')
    for args in (['-r', '--dump-config', blocker, tree], ['--dump-config', blocker, ts, ts]):
        p = run(opts, args)
        err = p.stderr.decode()
        if p.returncode != 2 or err.count('cannot write') != 1 or blocker not in err:
            fail('dump into a file: exit %d, stderr %r' % (p.returncode, err))
        if b'playable' not in p.stdout:
            fail('dump into a file: the table is lost')


    # A file cut short by a full disk (here the file size limit) leaves no
    # partial file behind under any name, and says why.
    full = fresh(os.path.join(top, 'full'))
    def limited():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (10, 10))
    p = subprocess.run([opts.probe, '--dump-config', full, ts], capture_output=True, preexec_fn=limited)
    if p.returncode != 2 or b'File too large' not in p.stderr or dumped(full):
        fail('dump onto a full disk: exit %d, left %r, stderr %r' % (p.returncode, dumped(full), p.stderr))

    # No right to make DIR: that reason, not a later step's.
    if os.geteuid() != 0:
        locked = fresh(os.path.join(top, 'locked'))
        os.chmod(locked, 0o555)
        p = run(opts, ['--dump-config', os.path.join(locked, 'out'), ts])
        os.chmod(locked, 0o755)
        if p.returncode != 2 or b'Permission denied' not in p.stderr:
            fail('dump under a read-only folder: exit %d, stderr %r' % (p.returncode, p.stderr))


def check_jobs(opts):
    tree = fresh(os.path.join(opts.scratch, 'jobs'))
    for i in range(8):
        put(tree, b'f%d.ts' % i, sample(opts, 'h264_main_320x240.ts'))
    taskset = shutil.which('taskset')
    if not taskset:
        fail('taskset is missing (util-linux)')
        return
    cpus = sorted(os.sched_getaffinity(0))
    for mask in ([cpus[0]], cpus[:3]):
        p = run(opts, ['-r', '--json', tree], prefix=[taskset, '-c', ','.join(map(str, mask))])
        jobs = json_lines(p, 'jobs')[-1]['summary'].get('walk', {}).get('jobs')
        # A CPU quota below the mask would win; none is set where this runs.
        if jobs != len(mask):
            fail('taskset -c %s: %r jobs, expected %d' % (mask, jobs, len(mask)))
    p = run(opts, ['-r', '--json', '-j', '5', tree])
    if json_lines(p, '-j 5')[-1]['summary'].get('walk', {}).get('jobs') != 5:
        fail('-j 5 is not taken')


HOSTILE = [b'<img src=x onerror=alert(1)>.ts', b'"><script>alert(1)</script>.ts', b'\x1b[2J\x1b[31mred\x1b[0m.ts',
           b'cr\rover.ts', b'two\nlines.ts', b'back\bspace.ts', b'c1\xc2\x9bcsi.ts', b'raw\x9bcsi.ts',
           b'caf\xe9.ts', b'tab\there.ts', b'...', b'..ts', b'sub' * 20 + b'/' + b'y' * 250 + b'.ts',
           b'up/..\x1b]0;title\x07.ts']


EMPTY = b'empty\x1b[1A\r\x1b[2Kforged row.ts'


def raw_controls(data):
    """Control characters a terminal would act on, in output that must be UTF-8."""
    try:
        text = data.decode('utf-8')
    except UnicodeDecodeError as e:
        return ['not UTF-8: %s' % e]
    return sorted({repr(c) for c in text if (ord(c) < 0x20 and c != '\n') or 0x7f <= ord(c) <= 0x9f})


def hostile_tree(opts):
    top = fresh(os.path.join(opts.scratch, 'names'))
    tree = os.path.join(top, 'tree')
    for name in HOSTILE:
        if not name.startswith(b'up/'):
            put(tree, name, sample(opts, 'h264_main_320x240.ts'))
    put(tree, b'up/..\x1b]0;title\x07.ts', sample(opts, 'h264_main_320x240.ts'))  # '..' and a title in a name
    open(os.path.join(os.fsencode(tree), EMPTY), 'wb').close()  # unreadable: its name goes to the summary
    return top, tree


def check_names(opts):
    top, tree = hostile_tree(opts)
    out = os.path.join(top, 'out')
    p_json = run(opts, ['-r', '--json', tree])
    lines = json_lines(p_json, 'names --json')
    files = lines[:-1]
    streams = sum(len(f['streams']) if f['readable'] else 1 for f in files)
    if len(files) != len(HOSTILE) + 1:
        fail('names: %d files in the JSON, expected %d' % (len(files), len(HOSTILE)))
    latin1 = [f for f in files if f['file'].endswith('caf\ufffd.ts')]
    if len(latin1) != 1 or latin1[0].get('file_bytes') != os.path.join(tree, 'caf\\xe9.ts'):
        fail('names: the Latin-1 name is %r' % latin1)
    for what, p in [('table', run(opts, ['-r', '--dump-config', out, tree])), ('json', p_json),
                    ('files', run(opts, [os.path.join(os.fsencode(tree), n) for n in HOSTILE + [EMPTY, b'no\x1b[Hsuch']
                                         if b'/' not in n]))]:
        for stream, data in (('stdout', p.stdout), ('stderr', p.stderr)):
            bad = raw_controls(data)
            if bad:
                fail('names %s: raw control characters on %s: %s' % (what, stream, bad))
        if what == 'table':
            text = p.stdout.decode('utf-8', 'replace')
            rows = text.split('\n\n')[0].splitlines()[1:]
            rows = [r for r in rows if not r.startswith('    ')]  # the notes under a row
            if len(rows) != streams:
                fail('names: %d table rows, expected one per stream (%d):\n%s' % (len(rows), streams, text))
            for shown in ['\\x1b[2J\\x1b[31mred\\x1b[0m.ts', 'cr\\rover.ts', 'two\\nlines.ts', 'caf\\xe9.ts',
                          'raw\\x9bcsi.ts', 'c1\\xc2\\x9bcsi.ts', '<img src=x onerror=alert(1)>.ts']:
                if shown not in text:
                    fail('names: %r is not in the table' % shown)
            if text.count('empty\\x1b[1A\\r\\x1b[2Kforged row.ts') != 2:  # its row, and the summary's list
                fail('names: the unreadable name is not shown escaped twice:\n%s' % text)
        if what == 'files' and b'no\\x1b[Hsuch: cannot open' not in p.stderr:
            fail('names: the message on stderr does not show the name escaped: %r' % p.stderr)
    real_out = os.path.realpath(out)
    written = dumped(out)
    for d, subdirs, names in os.walk(out):
        for n in subdirs + names:
            path = os.path.join(d, n)
            if os.path.islink(path) or not os.path.realpath(path).startswith(real_out + os.sep):
                fail('names: %r lies outside DIR' % path)
    if sorted(os.listdir(top)) != ['out', 'tree']:
        fail('names: the dump wrote beside DIR: %r' % os.listdir(top))
    if len(written) != len(HOSTILE) or any(len(os.path.basename(w).encode()) > 255 for w in written):
        fail('names: dumped %r' % written)
    if not any('~' in w and w.startswith('sub' * 20) for w in written):
        fail('names: the 250-byte name was not shortened with a hash: %r' % written)


def read_pty(fd, proc):
    data = b''
    while True:
        r, _, _ = select.select([fd], [], [], 0.2)
        if r:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            data += chunk
        elif proc.poll() is not None:
            break
    return data


def on_terminal(opts, args, columns, stdout_too, stdout_file=None, exit_code=0, cwd=None):
    """stderr on a terminal; stdout on it too, in a file or in a pipe."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack('HHHH', 24, columns, 0, 0))
    env = dict(os.environ, COLUMNS='200')  # the terminal's own width wins
    out_file = open(stdout_file, 'wb') if stdout_file else None
    proc = subprocess.Popen([opts.probe] + args, stdin=subprocess.DEVNULL, stderr=slave,
                            stdout=slave if stdout_too else out_file or subprocess.PIPE, env=env, cwd=cwd)
    os.close(slave)
    out = []
    reader = None
    if not stdout_too and not out_file:  # drained beside the terminal, so a full pipe never stalls the probe
        reader = threading.Thread(target=lambda: out.append(proc.stdout.read()))
        reader.start()
    term = read_pty(master, proc)
    if reader:
        reader.join()
    if out_file:
        out_file.close()
        out.append(open(stdout_file, 'rb').read())
    out = b''.join(out)
    proc.wait()
    os.close(master)
    if proc.returncode != exit_code or b'Sanitizer' in term or b'runtime error' in term:
        fail('%s on a terminal: exit %d\n%s' % (args, proc.returncode, term[-2000:].decode('utf-8', 'replace')))
    return proc.returncode, out, term


def check_terminal(opts):
    tree = fresh(os.path.join(opts.scratch, 'terminal'))
    for i in range(300):
        put(tree, b'clip%03d.ts' % i, sample(opts, 'h264_main_320x240.ts'))
    # A pipe's reader may write to the same terminal: no progress line then,
    # unless asked for.
    _, out, term = on_terminal(opts, ['-r', '-j', '2', tree], 50, stdout_too=False)
    if b'files/s' in term or b'/300 files' in term:
        fail('progress: drawn on the terminal while stdout is a pipe: %r' % term[-300:])
    _, _, term = on_terminal(opts, ['-r', '-j', '2', '--progress', tree], 50, stdout_too=False)
    if b'/300 files' not in term:
        fail('progress: --progress drew no progress line: %r' % term[-300:])
    _, out, term = on_terminal(opts, ['-r', '-j', '2', tree], 50, stdout_too=False,
                               stdout_file=os.path.join(opts.scratch, 'table.txt'))
    lines = [seg for line in term.decode().split('\n') for seg in line.split('\r')]
    if any(len(seg.rstrip()) > 49 for seg in lines):
        fail('progress: a line wider than 49 columns on a 50-column terminal: %r' % max(lines, key=len))
    if b'files' not in term:
        fail('progress: no progress line on the terminal: %r' % term[-300:])
    if b'/300 files' in out or b'\r' in out:
        fail('progress: the progress line went to stdout')
    rows = out.decode().split('\n\n')[0].splitlines()[1:]
    if len(rows) != 300:
        fail('progress: %d rows streamed to the file, expected 300' % len(rows))
    # One terminal for both: every record still starts its own line, whole.
    _, _, term = on_terminal(opts, ['-r', '--json', '-j', '2', tree], 50, stdout_too=True)
    records = [line.split(b'\r')[-1] for line in term.replace(b'\r\n', b'\n').split(b'\n') if b'{' in line]
    try:
        parsed = [json.loads(r) for r in records]
    except ValueError as e:
        fail('progress mixed into the JSON records on one terminal: %s\n%r' % (e, term[:600]))
        return
    if len(parsed) != 301:
        fail('one terminal: %d records, expected 301' % len(parsed))
    # The table a terminal gets at the end holds the cells a pipe gets as
    # they come, those read from the configuration bytes too.
    # Named relative to the scratch folder, so that a long build path does
    # not cut the rows' paths.
    few = 'terminal_cells'
    fresh(os.path.join(opts.scratch, few))
    for name in ('h264_baseline_level1b_128x96.mp4', 'h263_176x144.3gp'):
        put(os.path.join(opts.scratch, few), name.encode(), sample(opts, name))

    def cells(text):
        lines = [line.split('\r')[-1].strip() for line in text.replace('\r\n', '\n').split('\n')]
        return [re.split(r'\s{2,}', line) for line in lines if line.startswith(few)]
    piped = cells(run(opts, ['-r', few], cwd=opts.scratch).stdout.decode())
    _, _, term = on_terminal(opts, ['-r', few], 250, stdout_too=True, cwd=opts.scratch)
    shown = cells(term.decode())
    if shown != piped or not any('1b (11)' in row for row in shown) or not any('QCIF' in row for row in shown):
        fail('the table on a terminal %r differs from the piped one %r' % (shown, piped))
    check_narrow_terminal(opts)


def check_narrow_terminal(opts):
    """The table on a terminal narrower than its rows keeps STREAM, CODEC,
    SIZE and VERDICT; on a wide one it has every column."""
    files = [sample(opts, 'vp8_320x240.webm'), sample(opts, 'h264_high_352x288_sar12-11.mp4')]
    for columns, want in ((80, ['STREAM', 'CODEC', 'SIZE', 'VERDICT']),
                          (250, ['STREAM', 'CODEC', 'FOURCC', 'SIZE', 'PROFILE', 'LEVEL', 'SAR', 'INTERLACED',
                                 'VERDICT'])):
        _, _, term = on_terminal(opts, files, columns, stdout_too=True)
        header = next((l.split() for l in term.decode().splitlines() if l.startswith('STREAM')), None)
        if header != want:
            fail('table at %d columns: header %r, expected %r' % (columns, header, want))
    check_table_fits(opts)


def shown_width(text):
    """Columns a terminal gives the text: wide East Asian characters two, marks none."""
    return sum(0 if unicodedata.combining(c) else 2 if unicodedata.east_asian_width(c) in 'WF' else 1
               for c in text)


def check_table_fits(opts):
    """On a terminal narrower than the compact table every row fits it, each
    path keeps its file name's end, and each verdict's reason is whole in the
    note under its row; remedies stay whole lines."""
    folder = fresh(os.path.join(opts.scratch, 'narrow'))
    hostile = ('cafe\u0301 x' * 8 + ' \u65e5\u672c\u8a9e\u306e\u9577\u3044\u540d\u524d' * 6 + '.mp4').encode()
    put(folder, hostile, sample(opts, 'h264_rotated90_4096x2304.mp4'))
    files = [sample(opts, n) for n in ('h264_rotated90_4096x2304.mp4', 'multi_bad_streams_320x240.mkv',
                                         os.path.join('raw', 'aac_he_v2_24000_48000_mono.mp4a'))]
    files.append(os.path.join(folder, hostile.decode()))
    streams = [(f['file'], s) for f in json_lines(run(opts, ['--json'] + files), 'narrow')[:-1] for s in f['streams']]
    if len(streams) != 7:
        fail('narrow: %d streams, expected 7' % len(streams))
    for columns in (80, 60, 40):
        _, _, term = on_terminal(opts, files, columns, stdout_too=True, exit_code=1)  # streams that will not play
        lines = term.decode().replace('\r\n', '\n').split('\n')
        table = [l for l in lines if l.strip() and not l.startswith(('    remedy: ', '    log: ', 'svcp-probe: '))]
        wide = [l for l in table if shown_width(l) > columns]
        if wide:
            fail('table at %d columns: rows wider than the terminal: %r' % (columns, wide))
        remedies = [l[len('    remedy: '):] for l in lines if l.startswith('    remedy: ')]
        if len(remedies) != 3 or any(' && ffmpeg -n ' not in r or not r.endswith(('.mp4', '.mkv', ".mp4'", ".mkv'"))
                                     for r in remedies):
            fail('table at %d columns: remedies not whole: %r' % (columns, remedies))
        text = ''.join(''.join(lines).split())
        for path, s in streams:
            where = '%s#%d' % (path, s['index']) if not path.endswith('.mp4a') else path
            tail = where[where.rindex('.'):]
            cells = [l.split('  ')[0] for l in lines if l and not l.startswith(' ')]
            if not any(c == where or '\u2026' in c and where.startswith(c.split('\u2026')[0]) and
                       where.endswith(c.split('\u2026', 1)[1]) and c.endswith(tail) for c in cells):
                fail('table at %d columns: no row names %r by its end %r: %r' % (columns, where, tail, cells))
            if s['reason'] and ''.join(s['reason'].split()) not in text:
                fail('table at %d columns: reason %r not whole' % (columns, s['reason']))


def check_options(opts):
    ts = sample(opts, 'h264_main_320x240.ts')
    folder = fresh(os.path.join(opts.scratch, 'options'))
    for i in range(6):
        put(folder, b'f%d.ts' % i, ts)
    for args in (['-j4', '-r', folder], ['--jobs=4', '-r', folder], ['-rj', '4', folder], ['-rj4', folder],
                 [folder, '-r', '-j', '4']):
        p = run(opts, ['--json'] + args)
        if p.returncode != 0 or json_lines(p, str(args))[-1]['summary'].get('walk', {}).get('jobs') != 4:
            fail('%s: exit %d, not an audit on 4 jobs\n%s' % (args, p.returncode, p.stderr.decode()))
    # Values that overflow or mean nothing: a limit past the address space
    # (which would set none), a deadline no file can keep.
    for args in (['--bogus', ts], ['-x', ts], ['-j', '0', ts], ['--jobs'], [], ['--fourcc', 'ABCD', ts],
                 ['--max-memory', '18446744073709551615', ts], ['--max-memory', '129T', ts],
                 ['--max-memory', '63M', ts], ['--timeout', '1e-9', ts], ['--timeout', '0.09', ts],
                 ['-j', '18446744073709551617', ts]):
        p = run(opts, args)
        err = p.stderr.decode().splitlines()
        if p.returncode != 2 or len(err) != 2 or not err[0].startswith('svcp-probe: ') or '--help' not in err[1]:
            fail('usage error %s: exit %d, stderr %r' % (args, p.returncode, err))
        if p.stdout:
            fail('usage error %s: wrote to stdout' % args)
    for opt in ('--json', '--help', '--recursive', '--caps'):
        p = run(opts, [opt + '=1', ts])
        err = p.stderr.decode().splitlines()
        if p.returncode != 2 or not err or err[0] != "svcp-probe: option '%s' takes no value" % opt:
            fail('%s=1: exit %d, stderr %r' % (opt, p.returncode, err))
    # A write that fails is no success, whatever was found.
    if os.path.exists('/dev/full'):
        for args in ([ts], ['--json', ts], ['-r', folder], ['-r', '--json', folder], ['--caps'], ['--help']):
            with open('/dev/full', 'wb') as full:
                p = subprocess.run([opts.probe] + args, stdout=full, stderr=subprocess.PIPE)
            err = p.stderr.decode()
            if p.returncode != 2 or 'svcp-probe: cannot write the output: No space left on device' not in err:
                fail('%s > /dev/full: exit %d, stderr %r' % (args, p.returncode, err))
    check_version(opts)
    # The capability answers first, then the files, then the summary.
    for args in (['--caps', '--json', ts, ts], ['--json', '--caps', ts]):
        p = run(opts, args)
        records = json_lines(p, str(args))
        kinds = [r.get('record') for r in records]
        if kinds != ['caps'] + ['file'] * (len(args) - 2) + ['summary'] or len(records[0].get('caps', [])) < 10:
            fail('%s: records %r' % (args, kinds))
    truncated = os.path.join(opts.scratch, 'truncated.mp4')
    data = open(sample(opts, 'h264_high_352x288_sar12-11.mp4'), 'rb').read()
    open(truncated, 'wb').write(data[:len(data) // 3])
    p = run(opts, [truncated])
    if 'moov atom not found' not in p.stderr.decode():
        fail('truncated MP4: %r lacks libavformat\'s reason' % p.stderr)


def main():
    checks = {'walk': check_walk, 'dump': check_dump, 'jobs': check_jobs, 'names': check_names,
              'terminal': check_terminal, 'options': check_options}
    opts = parse_check_options(checks)
    global ROOT
    ROOT = opts.root
    checks[opts.check](opts)
    return outcome(failures)


if __name__ == '__main__':
    sys.exit(main())
