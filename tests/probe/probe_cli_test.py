#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""svcp-probe from the command line, one check per run:

  expectations  the JSON of every bundled sample against expected_samples.json
  ffprobe       width, height, profile, level, SAR (and audio rate, channels)
                agree with ffprobe wherever both report them
  bad_files     empty, truncated, not media, a folder, no read permission:
                a clear message, exit status 2, no crash
  audit         --recursive over samples plus bad files: summary counts,
                JSON Lines, the same output whatever the thread count
  exit_status   the exit status contract on a table of cases (--fail-on, a
                container not demuxed, unreadable files, an output not written)
  files_from    --files-from with newline and NUL lists, from a file and stdin
  schema        every record of every output form on the samples valid
                against docs/svcp-probe.schema.json (skipped without
                python3-jsonschema)
  verdicts      the bundled samples as a user audits them: oversize and
                header-rejected streams not playable in words, cover art and
                MP3 not checked, AAC channel counts, media named by a FourCC
  remedies      every suggested ffmpeg command (one per file), run by a shell
                on a copy with an awkward name, mends the whole file

`regenerate` rewrites expected_samples.json from the probe's output.
"""
import argparse
import atexit
import functools
import glob
import json
import os
import pwd
import re
import select
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import time
import zlib

# Video keys compared with the expectation; config_bytes and the log as well.
STREAM_KEYS = ['index', 'type', 'codec', 'fourcc', 'media_type', 'config_bytes', 'result', 'result_name',
               'verdict', 'reason', 'width', 'height', 'profile', 'profile_name', 'level', 'level_name', 'sar',
               'interlaced', 'data_partitioned', 'format', 'format_name', 'sample_rate', 'channels', 'log']

# What decides playback beside the profile, compared where the expectation
# has it (expectations written before these keys lack them).
PICTURE_KEYS = ['bit_depth', 'chroma_format', 'rotation', 'transfer', 'primaries', 'hdr']
FILE_KEYS = ['container', 'container_name', 'verdict', 'verdict_stream', 'reason', 'duration']
# Compared where the expectation has them.
STREAM_FACT_KEYS = ['frame_rate', 'bit_rate', 'bit_depth_code', 'source_format']
SCHEMA = 'svcp-probe/2'

failures = []
# The exit status of a check that could not run in full (CTest's SKIP_RETURN_CODE).
SKIPPED = 77
# FFmpeg's programs a check runs besides the probe: where one is missing,
# the check is skipped, saying which.
NEEDS = {'ffprobe': ['ffprobe'], 'bad_files': ['ffmpeg'], 'audit': ['ffmpeg'], 'remedies': ['ffmpeg']}
# Samples that are not media on purpose (unreadable: not media).
NOT_MEDIA = 'samples/not-media/'


def fail(msg):
    failures.append(msg)
    print('FAIL: ' + msg)


def fresh(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def run(opts, args, **kw):
    p = subprocess.run([opts.probe] + args, capture_output=True, timeout=600, **kw)
    if p.returncode < 0 or b'Sanitizer' in p.stderr:
        fail('crashed (%d) on %s: %s' % (p.returncode, args, p.stderr[-2000:]))
    return p


def sampled_rss(pid, stop, tree):
    """The largest VmRSS of `pid` alone, or summed over its tree, sampled."""
    peak = 0
    while not stop.is_set():
        total, todo = 0, [pid]
        while todo:
            p = todo.pop()
            try:
                with open('/proc/%d/status' % p) as f:
                    total += next(int(l.split()[1]) for l in f if l.startswith('VmRSS:')) * 1024
                if tree:
                    for task in os.listdir('/proc/%d/task' % p):
                        with open('/proc/%d/task/%s/children' % (p, task)) as f:
                            todo += [int(c) for c in f.read().split()]
            except (OSError, StopIteration, ValueError):
                pass
        peak = max(peak, total)
        time.sleep(0.005)
    return peak


def secret_nowhere(what, secret, p, *folders):
    """The secret neither in the probe's output nor in a file below the folders."""
    if secret in p.stdout or secret in p.stderr:
        fail('%s: the secret is in the output' % what)
    for folder in folders:
        for d, _, names in os.walk(folder):
            for n in names:
                path = os.path.join(d, n)
                if not os.path.islink(path) and secret in open(path, 'rb').read():
                    fail('%s: the secret is in %s' % (what, path))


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


@functools.lru_cache(maxsize=None)
def schema_validator(root):
    """A validator of docs/svcp-probe.schema.json, or None without python3-jsonschema."""
    try:
        import jsonschema
    except ImportError:
        return None
    schema = json.load(open(os.path.join(root, 'docs', 'svcp-probe.schema.json')))
    cls = jsonschema.validators.validator_for(schema)
    cls.check_schema(schema)
    return cls(schema)


def json_records(text, root=None, what='output'):
    """The JSON Lines of --json: every record parsed (and, given the source
    root and python3-jsonschema, validated against the shipped schema), then
    (file records, the summary) with the summary checked to be the last
    record and the only one."""
    records = [json.loads(line) for line in text.split('\n') if line]  # not splitlines: U+2028
    validator = schema_validator(root) if root else None
    for r in records:
        if r.get('schema') != SCHEMA:
            fail('%s: a record without "schema": %r' % (what, SCHEMA))
        if validator:
            for e in validator.iter_errors(r):
                fail('%s: %s record not valid at %s: %s' % (what, r.get('record'), list(e.absolute_path),
                                                            e.message[:300]))
    kinds = [r.get('record') for r in records]
    # --apply's records come after the audit's summary.
    while kinds and kinds[-1] in ('apply', 'apply_summary'):
        kinds.pop()
        records.pop()
    if not kinds or kinds[-1] != 'summary' or kinds.count('summary') != 1:
        fail('%s: records %r, expected the summary last and once' % (what, sorted(set(kinds))))
        return [r for r in records if r.get('record') == 'file'], {}
    return [r for r in records if r.get('record') == 'file'], records[-1]['summary']


def probe_json(opts):
    p = run_probe(['--json'] + samples(opts.root), opts)
    files, _ = json_records(p.stdout, opts.root, 'samples')
    unreadable = [f['file'] for f in files if not f['readable']]
    if p.returncode != 1 or any(not f.startswith(NOT_MEDIA) for f in unreadable):
        fail('samples: exit %d, unreadable %r\n%s' % (p.returncode, unreadable, p.stderr))
    return files


def expected_errors(opts):
    """The streams whose expected verdict is an error (nothing usable in them)."""
    return {(f['file'], s['index']) for f in json.load(open(opts.expected)) for s in f['streams']
            if s['verdict'] == 'error'}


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
        if a['problem'] != e['problem']:
            fail('%s: problem %r, expected %r' % (name, a['problem'], e['problem']))
        if a['readable'] != e['readable'] or len(a['streams']) != len(e['streams']):
            fail('%s: readable/streams %s/%d, expected %s/%d' %
                 (name, a['readable'], len(a['streams']), e['readable'], len(e['streams'])))
            continue
        for k in FILE_KEYS:
            if k in e and a.get(k) != e[k]:
                fail('%s: %s is %r, expected %r' % (name, k, a.get(k), e[k]))
        for sa, se in zip(a['streams'], e['streams']):
            for k in STREAM_KEYS + [k for k in PICTURE_KEYS + STREAM_FACT_KEYS if k in se]:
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


