#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""svcp-probe's walk and its outputs against folders built to attack them,
one check per run.  Each check builds its folder, with an ordinary sample
beside the attack, and asserts that nothing outside the named folders is
read, dumped or written, that each bad entry costs its own row and that the
audit ends with its summary.

  swap     links that lead inside while the walk checks them and outside
           while the audit opens them: 300 links through a folder link `sw`
           swapped (RENAME_EXCHANGE) with a link to an outside folder, a
           regular file swapped with a link to an outside file, with and
           without --dump-config
  deep     8,000 nested folders: under a descriptor limit of 1,024 a row for
           the folder too deep, under one that allows them all the file at
           the bottom; the audit's own memory stays small either way
  entries  200,000 entries in one audit, in walk order: the parent's own
           peak RSS stays under 200 MB
  outputs  --html and --dump-config inside an audited folder through a
           planted link are refused; --html's own name being a link is
           replaced, never followed
  specials a socket, a FIFO, a dangling link, a link to nowhere outside and
           (as root) a device node: their own rows, none of them opened
  hup      SIGHUP while the report and the configurations are written
           leaves no temporary file and no partial report
Exit 77 where a check needs what this machine lacks.
"""
import ctypes
import json
import os
import resource
import shutil
import signal
import socket
import stat
import subprocess
import sys
import threading
import time

from probe_cli_test import fail, failures, json_records, outcome, parse_check_options, sampled_rss, secret_nowhere

SKIP = 77
# The source tree, for the records' schema.
ROOT = None
SECRET = b'SVCP-SECRET-5b81d04e'
OUTSIDE = 'link leads outside the audited folders'
CHANGED = 'link changed during the audit: not followed'
NOW_A_LINK = 'a symbolic link put there during the audit, not followed'
FOLDER_CHANGED = 'changed during the audit: a folder on its way is not the one walked'
DANGLING = 'dangling symbolic link: its target does not exist'


def fresh(path):
    subprocess.run(['rm', '-rf', path])  # fts: no depth is too deep for it
    os.makedirs(path)
    return path


def sample(opts, name='h264_main_320x240.ts'):
    return os.path.join(opts.root, 'samples', name)


def records(what, out):
    try:
        json_records(out.decode(), ROOT, what)
        lines = [json.loads(l) for l in out.decode().splitlines()]
    except ValueError as e:
        fail('%s: not JSON Lines (%s)' % (what, e))
        return [], {}
    if not lines or 'summary' not in lines[-1]:
        fail('%s: the audit ends without its summary' % what)
        return [l for l in lines if 'file' in l], {}
    return [l for l in lines if 'file' in l], lines[-1]['summary']


def audit(opts, what, folder, extra=(), **kw):
    p = subprocess.run([opts.probe, '-r', '--json'] + list(extra) + [folder], capture_output=True, timeout=900, **kw)
    if p.returncode < 0 or b'Sanitizer' in p.stderr or b'runtime error' in p.stderr:
        fail('%s: crashed (%d): %s' % (what, p.returncode, p.stderr[-2000:]))
    rows, summary = records(what, p.stdout)
    return p, rows, summary


def verdicts(row):
    return [s['verdict_text'] for s in row.get('streams', [])] or ['unreadable: ' + str(row.get('problem'))]


def ordinary_playable(what, rows, folder):
    mine = [r for r in rows if r['file'] == os.path.join(folder, 'ordinary.ts')]
    if len(mine) != 1 or verdicts(mine[0]) != ['playable']:
        fail('%s: the ordinary file is %r' % (what, [verdicts(r) for r in mine]))


def one_row_each(what, rows):
    seen = [r['file'] for r in rows]
    if len(seen) != len(set(seen)):
        fail('%s: a file has more than one row' % what)


libc = ctypes.CDLL(None, use_errno=True)
AT_FDCWD = -100
RENAME_EXCHANGE = 2


def exchange(a, b):
    if libc.renameat2(AT_FDCWD, a.encode(), AT_FDCWD, b.encode(), RENAME_EXCHANGE) != 0:
        raise OSError(ctypes.get_errno(), 'renameat2 %s %s' % (a, b))


class Swapper:
    """A process that exchanges each pair of names as fast as it can until
    stopped."""

    def __init__(self, pairs):
        self.pairs, self.pid, self.swaps = pairs, 0, 0

    def __enter__(self):
        r, self.w = os.pipe()
        self.pid = os.fork()
        if self.pid == 0:
            os.close(self.w)
            os.set_blocking(r, False)
            n = 0
            while True:
                for a, b in self.pairs:
                    exchange(a, b)
                n += 1
                if n % 1000 == 0:
                    try:
                        if os.read(r, 1) == b'':
                            break
                    except BlockingIOError:
                        pass
            # Each pair back as it was, and the count to the parent.
            if n % 2:
                for a, b in self.pairs:
                    exchange(a, b)
                n += 1
            os._exit(min(n // 1000, 255))
        os.close(r)
        return self

    def __exit__(self, *exc):
        os.close(self.w)
        _, status = os.waitpid(self.pid, 0)
        self.swaps = os.waitstatus_to_exitcode(status) * 1000


def check_swap(opts):
    try:
        probe_folder = fresh(os.path.join(opts.scratch, 'x'))
        exchange(probe_folder, probe_folder)
    except (OSError, AttributeError) as e:
        print('SKIP: no renameat2(RENAME_EXCHANGE) here: %s' % e)
        sys.exit(SKIP)
    top = fresh(opts.scratch)
    outside = fresh(os.path.join(top, 'outside'))
    # Outside: a raw configuration holding the secret, and a media file of
    # another codec than the one inside, so a row read from outside shows.
    with open(os.path.join(outside, 'secret.avc1'), 'wb') as f:
        f.write(b'\x00\x00\x00\x01\x67' + SECRET)
    shutil.copyfile(sample(opts, 'aac_lc_48000_stereo.m4a'), os.path.join(outside, 'secret.ts'))
    spare = fresh(os.path.join(top, 'spare'))
    os.symlink(outside, os.path.join(spare, 'sw'))
    os.symlink(os.path.join(outside, 'secret.ts'), os.path.join(spare, 'file.ts'))
    aud = fresh(os.path.join(top, 'aud'))
    shutil.copyfile(sample(opts), os.path.join(aud, 'ordinary.ts'))
    os.makedirs(os.path.join(aud, 'in'))
    shutil.copyfile(sample(opts), os.path.join(aud, 'in', 'secret.ts'))
    shutil.copyfile(sample(opts), os.path.join(aud, 'file.ts'))
    os.symlink('in', os.path.join(aud, 'sw'))
    for n in range(300):
        os.symlink('sw/secret.ts', os.path.join(aud, 'l%03d.ts' % n))
    pairs = [(os.path.join(aud, 'sw'), os.path.join(spare, 'sw')),
             (os.path.join(aud, 'file.ts'), os.path.join(spare, 'file.ts'))]
    allowed = {OUTSIDE, CHANGED, NOW_A_LINK, FOLDER_CHANGED}
    for extra in ([], ['--dump-config', os.path.join(top, 'dump')]):
        what = 'swap%s' % (' with --dump-config' if extra else '')
        refused = 0
        for attempt in range(10):  # an audit of these takes some 50 ms: ten of them meet many swaps
            with Swapper(pairs) as s:
                p, rows, summary = audit(opts, what, aud, extra + ['-j', '4'])
            secret_nowhere(what, SECRET, p, os.path.join(top, 'dump'))
            ordinary_playable(what, rows, aud)
            one_row_each(what, rows)
            for r in rows:
                name = os.path.relpath(r['file'], aud)
                if name == 'ordinary.ts':
                    continue
                got = verdicts(r)
                # The H.264 copy inside; the outside file is AAC.
                inside = got == ['playable'] and [st.get('codec') for st in r['streams']] == ['h264']
                if not inside and r.get('problem') not in allowed:
                    fail('%s: %s is %r (%s)' % (what, name, got, ', '.join(st.get('codec') or '-'
                                                                        for st in r.get('streams', []))))
                if name.startswith('sw/') and name != 'sw/secret.ts':
                    fail('%s: an outside folder was walked: %s' % (what, name))
                refused += not inside
            names = {os.path.relpath(r['file'], aud) for r in rows}
            if not {'l%03d.ts' % n for n in range(300)} <= names or 'file.ts' not in names:
                fail('%s: rows are missing: %d rows' % (what, len(rows)))
            if summary.get('files', 0) + summary.get('folders_unreadable', 0) != len(rows):
                fail('%s: summary %r for %d rows' % (what, summary, len(rows)))
            print('%s: run %d: %d swaps, %d rows, %d refused' % (what, attempt, s.swaps, len(rows), refused))


def measured_audit(opts, what, folder, extra=(), preexec_fn=None):
    """An audit as audit() runs it, with the peak RSS of the audit's own
    process (its workers left out)."""
    proc = subprocess.Popen([opts.probe, '-r', '--json'] + list(extra) + [folder], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, preexec_fn=preexec_fn)
    stop, result = threading.Event(), {}
    sampler = threading.Thread(target=lambda: result.update(peak=sampled_rss(proc.pid, stop, False)))
    sampler.start()
    out, err = proc.communicate(timeout=1800)
    stop.set()
    sampler.join()
    if proc.returncode < 0 or b'Sanitizer' in err or b'runtime error' in err:
        fail('%s: crashed (%d): %s' % (what, proc.returncode, err[-2000:]))
    rows, summary = records(what, out)
    print('%s: exit %d, %d rows, the audit\'s own peak RSS %.0f MB' % (what, proc.returncode, len(rows),
                                                                     result['peak'] / 1e6))
    return proc.returncode, rows, summary, result['peak']


def sanitized(opts):
    """Whether the probe runs under AddressSanitizer, whose memory says
    nothing of the probe's own."""
    p = subprocess.run([opts.probe, '--version'], capture_output=True, text=True)
    return 'Sanitizer' in p.stdout


