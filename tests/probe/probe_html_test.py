#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""svcp-probe --html, one check per run, the page loaded in headless Chromium:

  report  the bundled samples: the summary and charts first under a contents
          bar; the page's DOM holds the summary's counts, the not-playable
          reasons with their streams folded after a few, one remedy per
          file, the unreadable files by problem, a table row per stream that
          filters by verdict and codec, the charts (each refused point naming
          its limit, no label under a point); it names no outside source; a
          screenshot is a PNG of the page
  names   names holding markup and script, ESC sequences, CR and newline,
          invalid UTF-8, a 300-byte name, '..' through a symbolic link, line
          separators: each shows as its text, no element or handler comes
          from one, and no script of theirs ran; the link is listed
  write   the file: refused before the audit when it cannot be written, an
          old report replaced whole (its mode kept, a link followed), a page
          for named and listed files too
  spill   an audit whose page outgrows what the probe keeps in memory (its
          rows spilled to files of no name): a table row and a chart entry
          per stream, a list item per failing file and remedy, the same
          page from a second run, nothing left in the page's folder or in
          $TMPDIR

Chromium is found on PATH or in $CHROMIUM; without it 'report' and 'names'
are skipped (exit 77).
"""
import html.parser
import json
import os
import re
import shutil
import stat
import struct
import subprocess
import sys
import tempfile

from probe_audit_test import EMPTY, HOSTILE, fresh, hostile_tree, put, sample
from probe_cli_test import as_unprivileged, fail, failures, json_records, outcome, parse_check_options

SKIP = 77


def run(opts, args):
    p = subprocess.run([opts.probe] + args, capture_output=True)
    err = p.stderr.decode('utf-8', 'replace')
    if p.returncode < 0 or 'Sanitizer' in err or 'runtime error' in err:
        fail('crashed (%d) on %s:\n%s' % (p.returncode, args, err[-2000:]))
    return p


def chromium():
    return os.environ.get('CHROMIUM') or shutil.which('chromium') or shutil.which('chromium-browser')


def browse(opts, page, *what):
    """Chromium's --dump-dom (or --screenshot=...) of the page, headless and offline."""
    profile = tempfile.mkdtemp(prefix='chromium-', dir=opts.scratch)
    cmd = [opts.chromium, '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--user-data-dir=' + profile, '--window-size=1280,2400']
    if hasattr(os, 'geteuid') and os.geteuid() == 0:
        cmd.append('--no-sandbox')  # Chromium will not start as root without it
    p = subprocess.run(cmd + list(what) + ['file://' + os.path.abspath(page)], capture_output=True, timeout=180)
    shutil.rmtree(profile, ignore_errors=True)
    if p.returncode != 0:
        fail('chromium %s: exit %d\n%s' % (what, p.returncode, p.stderr.decode('utf-8', 'replace')[-2000:]))
    return p.stdout.decode('utf-8', 'replace')


class Node:
    def __init__(self, tag, attrs, parent):
        self.tag, self.attrs, self.parent, self.children = tag, dict(attrs), parent, []

    def text(self):
        return ''.join(c if isinstance(c, str) else c.text() for c in self.children)

    def walk(self):
        yield self
        for c in self.children:
            if isinstance(c, Node):
                yield from c.walk()

    def find(self, tag=None, **attrs):
        return [n for n in self.walk() if (tag is None or n.tag == tag) and
                all(n.attrs.get(k.replace('_', '-')) == v for k, v in attrs.items())]

    def by_id(self, id_):
        found = self.find(id=id_)
        return found[0] if found else None


class DomParser(html.parser.HTMLParser):
    VOID = {'area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta', 'source', 'track', 'wbr'}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.root = self.at = Node('#document', [], None)

    def handle_starttag(self, tag, attrs):
        n = Node(tag, attrs, self.at)
        self.at.children.append(n)
        if tag not in self.VOID:
            self.at = n

    def handle_startendtag(self, tag, attrs):
        self.at.children.append(Node(tag, attrs, self.at))

    def handle_endtag(self, tag):
        n = self.at
        while n is not None and n.tag != tag:
            n = n.parent
        if n is not None and n.parent is not None:
            self.at = n.parent

    def handle_data(self, data):
        self.at.children.append(data)