# Where the probe and ffprobe differ by design, each with its reason; every
# other value both report must agree.
KNOWN_DIFFERENCES = [
    'MPEG-4 Part 2: the record\'s level is profile_and_level_indication; ffprobe gives the level '
    'number, compared through the Simple profile table',
    'VP9: the record\'s level is the bit depth code; ffprobe gives no level',
    'H.263: the record holds no profile or level; ffprobe gives none either',
    'HE-AAC: the record\'s rate is the core rate; ffprobe gives the output rate, compared with '
    'output_sample_rate',
    'SAR: ffprobe shows 1:1 where the stream signals none (no VUI, VP8, VP9); the record has none',
    'header-rejected streams: the record is empty; libavformat\'s fields stand in and are compared',
]


def ffprobe_streams(path, root):
    out = subprocess.run(['ffprobe', '-v', 'error', '-show_streams', '-of', 'json', path],
                         cwd=root, capture_output=True, text=True, check=True).stdout
    return {s['index']: s for s in json.loads(out)['streams']}


def compared_pairs(s, st):
    """(key, probe value, ffprobe value) for one stream."""
    profile, level = expected_from_ffprobe(st)
    if s['verdict'] == 'not checked':
        return [('codec', s['codec'], st['codec_name'])]
    if s['shown_from_libavformat']:
        lav = s['libavformat']
        if s['type'] == 'audio':  # the record still holds the object type it refused
            return [('sample_rate', lav['sample_rate'], int(st['sample_rate'])),
                    ('channels', lav['channels'], st['channels']), ('format', s['format'], profile)]
        return [('width', lav['width'], st['width']), ('height', lav['height'], st['height']),
                ('profile_name', lav['profile_name'], st.get('profile'))]
    if s['type'] == 'audio':
        pairs = [('sample_rate', s['output_sample_rate'] or s['sample_rate'], int(st['sample_rate'])),
                 ('channels', s['channels'], st['channels'])]
        if s['codec'].startswith('wma'):
            return pairs + [('format', s['format'], int(st['codec_tag'], 16))]
        return pairs + [('format', s['format'], profile)]
    sar = st.get('sample_aspect_ratio')
    return [('width', s['width'], st['width']), ('height', s['height'], st['height']),
            ('profile', s['profile'], profile), ('level', s['level'], level),
            ('sar', s['sar'], sar if s['sar'] is not None and sar not in (None, 'N/A', '0:1') else None)]


def check_ffprobe(opts):
    compared = 0
    errors = expected_errors(opts)
    for f in probe_json(opts):
        if not f['readable'] or f['file'].startswith('samples/raw/'):
            continue
        ff = ffprobe_streams(f['file'], opts.root)
        for s in f['streams']:
            where = '%s#%d' % (f['file'], s['index'])
            if s['verdict'] == 'error':
                if (f['file'], s['index']) not in errors:
                    fail('%s: %s' % (where, s['reason']))
                continue
            for key, mine, want in compared_pairs(s, ff[s['index']]):
                if want is None:
                    continue
                compared += 1
                if mine != want:
                    fail('%s: %s is %r, ffprobe says %r' % (where, key, mine, want))
    if compared < 80:
        fail('only %d values compared with ffprobe' % compared)
    print('%d values agree with ffprobe; by design apart:\n  %s' % (compared, '\n  '.join(KNOWN_DIFFERENCES)))


def streams_by_file(files):
    return {(f['file'], s['index']): s for f in files for s in f['streams']}


def copy_samples(opts):
    """samples/ without the scripts that made them (which are not media and
    would make any audit exit 2), under the scratch folder."""
    scratch = os.path.abspath(opts.scratch)
    shutil.rmtree(scratch, ignore_errors=True)
    shutil.copytree(os.path.join(opts.root, 'samples'), os.path.join(scratch, 'samples'),
                    ignore=shutil.ignore_patterns('*.sh', '*.py'))
    return scratch