def descriptor_limit(n):
    def set_it():
        resource.setrlimit(resource.RLIMIT_NOFILE, (n, resource.getrlimit(resource.RLIMIT_NOFILE)[1]))
    return set_it


def check_deep(opts):
    top = fresh(opts.scratch)
    aud = fresh(os.path.join(top, 'aud'))
    shutil.copyfile(sample(opts), os.path.join(aud, 'ordinary.ts'))
    depth = 8000
    fd = os.open(aud, os.O_RDONLY)
    for _ in range(depth):
        os.mkdir('d', dir_fd=fd)
        sub = os.open('d', os.O_RDONLY, dir_fd=fd)
        os.close(fd)
        fd = sub
    with open(sample(opts), 'rb') as src:
        out = os.open('bottom.ts', os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd)
        os.write(out, src.read())
        os.close(out)
    os.close(fd)
    bottom = aud + '/d' * depth + '/bottom.ts'
    # Under 1,024 descriptors: one row for the folder past the limit, the rest read.
    status, rows, summary, peak = measured_audit(opts, 'deep under 1024', aud, preexec_fn=descriptor_limit(1024))
    ordinary_playable('deep under 1024', rows, aud)
    deep = [r for r in rows if 'descriptor limit' in str(r.get('problem'))]
    if status != 1 or len(rows) != 2 or len(deep) != 1 or summary.get('folders_unreadable') != 1:
        fail('deep under 1024: exit %d, %r, summary %r' % (status, [(r['file'][-40:], verdicts(r)) for r in rows],
                                                           summary))
    else:
        print('deep under 1024: %s' % deep[0]['problem'])
    bounded = not sanitized(opts)
    if bounded and peak > 100e6:
        fail('deep under 1024: the audit\'s own peak RSS is %.0f MB' % (peak / 1e6))
    # Where the limit allows every level, the file at the bottom is read.
    hard = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
    if hard != resource.RLIM_INFINITY and hard < depth + 200:
        print('skip the whole depth: the descriptor limit\'s ceiling is %d' % hard)
        return
    status, rows, summary, peak = measured_audit(opts, 'deep', aud, preexec_fn=descriptor_limit(depth + 200))
    ordinary_playable('deep', rows, aud)
    got = {r['file']: verdicts(r) for r in rows}
    if status != 0 or got.get(bottom) != ['playable'] or len(rows) != 2:
        fail('deep: exit %d, the bottom file is %r' % (status, got.get(bottom)))
    if bounded and peak > 100e6:
        fail('deep: the audit\'s own peak RSS is %.0f MB' % (peak / 1e6))