def parse_dom(text):
    p = DomParser()
    p.feed(text)
    p.close()
    return p.root


def audit(opts, folder, page):
    """The audit's summary and files from --json, and the page from --html."""
    p = run(opts, ['-r', '--json', '--html', page, folder])
    json_records(p.stdout.decode('utf-8'), opts.root, folder)
    lines = [json.loads(l) for l in p.stdout.decode('utf-8').split('\n') if l]  # not splitlines: U+2028
    if not os.path.isfile(page):
        fail('--html %s wrote no file: %s' % (page, p.stderr.decode('utf-8', 'replace')))
    return lines[-1]['summary'], lines[:-1], p


def number(dom, id_):
    n = dom.by_id(id_)
    return int(n.text()) if n is not None and n.text().strip().isdigit() else None


def check_page_shape(dom, what):
    """What every page has: the CSP that allows no outside source, nothing
    loaded from anywhere, the charts drawn (so the page's own script ran)."""
    csp = [m.attrs.get('content', '') for m in dom.find('meta') if m.attrs.get('http-equiv') == 'Content-Security-Policy']
    if len(csp) != 1 or "default-src 'none'" not in csp[0] or 'unsafe-inline' in csp[0]:
        fail('%s: Content-Security-Policy %r' % (what, csp))
    for n in dom.walk():
        for k, v in n.attrs.items():
            if k == 'href' and n.tag == 'a' and v.startswith('#') and dom.by_id(v[1:]) is not None:
                continue  # the contents bar and the links to remedies, within the page
            if k in ('src', 'href', 'srcset', 'action', 'xlink:href') or k.startswith('on'):
                fail('%s: <%s %s=%r> loads or runs something' % (what, n.tag, k, v))
    scripts = dom.find('script')
    if len(scripts) != 2 or scripts[0].attrs.get('type') != 'application/json' or 'nonce' not in scripts[1].attrs:
        fail('%s: scripts %r, expected the data and the page\'s own' % (what, [s.attrs for s in scripts]))
    for chart in ('chart-codecs', 'chart-profiles', 'chart-sizes'):
        host = dom.by_id(chart)
        if host is None or not host.find('svg'):
            fail('%s: no chart drawn in #%s' % (what, chart))