def check_verdicts(opts):
    """The bundled samples as a user audits them: every verdict in words."""
    scratch = copy_samples(opts)
    p = run_probe(['--recursive', '--json', 'samples'], opts, cwd=scratch)
    if p.returncode != 1:
        fail('audit of samples: exit %d, expected 1 (samples not playable, and not media)' % p.returncode)
    files, summary = json_records(p.stdout, opts.root, 'audit of samples')
    streams = streams_by_file(files)
    # Weak guesses of libavformat with nothing behind them: not media.
    unreadable = {f['file']: f['problem'] for f in files if not f['readable']}
    want_unreadable = {'samples/not-media/vp9_media_segment_without_init.webm': 'not media',
                       'samples/not-media/wma_v2_waveformatex_44100_stereo.bin': 'not media'}
    if unreadable != want_unreadable:
        fail('unreadable samples %r, expected %r' % (unreadable, want_unreadable))
    errors = expected_errors(opts)
    for (name, index), s in streams.items():
        where = '%s#%d' % (name, index)
        if (s['verdict'] == 'error') != ((name, index) in errors) or not s['verdict_text'].startswith(s['verdict']):
            fail('%s: %s' % (where, s['verdict_text']))
        big = s.get('width') and s['largest_picture'] and \
            s['width'] * s['height'] > int(s['largest_picture'].split('x')[0]) * int(s['largest_picture'].split('x')[1])
        if big and (s['refused_by'] != 'largest picture' or 'is larger than the chipset' not in s['reason']):
            fail('%s: oversize but %s' % (where, s['verdict_text']))
        header = s['result'] not in (None, 0, -108) and s['verdict'] != 'error'
        if header and (s['verdict'] != 'not playable' or s['refused_by'] != 'header check' or 'SVCP_' in s['reason']):
            fail('%s: header rejection reads %r' % (where, s['verdict_text']))
    want = {
        ('samples/h264_oversize_7680x4320.mp4', 0): "not playable: 7680x4320 is larger than the chipset's 4096x2160",
        ('samples/vp9_oversize_5120x2880.webm', 0): "not playable: 5120x2880 is larger than the chipset's 4096x2160",
        ('samples/h264_high444_oversize_4352x2176.ts', 0):
            'not playable: H.264 profile 244 (High 4:4:4 Predictive) is rejected by the header check',
        ('samples/h264_lossless_444_64x64.mp4', 0):
            'not playable: H.264 profile 244 (High 4:4:4 Predictive) is rejected by the header check',
        ('samples/vp9_profile3_64x64.webm', 0):
            'not playable: VP9 profile 3 (10/12-bit 4:2:2/4:4:0/4:4:4) is rejected by the header check',
        ('samples/h263p_176x144.mov', 0):
            'not playable: H.263+ (extended picture type, PLUSPTYPE) is rejected by the header check',
        ('samples/raw/aac_main_44100_stereo.mp4a', 0):
            'not playable: audio object type 1 (AAC Main) is rejected by the header check',
        ('samples/aac_main_44100_mono.m4a', 0):
            'not playable: audio object type 1 (AAC Main) is rejected by the header check',
        ('samples/aac_cover_art_44100_mono.m4a', 1): 'not checked (png, cover art)',
        ('samples/h264_mp3_160x120.mp4', 1): 'not checked (mp3)',
        ('samples/h264_mp3_160x120.mp4', 0): 'playable',
        ('samples/mp3_44100_mono.mp3', 0): 'not checked (mp3)',
        ('samples/mpeg4_avi_160x120.divx', 0): 'playable',
        ('samples/hevc_annexb_160x120.h265', 0): 'playable',
        ('samples/aac_latm_48000_stereo.ts', 0): 'playable',
        ('samples/h264_baseline_level1b_128x96.mp4', 0): 'playable',
        # The capability check's refusals in words (its line stays in the log).
        ('samples/mpeg4_gmc_160x120.avi', 0):
            'not playable: MPEG-4 Part 2 global motion compensation with 3 warping points (GMC) is not supported '
            'by this chipset',
        ('samples/h264_high422_320x240.mp4', 0):
            'not playable: H.264 High 4:2:2 (profile 122) is not supported by this chipset',
        ('samples/hevc_rext444_320x240.mp4', 0):
            'not playable: HEVC Format Range Extensions (profile 4: 4:4:4 8-bit) is not supported by this chipset',
        ('samples/h264_main_interlaced_320x240.mkv', 0):
            'not playable: H.264 interlaced coding (frame_mbs_only_flag 0) is not supported by this chipset',
        # Parameter sets in band: avc3 / hev1 records that hold none, a
        # byte stream whose first access unit lost them; none at all is an
        # error, not a refusal.
        ('samples/h264_avc3_inband_320x240.mp4', 0): 'playable',
        ('samples/hevc_hev1_cmaf_320x240.mp4', 0): 'playable',
        ('samples/h264_cut_before_idr_320x240.ts', 0): 'playable',
        ('samples/h264_no_parameter_sets_320x240.ts', 0):
            'error: no H.264 sequence or picture parameter set (SPS, PPS) in the container\'s configuration or '
            'the stream\'s first packets (no bytes to check)',
        # Every WMA format tag goes to the library, which refuses these two.
        ('samples/wmalossless_44100_stereo.asf', 0):
            'not playable: WMA Lossless (format tag 0x0163) is rejected by the header check',
        ('samples/wmavoice_8000_mono.asf', 0):
            'not playable: WMA Voice (format tag 0x000A) is rejected by the header check',
        # VC-1 extradata that opens with the transport packets that carried it.
        ('samples/vc1_advanced_320x240.ts', 0): 'playable',
        # A raw WAVEFORMATEX that raw H.263's probe would take: still WMA.
        ('samples/raw/wma_v2_h263_lookalike_44100_stereo.WMA2', 0): 'playable',
    }
    for key, line in {('samples/h264_high422_320x240.mp4', 0): 'I/MM_SPEC_CHK: H264: not supported profile=122',
                      ('samples/hevc_rext444_320x240.mp4', 0): 'I/MM_SPEC_CHK: HEVC: not supported profile=4'}.items():
        if line not in streams.get(key, {}).get('log', []):
            fail('%s#%d: the library\'s line %r is not in the log' % (key[0], key[1], line))
    # An error is counted apart from the streams that will not play.
    error_reasons = {streams[k]['reason'] for k in errors if k in streams}
    if summary['streams_error'] != len(errors) or error_reasons & set(summary['not_playable']):
        fail('summary: %d errors, not playable %r; expected %d errors apart' %
             (summary['streams_error'], summary['not_playable'], len(errors)))
    # What decides playback, each a field of its own; the verdict on the coded size.
    facts = {
        ('samples/h264_rotated90_4096x2304.mp4', 0): {'rotation': 90, 'bit_depth': 8, 'chroma_format': '4:2:0',
                                                      'refused_by': 'largest picture'},
        ('samples/hevc_main422_10bit_hdr_320x240.mp4', 0): {'bit_depth': 10, 'chroma_format': '4:2:2',
                                                            'transfer': 'smpte2084', 'primaries': 'bt2020',
                                                            'hdr': 'PQ', 'rotation': 0},
        ('samples/vp9_profile3_64x64.webm', 0): {'bit_depth': 10, 'chroma_format': '4:4:4', 'hdr': None},
        # MPEG-TS has no colour description: the VUI of the SPS gives it.
        ('samples/hevc_main10_hlg_320x240.ts', 0): {'bit_depth': 10, 'transfer': 'arib-std-b67', 'hdr': 'HLG',
                                                    'primaries': 'bt2020', 'matrix': 'bt2020nc'},
    }
    for key, want_facts in facts.items():
        got = {k: streams.get(key, {}).get(k) for k in want_facts}
        if got != want_facts:
            fail('%s#%d: %r, expected %r' % (key[0], key[1], got, want_facts))
    containers = {f['file']: f['container'] for f in files}
    if containers.get('samples/h264_high422_matroska_named.webm') != 'matroska,webm':
        fail('container of the .webm: %r' % containers.get('samples/h264_high422_matroska_named.webm'))
    p = run_probe(['samples/raw/aac_he_v2_compatible_24000_48000_mono.mp4a', 'samples/raw/aac_he_24000_48000_stereo.mp4a'],
                  opts)
    rows = p.stdout.splitlines()[1:]
    if 'AAC LC (2) + SBR + PS' not in rows[0] or '+ SBR' in rows[1]:
        fail('backward-compatible SBR not shown: %r' % rows)
    if streams.get(('samples/h264_baseline_level1b_128x96.mp4', 0), {}).get('level_name') != '1b':
        fail('level 1b not shown as 1b')
    for key, text in want.items():
        got = streams.get(key, {}).get('verdict_text')
        if got != text:
            fail('%s#%d: %r, expected %r' % (key[0], key[1], got, text))
    # Rejected by its header in a container without picture sizes: the size
    # still comes from libavformat, and the remedy scales it down.
    s = streams.get(('samples/h264_high444_oversize_4352x2176.ts', 0), {})
    if (s.get('libavformat') or {}).get('width') != 4352 or 'scale=' not in (s.get('remedy') or ''):
        fail('High 4:4:4 in MPEG-TS: size %r, remedy %r' % ((s.get('libavformat') or {}).get('width'), s.get('remedy')))
    # Probed as media, not read whole as a raw configuration.
    for name in ('samples/mpeg4_avi_160x120.divx', 'samples/hevc_annexb_160x120.h265'):
        if streams.get((name, 0), {}).get('libavformat') is None:
            fail('%s: read as a raw configuration' % name)
    # RealAudio's record has no format: PROFILE shows the codec, no bare 0.
    p = run_probe(['samples/raw/ra_cook_44100.cook'], opts)
    header, row = p.stdout.splitlines()[:2]
    at = header.index('PROFILE')
    if row[at:].split('  ')[0] != 'cook':
        fail('RealAudio PROFILE: %r' % row[at:at + 12])
    # Media under a FourCC's name, known by content alone: an MP3 (libavformat's
    # guess is weak) and an M4A named .mp4a, an AVI named .avc1.
    os.makedirs(opts.scratch, exist_ok=True)
    renamed = {'samples/mp3_44100_mono.mp3': 'song.mp4a', 'samples/aac_lc_48000_stereo.m4a': 'clip.mp4a',
               'samples/mpeg4_simple_320x240.avi': 'clip.avc1'}
    for source, name in renamed.items():
        copy = os.path.join(opts.scratch, name)
        shutil.copy(os.path.join(opts.root, source), copy)
        p = run_probe(['--json', copy], opts)
        got = json_records(p.stdout, opts.root, name)[0][0]['streams'][0] if p.stdout.strip() else {}
        if got.get('libavformat') is None:
            fail('%s: read as a raw configuration: %r' % (name, got.get('verdict_text')))
    channels = {'samples/aac_lc_7.1_48000.m4a': (8, 7), 'samples/aac_lc_7.1_48000.aac': (8, 7),
                'samples/aac_pce_hexagonal_48000.m4a': (6, 0), 'samples/aac_pce_hexagonal_48000.aac': (6, 0),
                'samples/raw/ra_cook_44100.cook': (None, None),
                'samples/raw/aac_he_v2_24000_48000_mono.mp4a': (1, 1)}
    for name, (count, code) in channels.items():
        s = streams.get((name, 0), {})
        if (s.get('channels'), s.get('channel_configuration')) != (count, code):
            fail('%s: channels %r, code %r, expected %r, %r' %
                 (name, s.get('channels'), s.get('channel_configuration'), count, code))
    for name in ('samples/raw/aac_he_24000_48000_stereo.mp4a', 'samples/raw/aac_he_v2_24000_48000_mono.mp4a',
                 'samples/raw/aac_he_v2_compatible_24000_48000_mono.mp4a'):
        s = streams.get((name, 0), {})
        if (s.get('sample_rate'), s.get('output_sample_rate'), s.get('sbr_signalling')) != (24000, 48000, 'explicit'):
            fail('%s: rates %r / %r' % (name, s.get('sample_rate'), s.get('output_sample_rate')))
    # Not-checked streams alone never fail a file.
    clean = [n for n in sorted({k[0] for k in streams})
             if all(s['verdict'] in ('playable', 'not checked') for k, s in streams.items() if k[0] == n)]
    p = run_probe(clean, opts, cwd=scratch)
    if p.returncode != 0:
        fail('playable and not-checked files: exit %d\n%s' % (p.returncode, p.stdout))
    p = run_probe(['--recursive', 'samples'], opts, cwd=scratch)
    for text in ('not checked (mp3)', "not playable: 7680x4320 is larger than the chipset's 4096x2160",
                 '48000 Hz, 8 ch', '44100 Hz, -'):
        if text not in p.stdout:
            fail('table lacks %r' % text)


