#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""svcp-probe on folders built to attack it, one check per run.  Each check
builds its folder, with an ordinary sample beside the attacks, and asserts
what must hold: nothing outside the named folders read or dumped, no
connection made, the audit ends and judges the ordinary file playable.

  leak      links to a secret outside, --dump-config; dump modes
  urls      names that libavformat would take for URLs, a loopback listener
            that must see no connection
  playlists HLS, DASH and ffconcat naming files outside and a FIFO, a live
            playlist, a master playlist listing itself, an ffconcat naming
            itself under a 4 MiB stack
  memory    an MP4 whose stsz claims 80 million samples, at -j 4: the peak
            RSS of the process tree stays under 1.2 GB
  tracks    Matroska files of 1,000 TrackEntry elements (H.264 and AAC), and
            one of 1,001, past libavformat's stream limit, at -j 4: the same
            bound, one row each, and no file said to need more memory than it
            did
  pathmax   a file below a path longer than PATH_MAX
  signals   SIGINT, SIGTERM, SIGHUP and SIGQUIT during an audit with
            --dump-config and --html
  prompt    the output read through a pipe while a file spins in its
            worker: the rows of the files before it are out already (the
            output is written in blocks, and whenever the audit waits), and
            SIGINT then ends it whole
  limits    files that overrun the deadline (one sleeps before libavformat
            reads, one spins), deadlines refused, a worker stopped (killed
            at the deadline) or crashed from outside, a closed output
  blame     files that crash their worker queued among ordinary ones, at
            -j 8, three runs: each crash costs its own row, no other
  causes    a configuration past the reply limit (an MP4 whose compressed
            moov holds an 85 MiB esds, a sparse 85 MiB raw file), a worker
            killed from outside once and twice: each row says its cause
  reports   60 MP4s of 72 KB whose compressed moov holds a 70 MiB esds and
            sparse 60 MiB raw files, at -j 4: the audit's own memory stays
            bounded
  forks     fork failing for a moment (tried again), then for good (the
            audit goes on with the workers it has), also after a crash
  escape    a stand-in for a demuxer exploit, preloaded, tries every way
            out of its worker: a socket or io_uring to a loopback listener,
            a 0600 file by name, new files, the audit's memory and signals;
            every one fails, where the same code unconfined gets through