def check_report(opts):
    top = fresh(os.path.join(opts.scratch, 'report'))
    page = os.path.join(top, 'report.html')
    # The samples, and unreadable files of two problems to group.
    folder = os.path.join(top, 'samples')
    shutil.copytree(os.path.join(opts.root, 'samples'), folder)
    for name, data in (('empty.mp4', b''), ('empty.mkv', b''), ('notes.mp4', b'plain words\n')):
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)
    summary, files, p = audit(opts, folder, page)
    dom = parse_dom(browse(opts, page, '--dump-dom'))
    check_page_shape(dom, 'samples')
    want = {'streams': summary['streams'], 'files': summary['files']}
    for key in ('playable', 'not_playable', 'not_checked', 'error'):
        want['streams-' + key.replace('_', '-')] = summary['streams_' + key]
    for key in ('playable', 'not_playable', 'not_checked', 'error', 'unreadable'):
        want['files-' + key.replace('_', '-')] = summary['files_' + key]
    want['headline-not-playable'] = summary['streams_not_playable']
    want['headline-checked'] = summary['streams_playable'] + summary['streams_not_playable'] + summary['streams_error']
    shown = {k: number(dom, k) for k in want}
    if shown != want:
        fail('counts on the page %r, the summary says %r' % (shown, want))
    print('page counts: %s' % ', '.join('%s %d' % kv for kv in sorted(want.items())))
    if summary['streams_not_playable'] == 0:
        fail('the samples hold not-playable streams; the summary has none')

    check_layout(dom)

    # Each reason with its count and its streams, folded after a few, each
    # linked to its file's one remedy.
    # A picture too large is one cause whatever its size, the sizes listed.
    reasons = groups_of(dom.by_id('not-playable'))
    causes = {}
    for reason, n in summary['not_playable'].items():
        causes[cause_of(reason)] = causes.get(cause_of(reason), 0) + n
    if {k: v[0] for k, v in reasons.items()} != causes:
        fail('reasons on the page %r, the summary says %r' % ({k: v[0] for k, v in reasons.items()}, causes))
    larger = [k for k in causes if k.startswith('larger than')]
    if not larger:
        fail('the samples hold pictures too large; no such cause on the page')
    for article in dom.by_id('not-playable').find('article'):
        why = [n.text() for n in article.find('span') if n.attrs.get('class') == 'why']
        by = [n.text() for n in article.find('p') if n.attrs.get('class') == 'by']
        if why and why[0] in larger:
            sizes = sorted(r.split(' is larger')[0] for r in summary['not_playable'] if cause_of(r) == why[0])
            if not by or not all(size in by[0] for size in sizes):
                fail('the cause %r lists the sizes %r, not %r' % (why[0], by, sizes))
    check_failing(dom, files)
    remedies = {}
    for li in dom.by_id('remedies').find('li'):
        if li.attrs.get('id', '').startswith('remedy-'):
            remedies.setdefault(li.find('code')[0].text(), []).append((li.attrs['id'], li.find('pre')[0].text()))
    for f in files:
        if f.get('remedy') and remedies.get(f['file'], [(None, None)])[0][1] != f['remedy']:
            fail('the remedy of %s is not on the page: %r' % (f['file'], remedies.get(f['file'])))
        if len(remedies.get(f['file'], [])) > 1:
            fail('%s has %d remedies on the page, not one' % (f['file'], len(remedies[f['file']])))
        for s in f.get('streams', []):
            if s['verdict'] != 'not playable':
                continue
            name = f['file'] + ('' if s['libavformat'] is None else '#%d' % s['index'])  # None: a raw file
            _, items = reasons.get(cause_of(s['reason']), (0, {}))
            if name not in items:
                fail('%s is not listed under %r: %r' % (name, s['reason'], sorted(items)))
            elif s['remedy'] and items[name] != '#' + remedies.get(f['file'], [('?', '')])[0][0]:
                fail('%s links to %r, not to its file\'s remedy' % (name, items[name]))

    # The unreadable files grouped by their problem.
    problems = {}
    for f in files:
        if not f['readable']:
            problems[f['problem']] = problems.get(f['problem'], 0) + 1
    shown = {k: v[0] for k, v in groups_of(dom.by_id('unreadable')).items()}
    if shown != problems:
        fail('unreadable groups on the page %r, the files say %r' % (shown, problems))

    rows = dom.by_id('stream-table').find('tbody')[0].find('tr')
    want_rows = sum(len(f['streams']) if f['readable'] else 1 for f in files)
    if len(rows) != want_rows:
        fail('%d table rows, expected one per stream and unreadable file (%d)' % (len(rows), want_rows))
    titles = [b.text() for b in dom.by_id('stream-table').find('button')]
    if len(titles) != 14 or titles[9:13] != ['BIT DEPTH', 'HDR', 'ROTATION', 'CONTAINER TAG']:
        fail('the table\'s columns are %r' % titles)
    with_remedy = [r for r in rows if r.find('td')[13].find('code')]
    if len(with_remedy) != sum(1 for f in files for s in f.get('streams', []) if s['remedy']):
        fail('%d rows show a remedy' % len(with_remedy))

    check_size_chart(dom, files)
    check_sorting(opts, page)
    check_filters(opts, page, files)

    shot = os.path.join(opts.scratch, 'report', 'report.png')
    browse(opts, page, '--screenshot=' + shot)
    data = open(shot, 'rb').read() if os.path.exists(shot) else b''
    if data[:8] != b'\x89PNG\r\n\x1a\n' or data[12:16] != b'IHDR':
        fail('the screenshot is not a PNG (%d bytes)' % len(data))
    else:
        width, height = struct.unpack('>II', data[16:24])
        if (width, height) != (1280, 2400) or len(data) < 20000:
            fail('the screenshot is %dx%d, %d bytes: not the page' % (width, height, len(data)))