# Where the chipset plays more than 8 bits (HEVC Main 10, VP9 profile 2), a
# remedy keeps the source's depth; elsewhere it writes 8 bits.
DEEP_CODECS = ('hevc', 'vp9')


def mended_as_wanted(before, after, where):
    """A mended video stream: its picture as large as the limit allows in its
    coded orientation, its depth, HDR transfer and rotation kept where the
    chipset plays them."""
    problems = []
    w, h = before.get('width') or before['libavformat']['width'], before.get('height') or before['libavformat']['height']
    lw, lh = (int(x) for x in after['largest_picture'].split('x'))
    if w > h and (w > lw or h > lh):
        scale = min(lw / w, lh / h)
    elif h > w and (w > lh or h > lw):
        scale = min(lh / w, lw / h)
    else:
        scale = 1
    want = (w * scale, h * scale)
    if abs(after['width'] - want[0]) > 2 or abs(after['height'] - want[1]) > 2:
        problems.append('%dx%d became %dx%d, wanted about %dx%d' % (w, h, after['width'], after['height'], *want))
    depth = before.get('bit_depth') or 8
    want_depth = depth if after['codec'] in DEEP_CODECS and depth <= 10 else 8
    # MPEG-4 Part 2 says nothing of its pixels the probe reads (8-bit 4:2:0 but for N-bit).
    if after.get('bit_depth') is not None or after['codec'] != 'mpeg4':
        if after.get('bit_depth') != want_depth:
            problems.append('bit depth %s, wanted %s' % (after.get('bit_depth'), want_depth))
        if after.get('chroma_format') != '4:2:0':
            problems.append('chroma %s' % after.get('chroma_format'))
    if want_depth > 8 and after.get('transfer') != before.get('transfer'):
        problems.append('transfer %s, was %s' % (after.get('transfer'), before.get('transfer')))
    if want_depth == 8 and before.get('hdr') and (after.get('hdr') or after.get('transfer') != 'bt709'):
        problems.append('%s in 8 bits: transfer %s' % (before['hdr'], after.get('transfer')))
    if after.get('rotation') != before.get('rotation'):
        problems.append('rotation %s, was %s' % (after.get('rotation'), before.get('rotation')))
    for p in problems:
        fail('%s: %s' % (where, p))


def check_remedies(opts):
    """Every suggested command, pasted into a shell, mends its whole file:
    every stream playable, the picture as large as the limit allows, the bit
    depth kept where the chipset plays it."""
    scratch = os.path.abspath(opts.scratch)
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    names = []
    for f in probe_json(opts):
        if f['remedy']:
            # A name a shell would otherwise read: quote, space, dollar, leading dash.
            name = "-it's $(touch pwned) " + os.path.basename(f['file'])
            shutil.copy(os.path.join(opts.root, f['file']), os.path.join(scratch, name))
            names.append(name)
    if len(names) < 12:
        fail('only %d samples with a remedy' % len(names))
    before = json_records(run_probe(['--json', '--'] + names, opts, cwd=scratch).stdout, opts.root, 'to mend')[0]
    wanted_extension = {'h264_high422_matroska_named.webm': '.mkv', 'h264_high422_mp4_named.avc1': '.mp4',
                        'multi_bad_streams_320x240.mkv': '.mkv'}
    for f in before:
        bad = [s for s in f['streams'] if s['verdict'] == 'not playable']
        for s in bad:
            if s['remedy'] != f['remedy']:
                fail('%s#%d: remedy %r is not the file\'s %r' % (f['file'], s['index'], s['remedy'], f['remedy']))
        if not f['remedy']:
            if bad:
                fail('%s: no remedy for %r' % (f['file'], [s['reason'] for s in bad]))
            continue
        remedies = os.path.join(scratch, 'svcp-remedies')
        listed = set(os.listdir(remedies)) if os.path.isdir(remedies) else set()
        r = subprocess.run(f['remedy'], shell=True, cwd=scratch, capture_output=True, text=True,
                           stdin=subprocess.DEVNULL)
        if r.returncode != 0:
            fail('%s: %s\n%s' % (f['file'], f['remedy'], r.stderr[-1500:]))
            continue
        out = sorted(set(os.listdir(remedies)) - listed)
        if len(out) != 1 or '.playable.' not in out[0]:
            fail('%s: wrote %r into %s' % (f['file'], out, remedies))
            continue
        out = [os.path.join('svcp-remedies', out[0])]
        base = f['file'].split(') ', 1)[1]
        if base in wanted_extension and not out[0].endswith('.playable' + wanted_extension[base]):
            fail('%s: mended into %s' % (base, out[0]))
        # Run again, it leaves the file it wrote as it is.
        again = subprocess.run(f['remedy'], shell=True, cwd=scratch, capture_output=True, text=True,
                               stdin=subprocess.DEVNULL)
        if again.returncode == 0:
            fail('%s: a second run overwrote %s' % (base, out[0]))
        after = json_records(run_probe(['--json', '--'] + out, opts, cwd=scratch).stdout, opts.root, 'mended')[0][0]
        if len(after['streams']) != len(f['streams']):
            fail('%s: %d streams became %d' % (base, len(f['streams']), len(after['streams'])))
            continue
        for s, t in zip(f['streams'], after['streams']):
            where = '%s#%d' % (base, s['index'])
            if t['verdict'] not in ('playable', 'not checked'):
                fail('%s: after %s: %r' % (where, f['remedy'], t['verdict_text']))
            elif s['verdict'] == 'not playable' and t['type'] == 'video':
                mended_as_wanted(s, t, where)
        print('mended %s (%s)' % (base, '; '.join(s['reason'] for s in bad)))
    if os.path.exists(os.path.join(scratch, 'pwned')):
        fail('a remedy let the shell run part of a file name')