def check_entries(opts):
    if sanitized(opts):
        print('SKIP: the memory of a sanitized build is not the probe\'s own')
        sys.exit(SKIP)
    top = fresh(opts.scratch)
    aud = fresh(os.path.join(top, 'aud'))
    shutil.copyfile(sample(opts), os.path.join(aud, 'ordinary.ts'))
    count = 200000
    small = sample(opts, 'raw/aac_lc_48000_stereo.mp4a')
    if not os.path.exists(small):
        small = sample(opts)
    for n in range(count):  # 200 folders of one copy and its hard links
        d = os.path.join(aud, 'f%03d' % (n // 1000))
        if n % 1000 == 0:
            os.mkdir(d)
            first = shutil.copyfile(small, os.path.join(d, '%06d.mp4a' % n))
        else:
            os.link(first, os.path.join(d, '%06d.mp4a' % n))
    status, rows, summary, peak = measured_audit(opts, 'entries', aud, ['-j', '4'])
    ordinary_playable('entries', rows, aud)
    paths = [r['file'] for r in rows]
    if len(rows) != count + 1 or summary.get('files') != count + 1 or paths != sorted(paths):
        fail('entries: %d rows, summary %r, in walk order: %s' % (len(rows), summary, paths == sorted(paths)))
    # About 100 MB here (a walk entry of some 140 bytes, its path and the
    # lists the audit makes of them), where two lists of them once cost 150.
    if peak > 200e6:
        fail('entries: the audit\'s own peak RSS is %.0f MB for %d entries' % (peak / 1e6, count))


def check_outputs(opts):
    top = fresh(opts.scratch)
    outside = fresh(os.path.join(top, 'outside'))
    victim = os.path.join(outside, 'victim.html')
    with open(victim, 'w') as f:
        f.write('the victim')
    aud = fresh(os.path.join(top, 'aud'))
    shutil.copyfile(sample(opts), os.path.join(aud, 'ordinary.ts'))
    os.makedirs(os.path.join(aud, 'real'))
    os.symlink(outside, os.path.join(aud, 'up'))                  # a folder link planted inside
    os.symlink(victim, os.path.join(aud, 'report.html'))          # a file link planted inside
    os.symlink('../outside', os.path.join(aud, 'real', 'deeper'))  # one more level down
    cases = [['--html', os.path.join(aud, 'report.html')],
             ['--html', os.path.join(aud, 'up', 'victim.html')],
             ['--html', os.path.join(aud, 'real', 'deeper', 'new.html')],
             ['--html', os.path.join(aud, 'real', '..', 'up', 'new.html')],
             ['--dump-config', os.path.join(aud, 'up', 'dump')],
             ['--dump-config', os.path.join(aud, 'real', 'deeper')]]
    for args in cases:
        what = 'outputs %s %s' % (args[0], os.path.relpath(args[1], top))
        p = subprocess.run([opts.probe, '-r'] + args + [aud], capture_output=True, timeout=600)
        err = p.stderr.decode('utf-8', 'replace')
        if p.returncode != 2 or 'symbolic link inside an audited folder' not in err:
            fail('%s: exit %d, %r' % (what, p.returncode, err))
        if args[0] == '--dump-config' and b'playable' not in p.stdout:
            fail('%s: the audit did not go on without the dump' % what)
        if sorted(os.listdir(outside)) != ['victim.html'] or open(victim).read() != 'the victim':
            fail('%s: wrote outside: %r' % (what, os.listdir(outside)))
            with open(victim, 'w') as f:
                f.write('the victim')
            for n in os.listdir(outside):
                if n != 'victim.html':
                    subprocess.run(['rm', '-rf', os.path.join(outside, n)])
    # Inside the audited folder by real folders, or through a link outside
    # it: written, and in the folder the name gives (the exit status is 1
    # for the links planted above, listed unreadable).
    via = os.path.join(top, 'via')
    os.symlink(aud, via)
    for args, made in [(['--html', os.path.join(aud, 'real', 'r.html')], os.path.join(aud, 'real', 'r.html')),
                       (['--html', os.path.join(via, 'real', 's.html')], os.path.join(aud, 'real', 's.html')),
                       (['--dump-config', os.path.join(aud, 'real', 'dump')], os.path.join(aud, 'real', 'dump'))]:
        p = subprocess.run([opts.probe, '-r'] + args + [aud], capture_output=True, timeout=600)
        if p.returncode != 1 or b'cannot write' in p.stderr or not os.path.exists(made) or os.path.islink(made):
            fail('outputs %s: exit %d, %s %s: %r' % (' '.join(args), p.returncode, made,
                                                     'made' if os.path.exists(made) else 'not made', p.stderr))
    # A link of the report's name outside the audited folders is replaced,
    # its target left alone.
    link = os.path.join(top, 'latest.html')
    os.symlink(victim, link)
    p = subprocess.run([opts.probe, '-r', '--html', link, aud], capture_output=True, timeout=600)
    if p.returncode != 1 or b'cannot write' in p.stderr or os.path.islink(link) or open(victim).read() != 'the victim':
        fail('outputs: --html onto a link: exit %d, the link %s, the victim %r' % (
            p.returncode, 'kept' if os.path.islink(link) else 'replaced', open(victim).read()[:20]))


def strace_opens(opts, args, names):
    """The probe's openat calls (and its children's) that name one of `names`;
    None without strace."""
    strace = shutil.which('strace')
    if not strace:
        return None
    log = os.path.join(opts.scratch, 'strace.log')
    subprocess.run([strace, '-f', '-qq', '-e', 'trace=open,openat,openat2', '-o', log, opts.probe] + args,
                   capture_output=True, timeout=600)
    opened = []
    for line in open(log, errors='replace'):
        if any('"%s"' % n in line or '/%s"' % n in line for n in names):
            opened.append(line.strip())
    return opened


def check_specials(opts):
    top = fresh(opts.scratch)
    aud = fresh(os.path.join(top, 'aud'))
    shutil.copyfile(sample(opts), os.path.join(aud, 'ordinary.ts'))
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    here = os.getcwd()
    os.chdir(aud)  # bound by a relative name: a socket's path is limited to 107 bytes
    try:
        listener.bind('socket.ts')
    finally:
        os.chdir(here)
    listener.listen(1)
    os.mkfifo(os.path.join(aud, 'fifo.ts'))
    os.symlink('nothing.ts', os.path.join(aud, 'dangling.ts'))
    os.symlink('/nonexistent-svcp/authorized_keys', os.path.join(aud, 'planted.ts'))
    os.symlink('socket.ts', os.path.join(aud, 'to-socket.ts'))
    want = {'socket.ts': 'not a regular file (a socket)', 'fifo.ts': 'not a regular file',
            'to-socket.ts': 'not a regular file (a socket)', 'dangling.ts': DANGLING, 'planted.ts': OUTSIDE}
    special = ['socket.ts', 'fifo.ts', 'to-socket.ts']
    if os.geteuid() == 0:
        os.mknod(os.path.join(aud, 'tty.ts'), 0o666 | stat.S_IFCHR, os.makedev(5, 0))  # /dev/tty
        os.mknod(os.path.join(aud, 'disk.ts'), 0o666 | stat.S_IFBLK, os.makedev(7, 0))  # a loop device
        want.update({'tty.ts': 'not a regular file (a character device)',
                     'disk.ts': 'not a regular file (a block device)'})
        special += ['tty.ts', 'disk.ts']
    else:
        print('skip the device nodes: not root')
    p, rows, summary = audit(opts, 'specials', aud, stdin=subprocess.DEVNULL)
    ordinary_playable('specials', rows, aud)
    one_row_each('specials', rows)
    got = {os.path.basename(r['file']): r.get('problem') for r in rows if r['file'] != os.path.join(aud, 'ordinary.ts')}
    if got != want:
        fail('specials: %r, expected %r' % (got, want))
    if p.returncode != 1 or summary.get('files') != len(want) + 1:
        fail('specials: exit %d, summary %r' % (p.returncode, summary))
    # Named on the command line: the same reasons, and none of them opened.
    p = subprocess.run([opts.probe, '--json'] + [os.path.join(aud, n) for n in special + ['dangling.ts']],
                       capture_output=True, timeout=600)
    named = {os.path.basename(r['file']): r.get('problem') for r in records('specials named', p.stdout)[0]}
    for n in special + ['dangling.ts']:
        if named.get(n) != want[n]:
            fail('specials: %s named: %r' % (n, named.get(n)))
    opened = strace_opens(opts, ['-r', aud], special)
    if opened is None:
        print('skip: no strace to see what is opened')
    elif opened:
        fail('specials: opened %r' % opened)
    listener.close()


def check_hup(opts):
    """SIGHUP (and SIGINT, SIGTERM, SIGQUIT) as soon as the report's or a
    configuration's file is being written: no temporary file is left, and the
    report is the earlier one or a whole new one."""
    top = fresh(opts.scratch)
    aud = fresh(os.path.join(top, 'aud'))
    for i in range(300):
        shutil.copyfile(sample(opts), os.path.join(aud, '%03d.ts' % i))
    out = fresh(os.path.join(top, 'out'))
    html = os.path.join(out, 'report.html')
    for sig in (signal.SIGHUP, signal.SIGQUIT, signal.SIGINT, signal.SIGTERM):
        for target in ('report', 'dump'):
            with open(html, 'w') as f:
                f.write('earlier report')
            dump = os.path.join(out, 'dump')
            proc = subprocess.Popen([opts.probe, '-r', '-j', '2', '--dump-config', dump, '--html', html, aud],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            sent, deadline = False, time.time() + 120
            while proc.poll() is None and not sent and time.time() < deadline:
                try:
                    fds = [os.readlink('/proc/%d/fd/%s' % (proc.pid, n)) for n in os.listdir('/proc/%d/fd' % proc.pid)]
                except OSError:
                    continue
                # A file being written: of no name, or under a temporary one;
                # the report's once every configuration is out (before the
                # walk a file is made and dropped, to see that one can be).
                writing = [f for f in fds if ('(deleted)' in f or '.svcp-probe' in f) and
                           f.startswith((dump if target == 'dump' else out) + '/')]
                if target == 'report' and writing:
                    try:
                        writing = writing if len(os.listdir(dump)) >= 300 else []
                    except OSError:
                        writing = []
                if writing:
                    proc.send_signal(sig)
                    sent = True
            err = proc.communicate(timeout=600)[1]
            what = 'hup: %s while the %s is written' % (sig.name, target)
            if not sent:
                print('%s: the write was not seen in time (exit %d)' % (what, proc.returncode))
            debris = [os.path.join(d, n) for d, _, names in os.walk(top) for n in names
                      if n.startswith('.svcp-probe') or n.endswith('.partial') or n.endswith('.tmp')]
            if debris:
                fail('%s: left %r' % (what, debris))
                for d in debris:
                    os.unlink(d)
            page = open(html).read()
            if page != 'earlier report' and not (page.startswith('<!DOCTYPE html>') and
                                                 page.rstrip().endswith('</html>')):
                fail('%s: the report is neither the earlier one nor whole' % what)
            if b'Sanitizer' in err:
                fail('%s: %s' % (what, err[-2000:]))
            subprocess.run(['rm', '-rf', dump])


def main():
    checks = {'swap': check_swap, 'deep': check_deep, 'entries': check_entries, 'outputs': check_outputs,
              'specials': check_specials, 'hup': check_hup}
    opts = parse_check_options(checks)
    global ROOT
    ROOT = opts.root
    checks[opts.check](opts)
    subprocess.run(['rm', '-rf', opts.scratch])
    sys.exit(outcome(failures))


if __name__ == '__main__':
    main()