def cause_of(reason):
    """"7680x4320 is larger than the chipset's 4096x2160" -> "larger than the chipset's 4096x2160"."""
    head, sep, tail = reason.partition(' is larger than ')
    if sep and 'x' in head and head.replace('x', '', 1).isdigit():
        return 'larger than ' + tail
    return reason


def check_failing(dom, files):
    """The files that fail, first on the page, each with its reasons."""
    section = dom.by_id('failing')
    listed = {li.find('code')[0].text(): li.text() for li in section.find('li')} if section is not None else {}
    for f in files:
        bad = [s['reason'] for s in f['streams'] if s['verdict'] in ('not playable', 'error')]
        if f['readable'] and not bad:
            if f['file'] in listed:
                fail('%s is listed as failing' % f['file'])
            continue
        text = listed.get(f['file'], '')
        if not text or not all(r in text for r in (bad or [f['problem']])):
            fail('%s is not listed as failing with its reasons: %r' % (f['file'], text))


def groups_of(section):
    """The groups of a section: why -> (count, {item text: link}), checking
    that each folds after three items behind the count of the rest."""
    groups = {}
    for article in section.find('article') if section is not None else []:
        why = [n.text() for n in article.find('span') if n.attrs.get('class') == 'why']
        count = [n.text() for n in article.find('span') if n.attrs.get('class') == 'count']
        if not why or not count:
            continue
        items = {}
        for li in article.find('li'):
            links = [a.attrs.get('href') for a in li.find('a')]
            items[li.find('code')[0].text()] = links[0] if links else None
        folded = article.find('details')
        open_items = len(article.find('li')) - sum(len(d.find('li')) for d in folded)
        if open_items != min(3, len(items)) or (len(items) > 3) != bool(folded):
            fail('%r: %d items shown before the fold, of %d' % (why[0], open_items, len(items)))
        if folded and folded[0].find('summary')[0].text() != '%d more' % (len(items) - 3):
            fail('%r: folded behind %r' % (why[0], folded[0].find('summary')[0].text()))
        groups[why[0]] = (int(count[0]), items)
    return groups


def check_layout(dom):
    """The summary and the charts first, under a contents bar that links
    every section the page has."""
    order = [n.attrs.get('id') for n in dom.find('main')[0].children if isinstance(n, Node)]
    # What fails and why first, then what nothing says plays, then the charts.
    first = [i for i in ['summary', 'failing', 'not-playable', 'not-checked-media', 'ladders', 'charts'] if i in order]
    if order[:len(first)] != first or 'charts' not in first:
        fail('the page opens with %r, not %r' % (order[:len(first)], first))
    nav = dom.by_id('contents')
    links = [a.attrs.get('href') for a in nav.find('a')] if nav is not None else []
    sections = [i for i in order if i]
    if links != ['#' + i for i in sections]:
        fail('the contents bar links %r, the sections are %r' % (links, sections))