def tiny_png():
    """A 1x1 grey PNG: libavformat opens a lone picture, but it is no media."""
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 1, 1, 8, 0, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(b'\x00\x80')) + chunk(b'IEND', b''))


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
    put('picture.png', tiny_png())
    # What libavformat opens only as text art or a lone image.
    put('art.xb', b'XBIN\x1a' + bytes([80, 0, 25, 0, 16, 0]) + bytes(4000))
    put('art.idf', bytes([4, 0x31, 0x2e, 0x34, 0, 0, 0, 0, 0x4f, 0, 0x15, 0]) + b'\x02\x00' * 2000 + bytes(768))
    put('art.adf', b'\x01' + bytes(192 + 4096) + b'A\x07' * 4000)
    for name in ('one.gif', 'one.apng', 'one.webp'):
        path = os.path.join(scratch, name)
        subprocess.run(['ffmpeg', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc2=size=32x32', '-frames:v', '1',
                        path], check=True)
        bad[path] = None
    bad[os.path.join(scratch, 'folder')] = None
    locked = put('locked.mkv', open(os.path.join(root, 'samples', 'hevc_main_320x240.mkv'), 'rb').read())
    os.chmod(locked, 0)
    return sorted(bad), locked


def world_reachable(path):
    """Whether any user may read path: o+r on it, o+x on every folder above it."""
    path = os.path.realpath(path)
    if not os.stat(path).st_mode & stat.S_IROTH:
        return False
    while path != '/':
        path = os.path.dirname(path)
        if not os.stat(path).st_mode & stat.S_IXOTH:
            return False
    return True


@functools.lru_cache(maxsize=None)
def shared_folder():
    """A fresh folder any user may enter, removed when the test ends; None
    when no temporary folder allows that."""
    for parent in (None, '/tmp', '/var/tmp'):
        folder = tempfile.mkdtemp(prefix='svcp-probe-', dir=parent)
        atexit.register(shutil.rmtree, folder, True)
        os.chmod(folder, 0o755)
        if world_reachable(folder):
            return folder
    return None


def media_module(probe):
    """The media module the probe loads (svcp-probe-media.so), found where
    it lies relative to the probe's folder in the build tree and installed
    (<libdir>/svcp-probe/ beside <bindir>); None when it is not there."""
    top = os.path.dirname(os.path.dirname(os.path.realpath(probe)))
    found = sorted(glob.glob(os.path.join(top, 'lib*', '**', 'svcp-probe', 'svcp-probe-media.so'), recursive=True))
    return found[0] if found else None


@functools.lru_cache(maxsize=None)
def unprivileged_runner(probe):
    """Root reads any file, so a mode of 0 is felt only by an unprivileged
    user, and nobody may not enter a private checkout (a home folder, a
    mktemp -d folder): the probe and the libraries it loads from there run
    from a copy in shared_folder().  Returns the command that runs the copy as
    nobody, or the reason that cannot be done here."""
    setpriv = shutil.which('setpriv')
    if not setpriv:
        return 'running as root without setpriv (util-linux): no way to drop to an unprivileged user'
    try:
        nobody = pwd.getpwnam('nobody')
    except KeyError:
        return 'running as root and there is no unprivileged user "nobody"'
    folder = shared_folder()
    if folder is None:
        return 'no temporary folder that an unprivileged user may enter'
    drop = [setpriv, '--reuid=%d' % nobody.pw_uid, '--regid=%d' % nobody.pw_gid, '--clear-groups']
    p = subprocess.run(drop + ['true'], capture_output=True, text=True)
    if p.returncode != 0:
        return 'setpriv cannot drop to nobody here: ' + p.stderr.strip()
    # The media module lies where the probe looks for it, relative to its
    # own folder (../lib/.../svcp-probe/): the copy goes deep enough below
    # the folder for the module's copy to lie inside it too.
    module = media_module(probe)
    if module is None:
        return 'no media module beside %s' % probe
    below = os.path.relpath(module, os.path.dirname(probe))
    ups = below.split(os.sep).count(os.pardir)
    bin_folder = os.path.join(folder, *(['bin'] * ups))
    os.makedirs(bin_folder, exist_ok=True)
    copy = os.path.join(bin_folder, os.path.basename(probe))
    shutil.copy(probe, copy)
    os.chmod(copy, 0o755)
    module_copy = os.path.normpath(os.path.join(bin_folder, below))
    os.makedirs(os.path.dirname(module_copy), exist_ok=True)
    shutil.copy(module, module_copy)
    for made in (bin_folder, os.path.dirname(module_copy)):
        while made != folder:
            os.chmod(made, 0o755)
            made = os.path.dirname(made)
    os.chmod(module_copy, 0o644)
    # The probe's run path is relative to its own folder: the copy is told
    # where each library the original loads lies, or is given a copy of it.
    library_path = [folder]
    for binary in (probe, module):
        ldd = subprocess.run(['ldd', binary], capture_output=True, text=True, check=True).stdout
        for name, path in re.findall(r'^\s*(\S+) => (/.*) \(0x[0-9a-f]+\)$', ldd, re.M):
            if not world_reachable(path):
                shutil.copy(path, os.path.join(folder, name))
                os.chmod(os.path.join(folder, name), 0o644)
            elif os.path.dirname(path) not in library_path:
                library_path.append(os.path.dirname(path))
    return drop + [shutil.which('env'), 'LD_LIBRARY_PATH=' + ':'.join(library_path), copy]


def as_unprivileged(cmd):
    """cmd ([probe, args...]) run so that a mode of 0 is felt: as nobody when
    running as root, None when that cannot be done.  The files it names must
    be reachable by nobody (shared_folder() is)."""
    if os.geteuid() != 0:
        return cmd
    runner = unprivileged_runner(os.path.abspath(cmd[0]))
    return None if isinstance(runner, str) else runner + cmd[1:]


def probe_locked(probe, locked):
    """The command that probes the file of mode 0, or why it cannot run here."""
    if os.geteuid() == 0:
        runner = unprivileged_runner(probe)
        if isinstance(runner, str):
            return runner
        locked = shutil.copy(locked, shared_folder())
        os.chmod(locked, 0)
    return as_unprivileged([probe, locked])