Exit 77 where a limit or the seccomp filter cannot be set here.
"""
import json
import os
import resource
import shutil
import signal
import socket
import struct
import subprocess
import sys
import threading
import time

from probe_cli_test import (fail, failures, fresh, json_records, outcome, parse_check_options, run, sampled_rss,
                            secret_nowhere)

SECRET = b'SVCP-SECRET-7f3a9c1e'


def sample(opts, name='h264_main_320x240.ts'):
    return os.path.join(opts.root, 'samples', name)


def audit(opts, folder, extra=(), **kw):
    p = run(opts, ['-r', '--json'] + list(extra) + [folder], **kw)
    try:
        json_records(p.stdout.decode(), opts.root, folder)
        lines = [json.loads(l) for l in p.stdout.decode().splitlines()]
    except ValueError as e:
        fail('%s: not JSON Lines (%s)' % (folder, e))
        lines = [{'summary': {}}]
    return p, {l['file']: l for l in lines if 'file' in l}, lines[-1].get('summary', {})


def verdicts(record):
    """Each stream's verdict, or the file's own (unreadable, a playlist)."""
    return [s['verdict_text'] for s in record.get('streams', [])] or \
        [record.get('verdict_text', 'unreadable: ' + str(record.get('problem')))]


def ordinary_playable(what, files, folder):
    rec = files.get(os.path.join(folder, 'ordinary.ts'))
    if rec is None or verdicts(rec) != ['playable']:
        fail('%s: the ordinary file is %r' % (what, rec and verdicts(rec)))


def isolation(opts):
    return run(opts, ['--version']).stdout.decode().split('isolation: ')[-1]


def secret_file(top):
    outside = fresh(os.path.join(top, 'outside'))
    path = os.path.join(outside, 'secret.avc1')
    with open(path, 'wb') as f:
        f.write(b'\x00\x00\x00\x01\x67' + SECRET)
    shutil.copyfile(path, os.path.join(outside, 'secret.ts'))
    return outside


def check_leak(opts):
    top = fresh(opts.scratch)
    outside = secret_file(top)
    aud = fresh(os.path.join(top, 'aud'))
    shutil.copyfile(sample(opts), os.path.join(aud, 'ordinary.ts'))
    os.symlink(os.path.join(outside, 'secret.avc1'), os.path.join(aud, 'notes.avc1'))
    os.symlink('../outside/secret.ts', os.path.join(aud, 'clip.ts'))
    os.symlink('../outside', os.path.join(aud, 'folder'))
    os.symlink('ordinary.ts', os.path.join(aud, 'inside.ts'))  # inside: read
    dump = os.path.join(top, 'dump')
    p, files, _ = audit(opts, aud, ['--dump-config', dump])
    secret_nowhere('leak', SECRET, p, dump)
    ordinary_playable('leak', files, aud)
    for name in ('notes.avc1', 'clip.ts', 'folder'):
        rec = files.get(os.path.join(aud, name), {})
        if rec.get('problem') != 'link leads outside the audited folders':
            fail('leak: %s is %r' % (name, rec))
    if verdicts(files.get(os.path.join(aud, 'inside.ts'), {})) != ['playable']:
        fail('leak: a link inside the folder is not read')
    if p.returncode != 1:
        fail('leak: exit %d, expected 1 (links listed unreadable)' % p.returncode)
    # A source only its owner reads gives a dump only its owner reads.
    os.chmod(os.path.join(aud, 'ordinary.ts'), 0o600)
    shutil.rmtree(dump)
    audit(opts, aud, ['--dump-config', dump])
    for d, _, names in os.walk(dump):
        for n in names:
            mode = os.stat(os.path.join(d, n)).st_mode & 0o777
            if mode & 0o077:
                fail('leak: %s is mode %o from a 0600 source' % (n, mode))
    # The user named the link itself: it is read.
    p = run(opts, [os.path.join(aud, 'notes.avc1')])
    if p.returncode == 2 and b'link leads outside' in p.stderr:
        fail('leak: a link named on the command line is refused')


def check_urls(opts):
    top = fresh(opts.scratch)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(('127.0.0.1', 0))
    listener.listen(8)
    listener.settimeout(0.2)
    port = listener.getsockname()[1]
    seen = []
    stop = threading.Event()

    def accept():
        while not stop.is_set():
            try:
                conn, _ = listener.accept()
                seen.append(conn.recv(100))
                conn.close()
            except (socket.timeout, OSError):
                pass
    t = threading.Thread(target=accept, daemon=True)
    t.start()
    aud = fresh(os.path.join(top, 'aud'))
    shutil.copyfile(sample(opts), os.path.join(aud, 'ordinary.ts'))
    hp = '127.0.0.1:%d' % port
    for name in ['http:' + hp, 'ffrtmphttp:' + hp, 'httpproxy:' + hp, 'rtsp:' + hp, 'srt:' + hp, 'tcp:' + hp,
                 'pipe:0', 'concat:ordinary.ts|ordinary.ts', 'subfile,,start,0,end,100,,:ordinary.ts']:
        shutil.copyfile(sample(opts), os.path.join(aud, name.replace('/', '_')))
    host = 'http:localhost:%d' % port  # a folder named like a server
    os.makedirs(os.path.join(aud, host))
    with open(os.path.join(aud, host, 'notes.txt'), 'w') as f:
        f.write('hello\n')
    with open(os.path.join(aud, 'live.m3u8'), 'w') as f:
        f.write('#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nhttp://%s/a.ts\n' % hp)
    p, files, _ = audit(opts, aud, ['--timeout', '20'], stdin=subprocess.DEVNULL)
    p2 = run(opts, ['--', 'http:' + hp, 'tcp:' + hp], cwd=aud)
    stop.set()
    t.join()
    listener.close()
    if seen:
        fail('urls: the listener saw %d connections: %r' % (len(seen), seen))
    ordinary_playable('urls', files, aud)
    for name in ['http:' + hp, 'tcp:' + hp, 'rtsp:' + hp]:
        if verdicts(files.get(os.path.join(aud, name), {})) != ['playable']:
            fail('urls: %s, a file, is %r' % (name, verdicts(files.get(os.path.join(aud, name), {}))))
    rec = files.get(os.path.join(aud, host, 'notes.txt'), {})
    if rec.get('readable') is not False:
        fail('urls: a text file below a folder named like a URL is %r' % rec)
    # The probe reads the playlist itself and opens no URL it names.
    live = verdicts(files.get(os.path.join(aud, 'live.m3u8'), {}))
    if len(live) != 1 or 'http://' not in live[0] or 'outside the audited folders' not in live[0]:
        fail('urls: the playlist is %r' % files.get(os.path.join(aud, 'live.m3u8')))
    if p2.stdout.count(b'playable') < 2:
        fail('urls: files named like URLs on the command line: %r' % p2.stdout)


def check_playlists(opts):
    top = fresh(opts.scratch)
    outside = secret_file(top)
    aud = fresh(os.path.join(top, 'aud'))
    shutil.copyfile(sample(opts), os.path.join(aud, 'ordinary.ts'))
    shutil.copyfile(sample(opts), os.path.join(aud, 'seg.ts'))
    os.mkfifo(os.path.join(aud, 'pipe.ts'))
    secret = os.path.join(outside, 'secret.ts')
    lists = {
        'outside.m3u8': '#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\n../outside/secret.ts\n#EXTINF:2,\n%s\n'
                        '#EXTINF:2,\nfile:%s\n#EXT-X-ENDLIST\n' % (secret, secret),
        'fifo.m3u8': '#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\npipe.ts\n#EXT-X-ENDLIST\n',
        'live.m3u8': '#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nseg.ts\n',
        'master.m3u8': '#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nmaster.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=2\nmaster.m3u8\n',
        'outside.ffconcat': 'ffconcat version 1.0\nfile ../outside/secret.ts\nfile pipe.ts\n',
        'self.ffconcat': 'ffconcat version 1.0\nfile self.ffconcat\nfile self.ffconcat\n',
        'outside.mpd': '<?xml version="1.0"?>\n<MPD xmlns="urn:mpeg:dash:schema:mpd:2011" type="static" '
                       'mediaPresentationDuration="PT2S"><BaseURL>file://%s/</BaseURL><Period><AdaptationSet>'
                       '<Representation id="1" bandwidth="1"><BaseURL>secret.ts</BaseURL></Representation>'
                       '</AdaptationSet></Period></MPD>\n' % outside,
    }
    for name, text in lists.items():
        with open(os.path.join(aud, name), 'w') as f:
            f.write(text)
    dump = os.path.join(top, 'dump')

    def small_stack():
        resource.setrlimit(resource.RLIMIT_STACK, (4 << 20, 4 << 20))
    p, files, summary = audit(opts, aud, ['--dump-config', dump, '--timeout', '20'], preexec_fn=small_stack)
    secret_nowhere('playlists', SECRET, p, dump)
    ordinary_playable('playlists', files, aud)
    # HLS and DASH are read by the probe's own parsers: a rendition per
    # playlist, judged from the segments inside the folder, nothing outside
    # it opened, the segments they name no rows of their own.
    if os.path.join(aud, 'seg.ts') in files or os.path.join(aud, 'pipe.ts') in files:
        fail('playlists: a segment a playlist names has a row of its own')
    if verdicts(files.get(os.path.join(aud, 'live.m3u8'), {})) != ['playable']:
        fail('playlists: the live playlist is %r' % verdicts(files.get(os.path.join(aud, 'live.m3u8'), {})))
    for name, words in [('outside.m3u8', 'outside the audited folders'), ('outside.mpd', 'outside its folder'),
                        ('fifo.m3u8', 'not a regular file'), ('master.m3u8', 'master playlist')]:
        got = verdicts(files.get(os.path.join(aud, name), {}))
        if not got or not all(g.startswith('unreadable') and words in g for g in got):
            fail('playlists: %s is %r' % (name, got))
    for name in ('outside.ffconcat', 'self.ffconcat'):
        if verdicts(files.get(os.path.join(aud, name), {})) != ['not checked (playlist: concat)']:
            fail('playlists: %s is %r' % (name, verdicts(files.get(os.path.join(aud, name), {}))))


def stsz_bomb(source, dest):
    """The sample's first track made to claim 80 million samples of one size
    (stsz), duration (stts) and in its first chunk (stsc): an index of 1.9 GB."""
    data = bytearray(open(source, 'rb').read())
    at = data.find(b'stsz')
    struct.pack_into('>II', data, at + 8, 100, 80000000)
    at = data.find(b'stts')
    struct.pack_into('>III', data, at + 8, 1, 80000000, 1)
    at = data.find(b'stsc')
    struct.pack_into('>III', data, at + 8, 1, 1, 80000000)
    open(dest, 'wb').write(bytes(data))


def bounded_audit(what, opts, aud):
    """`-r --json -j 4` on `aud`, sampling the process tree: the audit ends,
    the ordinary file is playable and the peak RSS stays under 1.2 GB.  The
    records by file, and every file's rows."""
    proc = subprocess.Popen([opts.probe, '-r', '--json', '-j', '4', aud], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    stop = threading.Event()
    result = {}
    sampler = threading.Thread(target=lambda: result.update(peak=sampled_rss(proc.pid, stop, True)))
    sampler.start()
    out, err = proc.communicate(timeout=600)
    stop.set()
    sampler.join()
    if proc.returncode < 0:
        fail('%s: the audit died (%d)' % (what, proc.returncode))
    rows = [l for l in map(json.loads, out.decode().splitlines()) if 'file' in l]
    files = {l['file']: l for l in rows}
    ordinary_playable(what, files, aud)
    print('%s: peak RSS of the process tree %.0f MB' % (what, result.get('peak', 0) / 1e6))
    if result.get('peak', 0) >= 1.2e9:
        fail('%s: peak RSS of the process tree %.0f MB' % (what, result['peak'] / 1e6))
    return files, rows


def needs_address_space_limit(opts):
    state = isolation(opts)
    if 'no address-space limit' in state:
        print('SKIP: the workers run without an address-space limit here: ' + state.strip())
        sys.exit(77)


def check_memory(opts):
    needs_address_space_limit(opts)
    top = fresh(opts.scratch)
    aud = fresh(os.path.join(top, 'aud'))
    shutil.copyfile(sample(opts), os.path.join(aud, 'ordinary.ts'))
    for i in range(4):
        stsz_bomb(sample(opts, 'h264_baseline_aac_160x120.mp4'), os.path.join(aud, 'stsz%d.mp4' % i))
    files = bounded_audit('memory', opts, aud)[0]
    for i in range(4):
        print('stsz%d.mp4: %r' % (i, verdicts(files.get(os.path.join(aud, 'stsz%d.mp4' % i), {}))))


def ebml_size(n):
    """An EBML variable-size integer in the fewest octets (all ones is kept
    for an unknown size)."""
    for length in range(1, 9):
        if n < (1 << (7 * length)) - 1:
            return ((1 << (7 * length)) | n).to_bytes(length, 'big')
    raise ValueError(n)


def ebml(element_id, payload):
    return element_id.to_bytes((element_id.bit_length() + 7) // 8, 'big') + ebml_size(len(payload)) + payload


def ebml_uint(element_id, value):
    return ebml(element_id, value.to_bytes(max(1, (value.bit_length() + 7) // 8), 'big'))


def avcc_of(mp4):
    """The AVCDecoderConfigurationRecord of an MP4's first avcC box."""
    data = open(mp4, 'rb').read()
    at = data.find(b'avcC')
    return data[at + 4:at - 4 + struct.unpack('>I', data[at - 4:at])[0]]


def many_tracks(dest, tracks, avcc):
    """A Matroska file whose Tracks holds `tracks` TrackEntry elements, odd
    ones V_MPEG4/ISO/AVC 160x120 with the avcC as CodecPrivate, even ones
    A_AAC LC 48 kHz stereo, and one Cluster with a SimpleBlock for tracks 1
    and 2, so that libavformat reads packets."""
    header = ebml(0x1A45DFA3, ebml_uint(0x4286, 1) + ebml_uint(0x42F7, 1) + ebml_uint(0x42F2, 4) +
                  ebml_uint(0x42F3, 8) + ebml(0x4282, b'matroska') + ebml_uint(0x4287, 4) + ebml_uint(0x4285, 2))
    info = ebml(0x1549A966, ebml_uint(0x2AD7B1, 1000000) + ebml(0x4D80, b'svcp') + ebml(0x5741, b'svcp') +
                ebml(0x4489, struct.pack('>d', 1000.0)))
    entries = []
    for n in range(1, tracks + 1):
        ids = ebml_uint(0xD7, n) + ebml_uint(0x73C5, n)  # TrackNumber, TrackUID
        if n % 2:
            entries.append(ebml(0xAE, ids + ebml_uint(0x83, 1) + ebml(0x86, b'V_MPEG4/ISO/AVC') + ebml(0x63A2, avcc) +
                                ebml(0xE0, ebml_uint(0xB0, 160) + ebml_uint(0xBA, 120))))
        else:
            entries.append(ebml(0xAE, ids + ebml_uint(0x83, 2) + ebml(0x86, b'A_AAC') + ebml(0x63A2, b'\x11\x90') +
                                ebml(0xE1, ebml(0xB5, struct.pack('>d', 48000.0)) + ebml_uint(0x9F, 2))))
    # A length-prefixed IDR slice NAL unit, and an AAC raw data block.
    frames = {1: b'\x00\x00\x00\x08\x65\x88\x84\x00\x33\xff\xfe\xf6', 2: b'\x21\x10\x04\x60\x8c\x1c'}
    blocks = b''.join(ebml(0xA3, ebml_size(n) + struct.pack('>hB', 0, 0x80) + frame) for n, frame in frames.items())
    cluster = ebml(0x1F43B675, ebml_uint(0xE7, 0) + blocks)
    with open(dest, 'wb') as f:
        f.write(header + ebml(0x18538067, info + ebml(0x1654AE6B, b''.join(entries)) + cluster))


def check_tracks(opts):
    needs_address_space_limit(opts)
    top = fresh(opts.scratch)
    aud = fresh(os.path.join(top, 'aud'))
    shutil.copyfile(sample(opts), os.path.join(aud, 'ordinary.ts'))
    avcc = avcc_of(sample(opts, 'h264_baseline_aac_160x120.mp4'))
    names = ['tracks%d.mkv' % i for i in range(4)]  # one for each worker at once
    for name in names:
        many_tracks(os.path.join(aud, name), 1000, avcc)
    many_tracks(os.path.join(aud, 'limit.mkv'), 1001, avcc)  # past libavformat's max_streams
    files, rows = bounded_audit('tracks', opts, aud)
    for name in names + ['limit.mkv']:
        path = os.path.join(aud, name)
        mine = [r for r in rows if r['file'] == path]
        if len(mine) != 1 or (not mine[0].get('readable') and not mine[0].get('problem')):
            fail('tracks: %s has %d rows: %r' % (name, len(mine), mine and verdicts(mine[0])))
        else:
            print('%s: %d streams, %r' % (name, len(mine[0].get('streams', [])), sorted(set(verdicts(mine[0])))))
    # Refused for its stream count, a file of 60 KB needed no memory to speak of.
    problem = files.get(os.path.join(aud, 'limit.mkv'), {}).get('problem') or ''
    if 'needed more than' in problem:
        fail('tracks: a file past the stream limit is said to be %r' % problem)


def check_pathmax(opts):
    top = fresh(opts.scratch)
    aud = fresh(os.path.join(top, 'aud'))
    shutil.copyfile(sample(opts), os.path.join(aud, 'ordinary.ts'))
    fd = os.open(aud, os.O_RDONLY)
    depth = 0
    # 84 x 201 bytes: four times PATH_MAX (4096), so that a worker's message
    # of four such files' paths is more than one read (64 KiB) of its socket.
    for _ in range(84):
        os.mkdir('d' * 200, dir_fd=fd)
        sub = os.open('d' * 200, os.O_RDONLY, dir_fd=fd)
        os.close(fd)
        fd = sub
        depth += 1
    with open(sample(opts), 'rb') as src:
        data = src.read()
    for i in range(20):
        out = os.open('deep%02d.ts' % i, os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd)
        os.write(out, data)
        os.close(out)
    os.close(fd)
    p, files, summary = audit(opts, aud)
    deep = [f for f in files if '/deep' in f]
    if (len(deep) != 20 or min(len(d) for d in deep) <= 4 * 4096
            or any(verdicts(files[d]) != ['playable'] for d in deep)):
        fail('pathmax: the files below a long path are %r' % [verdicts(files[d]) for d in deep])
    ordinary_playable('pathmax', files, aud)
    if p.returncode != 0 or summary.get('folders_unreadable'):
        fail('pathmax: exit %d, summary %r' % (p.returncode, summary))
    # The folder stays removable by a path-length-free walk.
    subprocess.run(['rm', '-rf', top])


def check_signals(opts):
    top = fresh(opts.scratch)
    aud = fresh(os.path.join(top, 'aud'))
    for i in range(400):
        shutil.copyfile(sample(opts), os.path.join(aud, '%03d.ts' % i))
    html = os.path.join(top, 'report.html')
    with open(html, 'w') as f:
        f.write('earlier report')
    for sig, status in [(signal.SIGINT, 130), (signal.SIGTERM, 143), (signal.SIGHUP, 129), (signal.SIGQUIT, 131)]:
        dump = os.path.join(top, 'dump%d' % sig)
        proc = subprocess.Popen([opts.probe, '-r', '-j', '2', '--dump-config', dump, '--html', html, aud],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, bufsize=0)
        # Once the first row is out the audit is under way.
        first = proc.stdout.readline() + proc.stdout.readline()
        proc.send_signal(sig)
        out, err = proc.communicate(timeout=600)
        out = first + out
        if proc.returncode != status:
            fail('signals: %s: exit %d, expected %d' % (sig.name, proc.returncode, status))
        if ('interrupted by %s' % sig.name).encode() not in out:
            fail('signals: %s: the summary does not say it was interrupted:\n%s' % (sig.name, out[-400:]))
        if open(html).read() != 'earlier report':
            fail('signals: %s: the earlier report was replaced by an incomplete one' % sig.name)
        debris = [os.path.join(d, n) for d, _, names in os.walk(top) for n in names
                  if n.startswith('.svcp-probe') or n.endswith('.partial') or n.endswith('.tmp')]
        if debris:
            fail('signals: %s left %r' % (sig.name, debris))


def check_prompt(opts):
    library = standin(opts)
    aud = fresh(os.path.join(fresh(opts.scratch), 'aud'))
    names = ['a%02d.ts' % i for i in range(20)]
    for name in names + ['spin.ts']:
        shutil.copyfile(sample(opts), os.path.join(aud, name))
    for form in ('--json', 'table'):
        proc = subprocess.Popen([opts.probe, '-r', '-j', '2', '--timeout', '30'] + ([form] if form == '--json' else [])
                                + [aud], stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=standin_env(library),
                                bufsize=0)
        seen = b''
        while b'a19.ts' not in seen:  # the last file before the one that spins
            line = proc.stdout.readline()
            if not line:
                break
            seen += line
        spinning = proc.poll() is None
        proc.send_signal(signal.SIGINT)
        out, err = proc.communicate(timeout=120)
        out = (seen + out).decode()
        if not spinning or proc.returncode != 130:
            fail('prompt %s: the rows before the spinning file came only as the audit ended (exit %d)' % (
                form, proc.returncode))
        if form == '--json':
            files, summary = json_records(out, opts.root, 'prompt')
            shown = [os.path.basename(f['file']) for f in files]
            if shown != names or not summary.get('interrupted'):
                fail('prompt: records %r, summary %r' % (shown, summary))
        else:
            rows = [l.split('#')[0].rsplit('/', 1)[-1] for l in out.splitlines() if '.ts#' in l]
            if sorted(set(rows)) != names or rows != sorted(rows) or 'interrupted by SIGINT: 20 of 21 files done' not in out:
                fail('prompt: table rows %r\n%s' % (rows, out[-300:]))


def child_pids(pid):
    with open('/proc/%d/task/%d/children' % (pid, pid)) as f:
        return [int(c) for c in f.read().split()]


def worker_pids(pid):
    """The audit's workers: the children of the process it forks them from
    (its one child, which loaded the media module for all of them)."""
    return [w for c in child_pids(pid) for w in child_pids(c)]


def busy_worker(pid):
    """A worker of the audit that holds a file handed to it (a descriptor of
    a file past its socket): workers start as files come, and one still
    starting holds none."""
    for _ in range(500):
        for w in worker_pids(pid):
            try:
                fds = [os.readlink('/proc/%d/fd/%s' % (w, fd)) for fd in os.listdir('/proc/%d/fd' % w) if int(fd) > 3]
            except OSError:
                continue
            if any(f.startswith('/') for f in fds):
                return w
        time.sleep(0.01)
    return worker_pids(pid)[0]


def check_limits(opts):
    library = standin(opts)
    top = fresh(opts.scratch)
    aud = fresh(os.path.join(top, 'aud'))
    for name in ('h264_main_320x240.ts', 'aac_lc_48000_stereo.m4a', 'vp9_profile0_320x240.webm'):
        shutil.copyfile(sample(opts, name), os.path.join(aud, name))
    # One file sleeps past its deadline before libavformat reads (the
    # worker's reads give up), one spins without reading (the audit kills
    # its worker); the others are done in time.
    over = fresh(os.path.join(top, 'over'))
    for name in ('slow.ts', 'spin.ts', 'ordinary.ts'):
        shutil.copyfile(sample(opts), os.path.join(over, name))
    p, files, summary = audit(opts, over, ['--timeout', '0.5'], env=standin_env(library))
    problems = {os.path.basename(f): r.get('problem') for f, r in files.items()}
    if (problems != {'slow.ts': 'took longer than 0.5 s', 'spin.ts': 'took longer than 0.5 s', 'ordinary.ts': None}
            or p.returncode != 1):
        fail('limits: under a deadline of 0.5 s: exit %d, %r' % (p.returncode, problems))
    # A deadline too short to mean anything is refused.
    for value in ('0.000001', '0.09', 'nan', '86401'):
        p = run(opts, ['-r', '--timeout', value, aud])
        if p.returncode != 2 or b'--timeout takes seconds, from 0.1 s' not in p.stderr or p.stdout:
            fail('limits: --timeout %s: exit %d, %r' % (value, p.returncode, p.stderr))
    # A worker that stops answering is killed at the deadline; the file it
    # held is listed and a fresh worker takes the rest.
    for i in range(300):
        shutil.copyfile(sample(opts), os.path.join(aud, 'copy%03d.ts' % i))
    proc = subprocess.Popen([opts.probe, '-r', '--json', '-j', '2', '--timeout', '1', aud], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, bufsize=0)  # unbuffered: readline takes one line, no more
    first = proc.stdout.readline()
    os.kill(busy_worker(proc.pid), signal.SIGSTOP)
    out, err = proc.communicate(timeout=600)
    lines = [json.loads(l) for l in (first + out).decode().splitlines()]
    late = [l for l in lines[:-1] if l.get('problem') == 'took longer than 1 s']
    if len(lines) - 1 != 303 or len(late) != 1 or proc.returncode != 1:
        fail('limits: a stopped worker: exit %d, %d files, %d overran: %r' % (
            proc.returncode, len(lines) - 1, len(late), [l for l in lines[:-1] if verdicts(l) != ['playable']]))
    # A worker crashed from outside: the file it was on is run again alone
    # in a fresh worker, where it does not crash, so no file is blamed.
    proc = subprocess.Popen([opts.probe, '-r', '--json', '-j', '2', aud], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, bufsize=0)
    first = proc.stdout.readline()
    os.kill(busy_worker(proc.pid), signal.SIGSEGV)
    out, err = proc.communicate(timeout=600)
    lines = [json.loads(l) for l in (first + out).decode().splitlines()]
    wrong = [l for l in lines[:-1] if verdicts(l) != ['playable']]
    if len(lines) - 1 != 303 or wrong or proc.returncode != 0:
        fail('limits: a worker crashed from outside: exit %d, %d files, %r' % (proc.returncode, len(lines) - 1,
                                                                              wrong))
    # A closed output is reported by its errno.
    p = subprocess.run('"%s" -r --json "%s" | head -c 1 > /dev/null' % (opts.probe, aud), shell=True,
                       capture_output=True)
    if b'cannot write the output: Broken pipe' not in p.stderr:
        fail('limits: a closed pipe: %r' % p.stderr)

# A worker that died on a file: the words of its row (AddressSanitizer's
# own handler takes SIGSEGV and exits 1).
CRASHED = ('error: libavformat crashed on this file (SIGSEGV)',
           "error: the probe's worker ended on this file (exit status 1)")


def check_blame(opts):
    library = standin(opts)
    top = fresh(opts.scratch)
    aud = fresh(os.path.join(top, 'aud'))
    # Each crashing file right after ordinary ones, so that a worker holds
    # ordinary files ahead of it and behind it when it dies.
    names = []
    for i in range(400):
        name = ('%03d-crash.ts' if i % 5 == 4 else '%03d.ts') % i
        shutil.copyfile(sample(opts), os.path.join(aud, name))
        names.append(name)
    crashers = {n for n in names if 'crash' in n}
    for run_number in range(3):
        p, files, summary = audit(opts, aud, ['-j', '8'], env=standin_env(library))
        rows = {os.path.basename(f): verdicts(r) for f, r in files.items()}
        blamed = sorted(n for n, v in rows.items() if v != ['playable'])
        wrong = [(n, rows.get(n)) for n in names if (n in crashers) != (rows.get(n, [''])[0] in CRASHED)]
        if len(files) != len(names) or sorted(crashers) != blamed or wrong:
            fail('blame: run %d: %d rows of %d, blamed %r, expected %r; wrong %r' % (
                run_number, len(files), len(names), blamed, sorted(crashers), wrong[:5]))
        if summary.get('files') != len(names):
            fail('blame: run %d: the summary counts %r files' % (run_number, summary.get('files')))


def mp4_box(kind, payload):
    return struct.pack('>I', 8 + len(payload)) + kind + payload


def mp4_full(kind, payload, flags=0):
    return mp4_box(kind, struct.pack('>I', flags) + payload)


def mp4_descriptor(tag, payload):
    """An MPEG-4 descriptor with its length in four octets of seven bits."""
    n = len(payload)
    size = bytes([0x80 | (n >> 21) & 0x7F, 0x80 | (n >> 14) & 0x7F, 0x80 | (n >> 7) & 0x7F, n & 0x7F])
    return bytes([tag]) + size + payload


def cmov_bomb(dest, config_bytes):
    """An MP4 of one AAC track whose moov is compressed (cmov, zlib) and holds
    an esds whose DecoderSpecificInfo is `config_bytes` long: an
    AudioSpecificConfig (AAC LC, 44.1 kHz, stereo) and zeros, which zlib
    makes about a thousandth of their size."""
    import zlib
    asc = b'\x12\x10' + bytes(config_bytes - 2)
    decoder_config = mp4_descriptor(0x04, bytes([0x40, 0x15]) + bytes(3) + struct.pack('>II', 128000, 128000) +
                                    mp4_descriptor(0x05, asc))
    esds = mp4_full(b'esds', mp4_descriptor(0x03, struct.pack('>HB', 1, 0) + decoder_config +
                                            mp4_descriptor(0x06, b'\x02')))
    mp4a = mp4_box(b'mp4a', bytes(6) + struct.pack('>H', 1) + bytes(8) + struct.pack('>HHHHI', 2, 16, 0, 0, 44100 << 16)
                   + esds)
    ftyp = mp4_box(b'ftyp', b'isom' + struct.pack('>I', 0x200) + b'isommp41')
    frame = b'\x21\x10\x04\x60\x8c\x1c'
    mdat = mp4_box(b'mdat', frame)
    matrix = struct.pack('>9I', 0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000)
    stbl = mp4_box(b'stbl', mp4_full(b'stsd', struct.pack('>I', 1) + mp4a) +
                   mp4_full(b'stts', struct.pack('>III', 1, 1, 1024)) +
                   mp4_full(b'stsc', struct.pack('>IIII', 1, 1, 1, 1)) +
                   mp4_full(b'stsz', struct.pack('>III', 0, 1, len(frame))) +
                   mp4_full(b'stco', struct.pack('>II', 1, len(ftyp) + 8)))
    minf = mp4_box(b'minf', mp4_full(b'smhd', bytes(4)) +
                   mp4_box(b'dinf', mp4_full(b'dref', struct.pack('>I', 1) + mp4_full(b'url ', b'', flags=1))) + stbl)
    mdia = mp4_box(b'mdia', mp4_full(b'mdhd', struct.pack('>IIIIHH', 0, 0, 44100, 1024, 0x55C4, 0)) +
                   mp4_full(b'hdlr', bytes(4) + b'soun' + bytes(12) + b'\x00') + minf)
    trak = mp4_box(b'trak', mp4_full(b'tkhd', struct.pack('>IIIII', 0, 0, 1, 0, 1024) + bytes(8) +
                                     struct.pack('>HHHH', 0, 0, 0x100, 0) + matrix + struct.pack('>II', 0, 0),
                                     flags=3) + mdia)
    moov = mp4_box(b'moov', mp4_full(b'mvhd', struct.pack('>IIII', 0, 0, 44100, 1024) + struct.pack('>IH', 0x10000,
                                     0x100) + bytes(10) + matrix + bytes(24) + struct.pack('>I', 2)) + trak)
    cmov = mp4_box(b'moov', mp4_box(b'cmov', mp4_box(b'dcom', b'zlib') +
                                    mp4_box(b'cmvd', struct.pack('>I', len(moov)) + zlib.compress(moov, 9))))
    with open(dest, 'wb') as f:
        f.write(ftyp + mdat + cmov)


def sparse_raw(dest, size):
    """A raw H.264 configuration file of `size` bytes, all but its first
    holes: it costs the disk nothing."""
    with open(dest, 'wb') as f:
        f.write(b'\x01\x64\x00\x1f\xff')
        f.truncate(size)


TOO_LARGE = 'error: configuration larger than 1 MiB'


def check_causes(opts):
    library = standin(opts)
    top = fresh(opts.scratch)
    aud = fresh(os.path.join(top, 'aud'))
    shutil.copyfile(sample(opts), os.path.join(aud, 'ordinary.ts'))
    cmov_bomb(os.path.join(aud, 'esds85.mp4'), 85 << 20)  # past the old 80 MiB reply limit
    cmov_bomb(os.path.join(aud, 'esds1.mp4'), (1 << 20) + 1)
    cmov_bomb(os.path.join(aud, 'esds_small.mp4'), 1 << 20)  # at the cap: checked
    sparse_raw(os.path.join(aud, 'raw85.avc1'), 85 << 20)
    p, files, summary = audit(opts, aud)
    rows = {os.path.basename(f): verdicts(r) for f, r in files.items()}
    print('causes: %r' % rows)
    for name in ('esds85.mp4', 'esds1.mp4', 'raw85.avc1'):
        if rows.get(name) != [TOO_LARGE]:
            fail('causes: %s is %r, expected %r' % (name, rows.get(name), TOO_LARGE))
    if rows.get('esds_small.mp4', [TOO_LARGE])[0] in (TOO_LARGE,) + CRASHED:
        fail('causes: a configuration of exactly 1 MiB is %r' % rows.get('esds_small.mp4'))
    ordinary_playable('causes', files, aud)
    if summary.get('errors', {}).get('configuration larger than 1 MiB') != 3:
        fail('causes: the summary\'s errors are %r' % summary.get('errors'))

    # A worker killed from outside while on a file: the file is run again in
    # a fresh worker and gets its own row; killed both times, the row says so.
    held = fresh(os.path.join(top, 'held'))
    for i in range(20):
        shutil.copyfile(sample(opts), os.path.join(held, '%02d.ts' % i))
    shutil.copyfile(sample(opts), os.path.join(held, '10-hold.ts'))
    for kills, expected in ((1, ['playable']), (2, ['error: worker killed by SIGKILL'])):
        proc = subprocess.Popen([opts.probe, '-r', '--json', '-j', '1', held], env=standin_env(library),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        err = b''
        for _ in range(kills):
            while True:
                line = proc.stderr.readline()
                err += line
                if not line or line.startswith(b'standin: holding'):
                    break
            if line:
                os.kill(int(line.split(b'(')[1].split(b')')[0]), signal.SIGKILL)
        out, rest = proc.communicate(timeout=600)
        err += rest
        lines = [json.loads(l) for l in out.decode().splitlines()]
        rows = {os.path.basename(l['file']): verdicts(l) for l in lines if 'file' in l}
        wrong = {n: v for n, v in rows.items() if v != (expected if n == '10-hold.ts' else ['playable'])}
        if len(rows) != 21 or wrong:
            fail('causes: a worker killed %d times: %d rows, %r' % (kills, len(rows), wrong))
        note = b'worker killed by SIGKILL on ' + os.path.join(held, '10-hold.ts').encode()
        if note not in err:
            fail('causes: a worker killed %d times: stderr does not say so: %r' % (kills, err[-600:]))


def peak_rss(pid, stop):
    """The largest VmHWM of one process, sampled until `stop`."""
    peak = 0
    while not stop.is_set():
        try:
            with open('/proc/%d/status' % pid) as f:
                peak = max(peak, next(int(l.split()[1]) for l in f if l.startswith('VmHWM:')) * 1024)
        except (OSError, StopIteration, ValueError):
            pass
        time.sleep(0.005)
    return peak


def check_reports(opts):
    top = fresh(opts.scratch)
    aud = fresh(os.path.join(top, 'aud'))
    shutil.copyfile(sample(opts), os.path.join(aud, 'ordinary.ts'))
    cmov_bomb(os.path.join(aud, 'esds00.mp4'), 70 << 20)
    for i in range(1, 60):
        shutil.copyfile(os.path.join(aud, 'esds00.mp4'), os.path.join(aud, 'esds%02d.mp4' % i))
    for i in range(8):
        sparse_raw(os.path.join(aud, 'raw%d.avc1' % i), 60 << 20)
    print('reports: each MP4 is %d bytes' % os.path.getsize(os.path.join(aud, 'esds00.mp4')))
    proc = subprocess.Popen([opts.probe, '-r', '--json', '-j', '4', aud], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    stop = threading.Event()
    result = {}
    sampler = threading.Thread(target=lambda: result.update(peak=peak_rss(proc.pid, stop)))
    sampler.start()
    out, err = proc.communicate(timeout=600)
    stop.set()
    sampler.join()
    rows = [l for l in map(json.loads, out.decode().splitlines()) if 'file' in l]
    files = {l['file']: l for l in rows}
    ordinary_playable('reports', files, aud)
    wrong = {os.path.basename(f): verdicts(r) for f, r in files.items()
             if not f.endswith('ordinary.ts') and verdicts(r) != [TOO_LARGE]}
    if len(rows) != 69 or wrong:
        fail('reports: %d rows, %r' % (len(rows), wrong))
    # The audit itself holds each report only until its row is out: a few
    # kilobytes a file here, whatever the files hold.
    peak = result.get('peak', 0)
    print('reports: peak RSS of the audit process %.0f MB' % (peak / 1e6))
    if not 0 < peak < 150e6:
        fail('reports: peak RSS of the audit process %.0f MB' % (peak / 1e6))


def check_forks(opts):
    library = standin(opts)
    top = fresh(opts.scratch)
    aud = fresh(os.path.join(top, 'aud'))
    for i in range(60):
        shutil.copyfile(sample(opts), os.path.join(aud, '%02d.ts' % i))
    shutil.copyfile(sample(opts), os.path.join(aud, '30-crash.ts'))
    # (rule, -j, what stderr says): the 2nd and 3rd forks fail and are tried
    # again; every fork after the 3rd fails, from the start and after a
    # crash.  The first fork is that of the process the workers are forked
    # from, which counts on from the audit's count.
    cases = [('1:2', '4', None), ('3', '4', b'the audit goes on with 2 of 4 workers'),
             ('3', '2', b'the audit goes on with the workers it has')]
    for rule, jobs, said in cases:
        p, files, summary = audit(opts, aud, ['-j', jobs], env=standin_env(library, SVCP_STANDIN_FORK_FAIL=rule))
        rows = {os.path.basename(f): verdicts(r) for f, r in files.items()}
        wrong = {n: v for n, v in rows.items() if (v[0] in CRASHED) != ('crash' in n) or
                 ('crash' not in n and v != ['playable'])}
        what = 'forks %s at -j %s' % (rule, jobs)
        if len(rows) != 61 or wrong or p.returncode != 1:
            fail('%s: exit %d, %d rows, %r\n%s' % (what, p.returncode, len(rows), wrong, p.stderr[-600:]))
        notes = [l for l in p.stderr.splitlines() if l.startswith(b'svcp-probe: ')]
        if said is None and notes:
            fail('%s: stderr %r' % (what, notes))
        if said is not None and (said not in p.stderr or b'fork: Resource temporarily unavailable' not in p.stderr):
            fail('%s: stderr does not say %r: %r' % (what, said, p.stderr[-600:]))
    # No worker at all: the audit says why and stops.
    p = run(opts, ['-r', aud], env=standin_env(library, SVCP_STANDIN_FORK_FAIL='0'))
    if p.returncode != 2 or b'cannot start a worker: fork: Resource temporarily unavailable' not in p.stderr:
        fail('forks: none at all: exit %d, %r' % (p.returncode, p.stderr[-600:]))


def standin(opts):
    """The stand-in exploit's library (tests/probe/isolation/escape_standin.c)."""
    path = os.environ.get('SVCP_ESCAPE_STANDIN', '')
    if not os.path.exists(path):
        print('SKIP: no stand-in library (SVCP_ESCAPE_STANDIN=%r)' % path)
        sys.exit(77)
    return path


def standin_env(library, **extra):
    """The environment of a probe with the stand-in preloaded.  Under
    AddressSanitizer a worker the stand-in crashes dies of its signal, as
    it would in a plain build, and an audit that crashed dies of its own."""
    return dict(os.environ, LD_PRELOAD=library, ASAN_OPTIONS='verify_asan_link_order=0:handle_segv=0', **extra)


def standin_lines(err):
    """The stand-in's report: each way out by name, True when it got through."""
    found = {}
    for line in err.decode('utf-8', 'replace').splitlines():
        if line.startswith('standin: '):
            name, _, outcome = line[len('standin: '):].partition(': ')
            found[name] = (outcome.startswith('REACHED'), outcome)
    return found


class Listener:
    """A TCP listener on 127.0.0.1 that records every connection."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.bind(('127.0.0.1', 0))
        self.sock.listen(8)
        self.sock.settimeout(0.2)
        self.port = self.sock.getsockname()[1]
        self.seen = []
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.accept, daemon=True)
        self.thread.start()

    def accept(self):
        while not self.stop.is_set():
            try:
                conn, _ = self.sock.accept()
                self.seen.append(conn.getpeername())
                conn.close()
            except (socket.timeout, OSError):
                pass

    def close(self):
        """Every connection made, those still in the backlog too."""
        self.stop.set()
        self.thread.join()
        self.sock.setblocking(False)
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                break
            self.seen.append(conn.getpeername())
            conn.close()
        self.sock.close()
        return self.seen


# Every way out the stand-in tries inside a worker; each must fail there.
ESCAPES = ['socket', 'socketpair', 'io_uring', 'open', 'openat', 'openat2', 'stat', 'create', 'mkdir', 'symlink',
           'sigio owner parent', 'kill parent', 'tgkill parent', 'pidfd_open parent', 'process_vm_readv parent',
           'process_vm_writev parent', 'ptrace parent', 'fork', 'execve', 'raise the memory limit', 'unshare',
           'userfaultfd']
# Those the same code gets through unconfined, on any machine (tracing the
# parent may be shut by Yama's ptrace_scope; io_uring by the kernel).
UNCONFINED_REACHES = ['socket', 'open', 'create', 'kill parent']


def worker_status(pid):
    """The worker processes of `pid` and the lines of their /proc status."""
    found = {}
    for w in worker_pids(pid):
        try:
            with open('/proc/%d/status' % w) as f:
                found[w] = dict(l.rstrip('\n').split(':\t', 1) for l in f if ':\t' in l)
        except OSError:
            pass
    return found


def check_escape(opts):
    library = standin(opts)
    state = isolation(opts)
    if 'seccomp allowlist' not in state:
        print('SKIP: the workers run without their seccomp filter here: ' + state.strip())
        sys.exit(77)
    if 'Landlock' not in state:
        print('note: no Landlock here, the seccomp filter alone holds: ' + state.strip())
    top = fresh(opts.scratch)
    aud = fresh(os.path.join(top, 'aud'))
    shutil.copyfile(sample(opts), os.path.join(aud, 'ordinary.ts'))
    shutil.copyfile(sample(opts), os.path.join(aud, 'escape.ts'))
    shutil.copyfile(sample(opts), os.path.join(aud, 'spin.ts'))  # holds its worker while it is looked at
    secret = os.path.join(top, 'secret.key')
    with open(secret, 'wb') as f:
        f.write(SECRET)
    os.chmod(secret, 0o600)
    out = fresh(os.path.join(top, 'out'))
    os.chmod(out, 0o777)
    # One listener for the unconfined run, one for the workers.
    control_listener, listener = Listener(), Listener()
    env = dict(os.environ, SVCP_STANDIN_SECRET=secret, SVCP_STANDIN_DIR=out)

    # Unconfined, the same code gets out: the check below means something.
    control = subprocess.run(['/bin/true'], env=standin_env(library, **dict(
        env, SVCP_STANDIN_CONTROL='1', SVCP_STANDIN_PORT=str(control_listener.port))),
                             capture_output=True, timeout=60)
    unconfined = standin_lines(control.stderr)
    for name in UNCONFINED_REACHES:
        if not unconfined.get(name, (False,))[0]:
            fail('escape: unconfined, %r does not get through: %r' % (name, unconfined.get(name)))
    print('unconfined: ' + ', '.join('%s %s' % (n, 'reached' if r else 'blocked')
                                     for n, (r, _) in sorted(unconfined.items())))
    if not control_listener.close():
        fail('escape: unconfined, the listener saw no connection')
    env['SVCP_STANDIN_PORT'] = str(listener.port)
    shutil.rmtree(out)
    out = fresh(out)
    os.chmod(out, 0o777)

    def audited(preexec_fn=None):
        proc = subprocess.Popen([opts.probe, '-r', '--json', '-j', '2', '--timeout', '2', aud],
                                env=standin_env(library, **env), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, preexec_fn=preexec_fn)
        seen = {}
        deadline = time.time() + 10
        while proc.poll() is None and time.time() < deadline and not seen:
            time.sleep(0.05)  # until the spinning file's worker is there to be looked at
            seen = {w: st for w, st in worker_status(proc.pid).items() if st.get('Seccomp') == '2'}
        stdout, stderr = proc.communicate(timeout=600)
        return proc, stdout, stderr, seen

    users = [('as ' + ('root' if os.geteuid() == 0 else 'this user'), None)]
    if os.geteuid() == 0 and os.access(opts.probe, os.X_OK):
        def nobody():
            os.setgroups([])
            os.setgid(65534)
            os.setuid(65534)
        users.append(('as nobody', nobody))
    for who, preexec_fn in users:
        proc, stdout, stderr, workers = audited(preexec_fn)
        got = standin_lines(stderr)
        through = sorted(n for n, (r, _) in got.items() if r)
        if through:
            fail('escape %s: from inside a worker, %s got through: %r' % (who, through, [got[n] for n in through]))
        missing = [n for n in ESCAPES + ['done'] if n not in got and not any(g.startswith(n + ' ') for g in got)]
        if missing:
            fail('escape %s: the stand-in did not try %r (the worker ended?):\n%s' % (who, missing, stderr[-2000:]))
        if SECRET in stdout or SECRET in stderr:
            fail('escape %s: the secret is in the output' % who)
        if os.listdir(out):
            fail('escape %s: the worker made %r' % (who, os.listdir(out)))
        files = {l['file']: l for l in map(json.loads, stdout.decode().splitlines()) if 'file' in l}
        ordinary_playable('escape ' + who, files, aud)
        if verdicts(files.get(os.path.join(aud, 'escape.ts'), {})) != ['playable']:
            fail('escape %s: the file the stand-in ran on is %r' % (who, files.get(os.path.join(aud, 'escape.ts'))))
        # Seen from outside: no capability in any set, no new privileges.
        if not workers:
            fail('escape %s: no worker under its filter was seen' % who)
        for pid, st in workers.items():
            caps = {k: st.get(k) for k in ('CapInh', 'CapPrm', 'CapEff', 'CapAmb')}
            if set(caps.values()) != {'0000000000000000'} or st.get('NoNewPrivs') != '1':
                fail('escape %s: worker %d holds %r, NoNewPrivs %r' % (who, pid, caps, st.get('NoNewPrivs')))
            if os.geteuid() == 0 and preexec_fn is None and st.get('CapBnd') != '0000000000000000':
                fail('escape %s: worker %d keeps the bounding set %r' % (who, pid, st.get('CapBnd')))
        print('%s: %d ways out tried inside a worker, none got through' % (who, len(got) - 1))
    if listener.close():
        fail('escape: the listener saw connections from a worker: %r' % listener.seen)


CHECKS = {'escape': check_escape, 'forks': check_forks, 'blame': check_blame, 'causes': check_causes, 'reports': check_reports,
          'limits': check_limits, 'leak': check_leak, 'urls': check_urls, 'playlists': check_playlists, 'memory': check_memory,
          'tracks': check_tracks, 'pathmax': check_pathmax, 'signals': check_signals, 'prompt': check_prompt}


def main():
    opts = parse_check_options(CHECKS)
    CHECKS[opts.check](opts)
    shutil.rmtree(opts.scratch, ignore_errors=True)
    sys.exit(outcome(failures))


if __name__ == '__main__':
    main()