def check_size_chart(dom, files):
    """Each stream refused for its size is a point that names the limit that
    refused it, and no point lies over a limit's label."""
    chart = dom.by_id('chart-sizes').find('svg')[0]
    shapes = [n for n in chart.walk() if n.tag in ('circle', 'text')]
    circles = [n for n in shapes if n.tag == 'circle']
    labels = [i for i, n in enumerate(shapes) if n.attrs.get('class') == 'limit-label']
    if not labels or min(labels) < max(i for i, n in enumerate(shapes) if n.tag == 'circle'):
        fail('a point is drawn over a limit\'s label')
    want = {('%dx%d' % (s['width'], s['height']), s['largest_picture']) for f in files
            for s in f.get('streams', []) if s['refused_by'] == 'largest picture'}
    got = {(c.find('title')[0].text().split(',')[0], c.attrs.get('data-limit')) for c in circles
           if c.attrs.get('data-refused-by') == 'largest picture'}
    if got != want or not want:
        fail('points refused by a limit %r, expected %r' % (sorted(got), sorted(want)))
    for c in circles:
        if c.attrs.get('data-refused-by') == 'largest picture' and \
                'refused by the largest picture ' + c.attrs['data-limit'] not in c.find('title')[0].text():
            fail('a refused point does not say which limit: %r' % c.find('title')[0].text())
    lines = [l for l in chart.find('line') if l.attrs.get('class') == 'refusal']
    if len(lines) != len(got):
        fail('%d lines lead to the refusing limit, for %d points' % (len(lines), len(got)))


def check_filters(opts, page, files):
    """The table's filters, chosen by a script of the page's own nonce:
    the rows shown are the streams of that verdict and codec."""
    text = open(page, encoding='utf-8').read()
    nonce = text.split("script-src 'nonce-")[1].split("'")[0]
    pick = ('<script nonce="%s">const pick = (id, v) => { const s = document.getElementById(id); s.value = v;'
            ' s.dispatchEvent(new Event("change")); };'
            'const shown = () => Array.from(document.querySelectorAll("#stream-table tbody tr"))'
            '.filter(r => !r.hidden).length;'
            'pick("filter-verdict", "not-playable"); document.body.dataset.bad = shown();'
            'pick("filter-codec", "h264"); document.body.dataset.badH264 = shown();'
            'pick("filter-verdict", ""); document.body.dataset.h264 = shown();</script></body>' % nonce)
    picked = page.replace('.html', '-filtered.html')
    open(picked, 'w', encoding='utf-8').write(text.replace('</body>', pick))
    body = parse_dom(browse(opts, picked, '--dump-dom')).find('body')[0].attrs
    streams = [s for f in files for s in f.get('streams', [])]
    want = {'data-bad': sum(s['verdict'] == 'not playable' for s in streams),
            'data-bad-h264': sum(s['verdict'] == 'not playable' and s['codec'] == 'h264' for s in streams),
            'data-h264': sum(s['codec'] == 'h264' for s in streams)}
    got = {k: int(body.get(k, -1)) for k in want}
    if got != want:
        fail('filtered rows %r, expected %r' % (got, want))


def check_sorting(opts, page):
    """Clicks on the table's titles, by a script of the page's own nonce: the
    verdict column puts problems first, a second click on SIZE the largest."""
    text = open(page, encoding='utf-8').read()
    nonce = text.split("script-src 'nonce-")[1].split("'")[0]
    clicks = ('<script nonce="%s">const b = c => document.querySelector(`button[data-column="${c}"]`);'
              'b(8).click(); document.body.dataset.byVerdict = Array.from('
              'document.querySelectorAll("#stream-table tbody tr"), r => r.className).join(" ");'
              'b(3).click(); b(3).click();</script></body>' % nonce)
    clicked = page.replace('.html', '-clicked.html')
    open(clicked, 'w', encoding='utf-8').write(text.replace('</body>', clicks))
    dom = parse_dom(browse(opts, clicked, '--dump-dom'))
    rank = ['v-not-playable', 'v-error', 'v-unreadable', 'v-not-checked', 'v-playable']
    classes = dom.find('body')[0].attrs.get('data-by-verdict', '').split()
    if not classes or [rank.index(c) for c in classes] != sorted(rank.index(c) for c in classes):
        fail('sorted by verdict, the rows are %r' % classes)
    rows = dom.by_id('stream-table').find('tbody')[0].find('tr')
    th = dom.by_id('stream-table').find('th')[3]
    if th.attrs.get('aria-sort') != 'descending' or '7680x4320' not in rows[0].find('td')[3].text():
        fail('sorted by size, largest first: %s first, %r' % (rows[0].find('td')[3].text(), th.attrs))