def check_bad_files(opts):
    scratch = os.path.abspath(opts.scratch)
    bad, locked = make_bad_files(scratch, opts.root)
    for path in bad:
        cmd = [opts.probe, path]
        if path == locked:
            cmd = probe_locked(opts.probe, locked)
            if isinstance(cmd, str):
                opts.skipped = '%s (no read permission) not checked: %s' % (path, cmd)
                print('SKIP: ' + opts.skipped)
                continue
            path = cmd[-1]
        for extra in ([], ['--json']):
            p = subprocess.run(cmd[:-1] + extra + cmd[-1:], capture_output=True, text=True)
            if p.returncode < 0 or 'Sanitizer' in p.stderr:
                fail('%s: crashed (%d)\n%s' % (path, p.returncode, p.stderr[-2000:]))
            if p.returncode != 1:
                fail('%s %s: exit %d, expected 1 (unreadable)' % (path, extra, p.returncode))
            if path not in p.stderr:
                fail('%s: message does not name the file: %r' % (path, p.stderr))
        print('%s -> %s' % (os.path.basename(path), p.stderr.strip()))
    reasons = {os.path.basename(p): subprocess.run([opts.probe, p], capture_output=True, text=True).stderr
               for p in bad if p != locked}
    for name, word in [('empty.mp4', 'empty'), ('folder', 'directory'), ('notes.txt', 'not media'),
                       ('picture.png', 'not media'), ('random.bin', 'not a media file'),
                       ('art.xb', 'not media'), ('art.idf', 'not media'), ('art.adf', 'not media'),
                       ('one.gif', 'not media'), ('one.apng', 'not media'), ('one.webp', 'not media')]:
        if word not in reasons[name]:
            fail('%s: message %r does not say %r' % (name, reasons[name], word))
    # An animation is no lone image: not checked, no failure.
    animation = os.path.join(scratch, 'three.gif')
    subprocess.run(['ffmpeg', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc2=size=32x32', '-frames:v', '3',
                    animation], check=True)
    p = run_probe([animation], opts)
    if p.returncode != 0 or 'not checked (gif)' not in p.stdout:
        fail('three-frame GIF: exit %d\n%s' % (p.returncode, p.stdout))
    # A readable file beside an unreadable one: both reported, the unreadable one fails.
    p = run_probe(['samples/h264_main_320x240.ts', os.path.join(scratch, 'empty.mp4')], opts)
    if p.returncode != 1 or 'playable' not in p.stdout or 'unreadable: empty file' not in p.stdout:
        fail('good + bad file: exit %d\n%s' % (p.returncode, p.stdout))
    # The executable without its media module beside it: it says so, and
    # reads nothing (no module is looked for anywhere else).
    alone = os.path.join(fresh(os.path.join(scratch, 'alone')), 'svcp-probe')
    shutil.copy(opts.probe, alone)
    sample_path = os.path.join(opts.root, 'samples', 'h264_main_320x240.ts')
    ldd = subprocess.run(['ldd', opts.probe], capture_output=True, text=True, check=True).stdout
    env = dict(os.environ, LD_LIBRARY_PATH=':'.join(sorted(set(
        os.path.dirname(path) for path in re.findall(r'=> (/\S+) \(0x', ldd)))))
    p = subprocess.run([alone, sample_path], capture_output=True, text=True, cwd=os.path.dirname(alone), env=env)
    if p.returncode != 2 or 'cannot start a worker: cannot load the media module: ' not in p.stderr:
        fail('probe without its module: exit %d, %r' % (p.returncode, p.stderr))
    p = subprocess.run([alone, '--version'], capture_output=True, text=True, env=env)
    if p.returncode != 0 or 'libavformat (cannot load the media module: ' not in p.stdout:
        fail('probe without its module, --version: exit %d, %r' % (p.returncode, p.stdout))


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
        json_records(p.stdout, opts.root, 'audit -j %s' % jobs)
        runs[jobs] = p.stdout.replace('"jobs":%s,' % jobs, '')
        if p.returncode != 1:
            fail('audit -j %s: exit %d, expected 1 (unreadable files)' % (jobs, p.returncode))
    if len(set(runs.values())) != 1:
        fail('audit output depends on the thread count')
    files, summary = json_records(runs['1'], None, 'audit')
    unreadable = [f for f in files if not f['readable']]
    streams = [s for f in files for s in f['streams']]
    # empty, truncated, notes, picture, random, three text arts, three lone
    # images (the folder is walked), and the samples that are not media
    bad_files = 11
    want_unreadable = bad_files + sum(1 for name in samples(opts.root) if name.startswith(NOT_MEDIA))
    count = lambda v: sum(1 for s in streams if s['verdict'] == v)
    checks = [('files', len(files)), ('files_unreadable', want_unreadable), ('streams', len(streams)),
              ('streams_playable', count('playable')), ('streams_not_playable', count('not playable')),
              ('streams_not_checked', count('not checked')), ('streams_error', count('error'))]
    if len(unreadable) != want_unreadable:
        fail('audit: %d unreadable files, expected %d' % (len(unreadable), want_unreadable))
    for key, want in checks:
        if summary[key] != want:
            fail('audit summary %s = %r, expected %r' % (key, summary[key], want))
    groups = {}
    for s in streams:
        if s['verdict'] == 'not playable':
            groups[s['reason']] = groups.get(s['reason'], 0) + 1
    if summary['not_playable'] != groups or not groups:
        fail('audit not-playable groups %r, expected %r' % (summary['not_playable'], groups))
    if [f['file'] for f in files] != sorted(f['file'] for f in files):
        fail('audit files are not in path order')
    n_samples = len(samples(opts.root))
    if len(files) != n_samples + bad_files:
        fail('audit saw %d files, expected %d' % (len(files), n_samples + bad_files))
    # The table streamed to a pipe: every row's cells start where the
    # header's columns do, whatever a row holds.
    p = run_probe(['--recursive', 'samples'], opts)
    lines = p.stdout.split('\n\n')[0].splitlines()
    starts = [m.start() for m in re.finditer(r'\S+', lines[0])][1:]
    for line in lines[1:]:
        if not line.startswith('    ') and any(line[s - 1:s + 1][:1] != ' ' or line[s:s + 1] in ('', ' ') for s in starts):
            fail('streamed table: a row off the header\'s columns:\n%s\n%s' % (lines[0], line))
            break
    # The readable summary of the same walk.
    p = run_probe(['--recursive', scratch], opts)
    head = 'files:   %d (playable %d, not playable %d, not checked %d, error %d, unreadable %d)' % (
        summary['files'], summary['files_playable'], summary['files_not_playable'], summary['files_not_checked'],
        summary['files_error'], summary['files_unreadable'])
    if head not in p.stdout or 'unreadable:' not in p.stdout:
        fail('audit text summary lacks %r:\n%s' % (head, p.stdout[-1500:]))
    print(p.stdout[p.stdout.index('files:'):])


def made_with_ffmpeg(scratch):
    """Media the probe does not check, made by Debian's ffmpeg: H.264 + AAC in
    NUT (a container it does not demux), MPEG-2 video in MPEG-PS, MP3 alone;
    None without ffmpeg."""
    if not shutil.which('ffmpeg'):
        return None
    made = {}
    for name, args in [('h264_aac.nut', ['-f', 'lavfi', '-i', 'testsrc2=size=64x64:rate=25', '-f', 'lavfi', '-i',
                                         'sine', '-t', '0.2', '-c:v', 'libx264', '-c:a', 'aac']),
                       ('mpeg2.mpg', ['-f', 'lavfi', '-i', 'testsrc2=size=64x64:rate=25', '-t', '0.2', '-c:v',
                                      'mpeg2video'])]:
        path = os.path.join(scratch, name)
        r = subprocess.run(['ffmpeg', '-loglevel', 'error', '-y'] + args + [path], capture_output=True, text=True)
        if r.returncode != 0:
            fail('ffmpeg could not make %s: %s' % (name, r.stderr[-500:]))
        made[name] = path
    return made


def check_exit_status(opts):
    """0 when nothing of the --fail-on classes was found, 1 when something
    was, 2 when the audit could not run or finish; the same for named files,
    --files-from and -r."""
    scratch = os.path.abspath(opts.scratch)
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    made = made_with_ffmpeg(scratch)
    if made is None:
        opts.skipped = 'no ffmpeg to make the NUT and MPEG-2 files'
        return
    empty = os.path.join(scratch, 'empty.mp4')
    open(empty, 'wb').close()
    playlist = os.path.join(scratch, 'list.m3u8')
    open(playlist, 'w').write('#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nsegment0.ts\n#EXT-X-ENDLIST\n')
    ok = os.path.join(opts.root, 'samples/h264_main_320x240.ts')
    refused = os.path.join(opts.root, 'samples/h264_oversize_7680x4320.mp4')
    mp3 = os.path.join(opts.root, 'samples/mp3_44100_mono.mp3')
    cover = os.path.join(opts.root, 'samples/aac_cover_art_44100_mono.m4a')
    folder = os.path.join(scratch, 'folder')
    os.makedirs(folder)
    shutil.copy(ok, folder)
    all_classes = ['--fail-on', 'not-playable,not-checked,unreadable']
    # (what, arguments, exit status)
    cases = [
        ('playable', [ok], 0),
        ('playable, every class', all_classes + [ok], 0),
        ('not playable', [refused], 1),
        ('not playable, not counted', ['--fail-on', 'unreadable,not-checked', refused], 0),
        ('MP3 alone', [mp3], 0),
        ('MP3 alone, not-checked', ['--fail-on', 'not-checked', mp3], 1),
        ('cover art beside AAC, not-checked', ['--fail-on', 'not-checked', cover], 0),
        ('MPEG-2 video', [made['mpeg2.mpg']], 0),
        ('MPEG-2 video, not-checked', ['--fail-on=not-checked', made['mpeg2.mpg']], 1),
        ('NUT', [made['h264_aac.nut']], 0),
        ('NUT, not-checked', ['--fail-on', 'not-checked', made['h264_aac.nut']], 1),
        # a ladder, named as such: its rendition's first segment is missing
        ('playlist of a missing segment, every class', all_classes + [playlist], 1),
        ('playlist of a missing segment, not-playable only', ['--fail-on', 'not-playable', playlist], 0),
        ('empty file', [empty], 1),
        ('empty file, not-playable only', ['--fail-on', 'not-playable', empty], 0),
        ('missing file', [os.path.join(scratch, 'missing.mp4')], 1),
        ('good and empty', [ok, empty], 1),
        ('folder of playable files', ['-r', folder], 0),
        ('folder with an empty file', ['-r', folder, empty], 1),
        ('bad --fail-on', ['--fail-on', 'not-playable,typo', ok], 2),
        ('empty --fail-on', ['--fail-on', '', ok], 2),
        ('a list that is not there', ['--files-from', os.path.join(scratch, 'no-list'), ok], 2),
        ('--html that cannot be written', ['--html', os.path.join(scratch, 'missing-folder', 'r.html'), ok], 2),
        ('--dump-config into a file', ['--dump-config', empty, ok], 2),
    ]
    for what, args, want in cases:
        for form in ([], ['--json']):
            p = run_probe(form + args, opts)
            if p.returncode != want:
                fail('%s %s: exit %d, expected %d\n%s' % (what, form, p.returncode, want, p.stderr[-800:]))
            if want == 2 and not p.stderr.startswith('svcp-probe: '):
                fail('%s %s: exit 2 without a message: %r' % (what, form, p.stderr))
            if form and want != 2:
                json_records(p.stdout, opts.root, what)
        # The same files through --files-from: the same status.
        paths = [a for a in args if os.path.isabs(a)]
        if want != 2 and args[:1] != ['-r'] and len(paths) == len([a for a in args if not a.startswith('-')]):
            options = [a for a in args if a not in paths]
            p = subprocess.run([opts.probe] + options + ['--files-from', '-'], input='\n'.join(paths) + '\n',
                               capture_output=True, text=True)
            if p.returncode != want:
                fail('%s through --files-from: exit %d, expected %d' % (what, p.returncode, want))
    p = run_probe(['--json', made['h264_aac.nut']], opts)
    f = json_records(p.stdout, opts.root, 'NUT')[0][0]
    if (f['verdict_text'], f['streams'], f['verdict_stream']) != ('not checked (container: nut)', [], None):
        fail('NUT: %r' % f)
    p = run_probe(['--json', '--fail-on', 'not-checked', made['mpeg2.mpg'], mp3], opts)
    files, summary = json_records(p.stdout, opts.root, 'MPEG-2')
    if [f['verdict'] for f in files] != ['not checked'] * 2 or summary['found']['not-checked'] != 2 or \
            summary['fail_on'] != ['not-checked']:
        fail('MPEG-2 and MP3: %r, summary %r' % ([f['verdict_text'] for f in files], summary))