# Names whose markup would run a script, add an element or set an attribute
# if it reached the page as markup; the '/' ones make folders on the way.
SCRIPTED = [b'<img src=x onerror=document.title=1>.ts',
            b'<svg onload=document.body.append(document.createElement(`marquee`))>.ts',
            b'"><script>document.title=2</script>.ts',
            b"' onmouseover='document.title=3' x='.ts",
            b'</code></td></tr></table><b id=pwned>bold</b>.ts',
            b'</script><script>document.title=4</script>.ts',
            b'line\xe2\x80\xa8separator\xe2\x80\xa9.ts',
            b'&lt;entity&gt;&amp;.ts']


def page_form(raw):
    """A name as the page shows it: the terminal's escapes for controls and
    the backslash, U+FFFD for bytes that are not UTF-8."""
    out = ''
    for ch in raw.decode('utf-8', 'surrogateescape'):
        o = ord(ch)
        if 0xDC80 <= o <= 0xDCFF:
            out += '\ufffd'
        elif ch == '\\':
            out += '\\\\'
        elif ch in '\n\r\t':
            out += {'\n': '\\n', '\r': '\\r', '\t': '\\t'}[ch]
        elif o < 0x20 or 0x7f <= o <= 0x9f:
            out += ''.join('\\x%02x' % b for b in ch.encode())
        else:
            out += ch
    return out


def check_names(opts):
    top, tree = hostile_tree(opts)
    for name in SCRIPTED:
        put(tree, name, sample(opts, 'h264_main_320x240.ts'))
    page = os.path.join(top, 'report.html')
    summary, files, p = audit(opts, tree, page)
    raw = open(page, 'rb').read()
    controls = sorted({'%#x' % b for b in raw if b < 0x20 and b not in b'\n'})
    if controls:
        fail('names: the page holds raw control bytes %s' % controls)
    text = browse(opts, page, '--dump-dom')
    dom = parse_dom(text)
    check_page_shape(dom, 'names')
    check_layout(dom)
    title = dom.find('head')[0].find('title')
    if len(title) != 1 or not title[0].text().startswith('svcp-probe audit'):
        fail('names: a name\'s script ran: the title is %r' % [t.text() for t in title])
    ours = {'html', 'head', 'meta', 'title', 'style', 'body', 'header', 'h1', 'h2', 'h3', 'p', 'main', 'section',
            'div', 'span', 'strong', 'code', 'pre', 'article', 'ol', 'ul', 'li', 'table', 'thead', 'tbody', 'tr',
            'th', 'td', 'button', 'script', 'svg', 'rect', 'text', 'line', 'circle', 'details', 'summary',
            'nav', 'a', 'label', 'select', 'option', '#document'}
    strays = sorted({n.tag for n in dom.walk()} - ours)
    if strays:
        fail('names: elements that came from names: %s' % strays)
    if dom.by_id('pwned') is not None:
        fail('names: an element from a name is in the DOM')

    stream_cells = [tr.find('td')[0].text() for tr in dom.by_id('stream-table').find('tbody')[0].find('tr')]
    want = sum(len(f['streams']) if f['readable'] else 1 for f in files)
    if len(stream_cells) != want:
        fail('names: %d table rows, expected %d' % (len(stream_cells), want))
    tree_b = os.fsencode(tree)
    for name in HOSTILE + SCRIPTED + [EMPTY]:
        path = tree_b + b'/' + name
        shown = page_form(path) + ('' if name == EMPTY else '#0')
        if shown not in stream_cells:
            fail('names: %r is not shown as the text %r' % (name, shown))
    data = dom.find('script', type='application/json')
    try:
        streams = [s['stream'] for s in json.loads(data[0].text())]
        if sorted(streams) != sorted(stream_cells):
            fail('names: the page\'s data holds other names than its table')
    except (ValueError, IndexError, KeyError) as e:
        fail('names: the page\'s data is not JSON of its streams (%s)' % e)
    if b'\xe2\x80\xa8' in raw.split(b'id="page-data"')[1].split(b'</script>')[0]:
        fail('names: a raw U+2028 in the page\'s data')
    links = dom.by_id('links')
    if links is not None and [li.text() for li in links.find('li')]:
        fail('names: links listed where there are none: %r' % links.text())
    if summary['files'] != len(files):
        fail('names: summary %r' % summary)