def check_files_from(opts):
    """--files-from FILE and - (stdin), newline- and NUL-separated, beside
    named files and -r: every file once, in order, as JSON Lines."""
    scratch = os.path.abspath(opts.scratch)
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(os.path.join(scratch, 'dir'))
    names = ['plain.ts', 'with space.mp4', 'caf\u00e9.mkv', '-dash.webm']
    sources = ['samples/h264_main_320x240.ts', 'samples/h264_oversize_7680x4320.mp4', 'samples/hevc_main_320x240.mkv',
               'samples/vp8_320x240.webm']
    for name, source in zip(names, sources):
        shutil.copy(os.path.join(opts.root, source), os.path.join(scratch, name))
    odd = 'line\nbreak.mp4'  # only a NUL-separated list can name it
    shutil.copy(os.path.join(opts.root, 'samples/h264_high422_320x240.mp4'), os.path.join(scratch, odd))
    shutil.copy(os.path.join(opts.root, 'samples/vp9_profile0_320x240.webm'), os.path.join(scratch, 'dir', 'in.webm'))
    listing = os.path.join(scratch, 'list.txt')
    open(listing, 'w').write('\n'.join(names[1:]) + '\n\n')  # an empty line is skipped
    nul_listing = os.path.join(scratch, 'list0')
    open(nul_listing, 'w').write('\0'.join(names + [odd]) + '\0')

    def audit(args, stdin=None):
        p = subprocess.run([opts.probe, '--json'] + args, cwd=scratch, input=stdin, capture_output=True, text=True)
        files, summary = json_records(p.stdout, opts.root, ' '.join(args))
        return p.returncode, [f['file'] for f in files], summary

    want = names[1:]
    for args, stdin, expect in [
        (['--files-from', 'list.txt'], None, want),
        (['--files-from', '-'], '\n'.join(names[1:]) + '\n', want),
        (['--files-from=-', '-0'], '\0'.join(names + [odd]) + '\0', names + [odd]),
        (['-0', '--files-from', 'list0'], None, names + [odd]),
        (['--null', '--files-from', 'list0'], None, names + [odd]),
        # named files first, then the list's
        (['plain.ts', '--files-from', 'list.txt'], None, ['plain.ts'] + want),
        # with -r a listed folder is walked
        (['-r', '--files-from', '-'], 'dir\nplain.ts\n', ['dir/in.webm', 'plain.ts']),
    ]:
        status, files, summary = audit(args, stdin)
        if files != expect or summary.get('files') != len(expect):
            fail('%s: files %r, expected %r' % (args, files, expect))
        want_status = 1 if any(n in expect for n in ('with space.mp4', odd)) else 0
        if status != want_status:
            fail('%s: exit %d, expected %d' % (args, status, want_status))
    # A newline list cuts the name that holds a newline in two.
    status, files, _ = audit(['--files-from', '-'], odd + '\n')
    if files != odd.split('\n') or status != 1:
        fail('newline list of %r: %r, exit %d' % (odd, files, status))
    # An empty list audits nothing, and says so.
    status, files, summary = audit(['--files-from', '-'], '')
    if status != 0 or files or summary.get('files') != 0:
        fail('empty list: exit %d, %r, %r' % (status, files, summary))
    # The list streams: each record comes out while the list is still being
    # written, through a pipe and through a FIFO named as the list.
    fifo = os.path.join(scratch, 'names.fifo')
    os.mkfifo(fifo)
    for how in ('pipe', 'fifo'):
        args = [opts.probe, '--json', '--files-from', '-' if how == 'pipe' else fifo]
        p = subprocess.Popen(args, cwd=scratch, stdin=subprocess.PIPE if how == 'pipe' else subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        # O_RDWR never waits for the other end, so a probe that never opens
        # the FIFO cannot hang the test.
        writer = p.stdin.fileno() if how == 'pipe' else os.open(fifo, os.O_RDWR)
        try:
            os.write(writer, (names[1] + '\n').encode())
            ready, _, _ = select.select([p.stdout], [], [], 60)
            first = p.stdout.readline() if ready else b''
            if not first or json.loads(first).get('file') != names[1]:
                fail('%s: no record of the first name before the list ended: %r' % (how, first))
            os.write(writer, ('\n'.join(names[2:]) + '\n').encode())
        finally:
            if how == 'pipe':
                p.stdin.close()
                p.stdin = None  # closed: communicate() has nothing to send
            else:
                os.close(writer)
        try:
            rest, err = p.communicate(timeout=120)
        except subprocess.TimeoutExpired:
            p.kill()
            p.communicate()
            fail('%s: the audit did not end with its list' % how)
            continue
        files, summary = json_records((first + rest).decode(), opts.root, 'streamed ' + how)
        if [f['file'] for f in files] != names[1:] or summary.get('files') != 3 or p.returncode != 1:
            fail('%s: %r, exit %d, %r' % (how, [f['file'] for f in files], p.returncode, err[-500:]))
    # A list read in bounded pieces: a name past PATH_MAX, a list that never
    # ends its name, a NUL in a newline list: each costs its own row.
    long_name = 'x' * 70000
    for what, stdin, want in [
        ('a name past PATH_MAX', long_name + '\nplain.ts\n', [('x' * 4096, 'too long'), ('plain.ts', None)]),
        ('no newline ever', long_name, [('x' * 4096, 'too long')]),
        ('a NUL in a newline list', 'plain.ts\0with space.mp4\nplain.ts\n',
         [('plain.ts\0with space.mp4', 'NUL'), ('plain.ts', None)]),
    ]:
        p = subprocess.run([opts.probe, '--json', '--files-from', '-'], cwd=scratch, input=stdin.encode(),
                           capture_output=True)
        files, summary = json_records(p.stdout.decode(), opts.root, what)
        got = [(f['file'], f['reason']) for f in files]
        if len(got) != len(want) or p.returncode != 1 or any(
                g[0] != w[0] or (w[1] is None) != (g[1] is None) or (w[1] and w[1] not in g[1]) for g, w in zip(got, want)):
            fail('%s: %r, exit %d' % (what, [(g[0][:20], g[1]) for g in got], p.returncode))
    # Walked, a NUL-holding name is its own row too, and the folder its first
    # bytes name is no audited folder a link may lead into.
    os.makedirs(os.path.join(scratch, 'aud'))
    os.symlink('../dir', os.path.join(scratch, 'aud', 'l'))
    p = subprocess.run([opts.probe, '--json', '-r', '--files-from', '-'], cwd=scratch, input=b'aud\ndir\0x\n',
                       capture_output=True)
    files, _ = json_records(p.stdout.decode(), opts.root, 'walked NUL')
    got = [(f['file'], f['reason']) for f in files]
    if [g[0] for g in got] != ['aud/l', 'dir\0x'] or 'outside' not in (got[0][1] or '') or 'NUL' not in (got[1][1] or ''):
        fail('walked NUL: %r' % got)
    # The table of a list: row by row, then the summary.
    p = subprocess.run([opts.probe, '--files-from', 'list.txt'], cwd=scratch, capture_output=True, text=True)
    if 'with space.mp4#0' not in p.stdout or '\nfiles:   3 (' not in p.stdout:
        fail('table of a list:\n%s' % p.stdout)
    p = subprocess.run([opts.probe, '-0', 'plain.ts'], cwd=scratch, capture_output=True, text=True)
    if p.returncode != 2 or '--files-from' not in p.stderr:
        fail('-0 without a list: exit %d, %r' % (p.returncode, p.stderr))


def check_schema(opts):
    """Every record of every output form on the bundled samples is valid
    against docs/svcp-probe.schema.json: named files, a walk, a list, the
    capability answers, the version, configurations dumped."""
    if schema_validator(opts.root) is None:
        opts.skipped = 'python3-jsonschema is not installed'
        return
    scratch = copy_samples(opts)
    names = samples(opts.root)
    runs = [
        ('named', ['--json'] + names, None),
        ('walked', ['-r', '--json', 'samples'], None),
        ('listed', ['--json', '--files-from', '-'], '\n'.join(names)),
        ('caps and files', ['--caps', '--json', 'samples/h264_main_320x240.ts'], None),
        ('dumped', ['-r', '--json', '--dump-config', os.path.join(scratch, 'dump'), 'samples'], None),
    ]
    for what, args, stdin in runs:
        p = subprocess.run([opts.probe] + args, cwd=scratch, input=stdin, capture_output=True, text=True)
        files, summary = json_records(p.stdout, opts.root, what)
        if len(files) < 1 or p.returncode not in (0, 1):
            fail('%s: %d files, exit %d' % (what, len(files), p.returncode))
        print('%s: %d file records and the summary valid' % (what, len(files)))
    validator = schema_validator(opts.root)
    for what, args in [('caps', ['--caps', '--json']), ('version', ['--version', '--json'])]:
        p = run_probe(args, opts)
        lines = p.stdout.splitlines()
        if p.returncode != 0 or len(lines) != 1:
            fail('%s: exit %d, %d lines' % (what, p.returncode, len(lines)))
            continue
        record = json.loads(lines[0])
        if record.get('record') != what:
            fail('%s: record %r' % (what, record.get('record')))
        for e in validator.iter_errors(record):
            fail('%s: not valid at %s: %s' % (what, list(e.absolute_path), e.message[:300]))
    # The schema is not a rubber stamp: records that break it are refused.
    sample = json_records(run_probe(['--json', 'samples/h264_main_320x240.ts'], opts).stdout, opts.root)[0][0]
    for broken in [dict(sample, schema='svcp-probe/1'), dict(sample, verdict='fine'),
                   dict(sample, streams=[dict(sample['streams'][0], width=0.5)]),
                   dict(sample, streams=[dict(sample['streams'][0], level_name='')]), dict(sample, extra=1)]:
        if validator.is_valid(broken):
            fail('the schema takes a broken record: %r' % {k: broken[k] for k in broken if broken[k] != sample.get(k)})


def parse_check_options(checks, expected=False):
    """The options of every probe test script: the check to run, the probe,
    the source root and a scratch folder (and the expectation file)."""
    ap = argparse.ArgumentParser()
    ap.add_argument('check', choices=list(checks))
    ap.add_argument('--probe', required=True)
    ap.add_argument('--root', required=True)
    ap.add_argument('--scratch', default='probe-scratch')
    if expected:
        ap.add_argument('--expected', required=True)
    opts = ap.parse_args()
    opts.probe = os.path.abspath(opts.probe)
    opts.scratch = os.path.abspath(opts.scratch)
    return opts


def outcome(failures):
    """The last line and the exit status of a check."""
    print('%d passed, %d failed' % (0 if failures else 1, 1 if failures else 0))
    return 1 if failures else 0


def main():
    checks = {'expectations': check_expectations, 'ffprobe': check_ffprobe, 'bad_files': check_bad_files,
              'audit': check_audit, 'verdicts': check_verdicts, 'remedies': check_remedies,
              'exit_status': check_exit_status, 'files_from': check_files_from, 'schema': check_schema,
              'regenerate': regenerate}
    opts = parse_check_options(checks, expected=True)
    opts.skipped = None
    missing = [tool for tool in NEEDS.get(opts.check, []) if not shutil.which(tool)]
    if missing:
        print('skipped: %s needs %s, not found (apt-get install ffmpeg)' % (opts.check, ' and '.join(missing)))
        return SKIPPED
    checks[opts.check](opts)
    if opts.skipped and not failures:
        print('skipped: ' + opts.skipped)
        return SKIPPED
    return outcome(failures)


if __name__ == '__main__':
    sys.exit(main())