def check_write(opts):
    folder = fresh(os.path.join(opts.scratch, 'write'))
    media = os.path.join(folder, 'media')
    put(media, b'a.ts', sample(opts, 'h264_main_320x240.ts'))

    for target, why in [(os.path.join(folder, 'missing', 'r.html'), 'No such file or directory'),
                        (media, 'it is a folder')]:
        p = run(opts, ['-r', '--html', target, media])
        err = p.stderr.decode('utf-8', 'replace')
        if p.returncode != 2 or why not in err or p.stdout:
            fail('--html %s: exit %d, stdout %r, stderr %r: not refused before the audit' %
                 (target, p.returncode, p.stdout[:80], err))

    report = os.path.join(folder, 'report.html')
    open(report, 'w').write('the old report')
    os.chmod(report, 0o640)
    p = run(opts, ['-r', '--html', report, media])
    page = open(report, encoding='utf-8').read()
    if p.returncode != 0 or not page.startswith('<!DOCTYPE html>') or not page.rstrip().endswith('</html>'):
        fail('an old report was not replaced by a whole page (exit %d)' % p.returncode)
    if stat.S_IMODE(os.stat(report).st_mode) != 0o640:
        fail('the old report\'s mode was not kept: %o' % stat.S_IMODE(os.stat(report).st_mode))
    if sorted(os.listdir(folder)) != ['media', 'report.html']:
        fail('temporary files left beside the report: %r' % os.listdir(folder))

    # A symbolic link of that name is replaced by the report, never followed.
    link = os.path.join(folder, 'latest.html')
    os.symlink('report.html', link)
    open(report, 'w').write('the old report')
    run(opts, ['-r', '--html', link, media])
    if os.path.islink(link) or not open(link).read().startswith('<!DOCTYPE html>') or \
            open(report).read() != 'the old report':
        fail('--html onto a symbolic link: the link was followed, or not replaced by the report')
    os.unlink(link)

    locked = fresh(os.path.join(folder, 'locked'))
    os.chmod(locked, 0o555)
    cmd = as_unprivileged([opts.probe, '-r', '--html', os.path.join(locked, 'r.html'), media])
    if cmd is None:
        print('skip the read-only folder: running as root without setpriv')
    else:
        os.chmod(folder, 0o755)
        p = subprocess.run(cmd, capture_output=True)
        if p.returncode != 2 or b'Permission denied' not in p.stderr or os.listdir(locked):
            fail('--html in a read-only folder: exit %d, %r' % (p.returncode, p.stderr))
    os.chmod(locked, 0o755)

    # The same sinks whatever named the files: a page for named files too.
    os.remove(report)
    p = run(opts, ['--html', report, os.path.join(media, 'a.ts')])
    page = open(report).read() if os.path.exists(report) else ''
    if p.returncode != 0 or 'a.ts#0' not in page:
        fail('--html of a named file: exit %d, %r' % (p.returncode, p.stderr))


def check_spill(opts):
    top = fresh(os.path.join(opts.scratch, 'spill'))
    media = os.path.join(top, 'media')
    samples = os.path.join(opts.root, 'samples')
    names = sorted(n for n in os.listdir(samples) if os.path.isfile(os.path.join(samples, n)))
    for i in range(30):  # some 3 MB of page, far past the 64 KiB a part kept in memory
        d = os.path.join(media, 'd%02d' % i)
        os.makedirs(d)
        for n in names:
            try:
                os.link(os.path.join(samples, n), os.path.join(d, n))
            except OSError:
                shutil.copyfile(os.path.join(samples, n), os.path.join(d, n))
    out, scratch = os.path.join(top, 'out'), os.path.join(top, 'tmp')
    os.makedirs(out)
    os.makedirs(scratch)
    pages = []
    for k in range(2):
        page = os.path.join(out, 'page%d.html' % k)
        p = subprocess.run([opts.probe, '-r', '--json', '--html', page, media], capture_output=True,
                           env=dict(os.environ, TMPDIR=scratch))
        if p.returncode not in (0, 1) or not os.path.isfile(page):
            fail('spill: exit %d, %r' % (p.returncode, p.stderr[-500:]))
            return
        with open(page, 'rb') as f:
            pages.append(f.read())
    lines = [json.loads(l) for l in p.stdout.decode('utf-8').split('\n') if l]
    summary, files = lines[-1]['summary'], lines[:-1]
    if sorted(os.listdir(out)) != ['page0.html', 'page1.html']:
        fail('spill: the page\'s folder holds %r' % sorted(os.listdir(out)))
    if os.listdir(scratch):
        fail('spill: $TMPDIR holds %r' % os.listdir(scratch))
    nonce = re.compile(rb'nonce(-|=")[0-9a-f]{32}')
    if nonce.sub(b'', pages[0]) != nonce.sub(b'', pages[1]):
        fail('spill: two runs of one audit wrote different pages')
    text = pages[0].decode('utf-8')
    if len(text) < 4 * 256 * 1024:
        fail('spill: a page of %d bytes does not outgrow what is kept in memory' % len(text))
    dom = parse_dom(text)
    table = dom.by_id('stream-table')
    rows = [n for n in table.walk() if n.tag == 'tr' and n.attrs.get('class', '').startswith('v-')] if table else []
    data = json.loads(dom.by_id('page-data').text())
    if len(rows) != len(data) or len(rows) < summary['streams']:
        fail('spill: %d table rows, %d chart entries, %d streams' % (len(rows), len(data), summary['streams']))
    failing = dom.by_id('failing')
    listed = [n for n in failing.walk() if n.tag == 'li'] if failing is not None else []
    bad = sum(1 for f in files if f.get('verdict') in ('not playable', 'error', 'unreadable'))
    if len(listed) != bad:
        fail('spill: %d failing files listed, %d in the records' % (len(listed), bad))
    remedies = dom.by_id('remedies')
    ids = [n.attrs['id'] for n in remedies.walk() if n.tag == 'li' and 'id' in n.attrs] if remedies else []
    if ids != ['remedy-%d' % i for i in range(len(ids))] or not ids:
        fail('spill: remedies %r...' % ids[:5])
    for n in dom.walk():
        if n.tag == 'a' and n.attrs.get('class') == 'to-remedy' and dom.by_id(n.attrs['href'][1:]) is None:
            fail('spill: a link to %s, no such remedy' % n.attrs['href'])
            break


def main():
    checks = {'report': check_report, 'names': check_names, 'write': check_write, 'spill': check_spill}
    opts = parse_check_options(checks)
    os.makedirs(opts.scratch, exist_ok=True)
    opts.chromium = chromium()
    if opts.check in ('report', 'names') and not opts.chromium:
        print('skipped: no chromium on PATH or in $CHROMIUM (scripts/bootstrap installs Debian\'s)')
        return SKIP
    checks[opts.check](opts)
    return outcome(failures)


if __name__ == '__main__':
    sys.exit(main())
