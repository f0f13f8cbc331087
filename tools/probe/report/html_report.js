// SPDX-License-Identifier: Apache-2.0
// svcp-probe's audit page: draws the charts from the page's data and makes
// the table sortable and filterable.  Names come from other people's disks: they reach the
// page only as text (textContent, attribute values), never as markup.
'use strict';
(function () {
  const SVG = 'http://www.w3.org/2000/svg';
  const CLASSES = ['playable', 'not-playable', 'error', 'not-checked', 'unreadable'];
  const LABELS = {
    'playable': 'playable', 'not-playable': 'not playable', 'error': 'error',
    'not-checked': 'not checked', 'unreadable': 'unreadable',
  };

  function node(ns, name, attributes, text) {
    const e = ns ? document.createElementNS(ns, name) : document.createElement(name);
    for (const [k, v] of Object.entries(attributes || {})) e.setAttribute(k, String(v));
    if (text !== undefined) e.textContent = String(text);
    return e;
  }
  const html = (name, attributes, text) => node(null, name, attributes, text);
  const svg = (name, attributes, text) => node(SVG, name, attributes, text);

  function withTitle(shape, text) {
    shape.appendChild(svg('title', {}, text));
    return shape;
  }

  function shorten(text, n) {
    return text.length <= n ? text : text.slice(0, n - 1) + '\u2026';
  }

  function plural(n, word) {
    return n + ' ' + word + (n === 1 ? '' : 's');
  }

  function chartHost(id, title) {
    const host = document.getElementById(id);
    host.appendChild(html('h3', {}, title));
    return host;
  }

  // Horizontal bars, one per group, split by verdict class.
  function barChart(id, title, groups) {
    const host = chartHost(id, title);
    if (groups.length === 0) {
      host.appendChild(html('p', {class: 'empty'}, 'nothing to draw'));
      return;
    }
    groups.sort((a, b) => b.total - a.total || a.label.localeCompare(b.label));
    const rowHeight = 24, labelWidth = 300, barWidth = 620, width = labelWidth + barWidth + 60;
    const most = Math.max(...groups.map(g => g.total));
    const chart = svg('svg', {viewBox: '0 0 ' + width + ' ' + (groups.length * rowHeight + 4), role: 'img'});
    chart.appendChild(svg('title', {}, title));
    groups.forEach((g, i) => {
      const y = i * rowHeight;
      chart.appendChild(withTitle(svg('text', {x: labelWidth - 8, y: y + 16, 'text-anchor': 'end'},
                                      shorten(g.label, 44)), g.label));
      let x = labelWidth;
      for (const c of CLASSES) {
        const n = g.counts[c] || 0;
        if (!n) continue;
        const w = Math.max(n / most * barWidth, 2);
        chart.appendChild(withTitle(svg('rect', {x: x, y: y + 4, width: w, height: rowHeight - 8, class: 'v-' + c}),
                                    g.label + ': ' + plural(n, 'stream') + ' ' + LABELS[c]));
        x += w;
      }
      chart.appendChild(svg('text', {x: x + 6, y: y + 16, class: 'faint'}, g.total));
    });
    host.appendChild(chart);
  }

  function groupBy(rows, labelOf) {
    const groups = new Map();
    for (const r of rows) {
      const label = labelOf(r);
      if (!groups.has(label)) groups.set(label, {label: label, total: 0, counts: {}});
      const g = groups.get(label);
      g.total += 1;
      g.counts[r.verdict] = (g.counts[r.verdict] || 0) + 1;
    }
    return Array.from(groups.values());
  }

  // A step of 1, 2 or 5 times a power of ten that gives about `count` ticks.
  function niceStep(range, count) {
    const raw = range / count, power = Math.pow(10, Math.floor(Math.log10(raw)));
    for (const m of [1, 2, 5, 10]) if (raw <= m * power) return m * power;
    return 10 * power;
  }

  // Width against height of every video stream, with the largest picture
  // query 101 gives for its FourCC (and its portrait form) drawn around.
  function sizeChart(id, title, rows) {
    const host = chartHost(id, title);
    const video = rows.filter(r => r.video && r.width > 0 && r.height > 0);
    if (video.length === 0) {
      host.appendChild(html('p', {class: 'empty'}, 'no video stream with a known picture size'));
      return;
    }
    const limits = new Map();
    for (const r of video) {
      if (!r.max_width || !r.max_height) continue;
      const key = r.max_width + 'x' + r.max_height;
      if (!limits.has(key)) limits.set(key, {w: r.max_width, h: r.max_height, codecs: new Set()});
      limits.get(key).codecs.add(r.codec);
    }
    let maxX = 0, maxY = 0;
    for (const r of video) { maxX = Math.max(maxX, r.width); maxY = Math.max(maxY, r.height); }
    for (const l of limits.values()) { maxX = Math.max(maxX, l.w, l.h); maxY = Math.max(maxY, l.h, l.w); }
    maxX *= 1.06; maxY *= 1.08;
    const left = 64, right = 24, top = 16, bottom = 44, plotW = 860, plotH = 420;
    const sx = x => left + x / maxX * plotW, sy = y => top + plotH - y / maxY * plotH;
    const chart = svg('svg', {viewBox: '0 0 ' + (left + plotW + right) + ' ' + (top + plotH + bottom), role: 'img'});
    chart.appendChild(svg('title', {}, title));
    const stepX = niceStep(maxX, 8), stepY = niceStep(maxY, 6);
    for (let x = 0; x <= maxX; x += stepX) {
      chart.appendChild(svg('line', {x1: sx(x), y1: sy(0), x2: sx(x), y2: sy(maxY), class: 'grid'}));
      chart.appendChild(svg('text', {x: sx(x), y: sy(0) + 16, 'text-anchor': 'middle', class: 'faint'}, x));
    }
    for (let y = 0; y <= maxY; y += stepY) {
      chart.appendChild(svg('line', {x1: sx(0), y1: sy(y), x2: sx(maxX), y2: sy(y), class: 'grid'}));
      chart.appendChild(svg('text', {x: sx(0) - 6, y: sy(y) + 4, 'text-anchor': 'end', class: 'faint'}, y));
    }
    chart.appendChild(svg('line', {x1: sx(0), y1: sy(0), x2: sx(maxX), y2: sy(0), class: 'axis'}));
    chart.appendChild(svg('line', {x1: sx(0), y1: sy(0), x2: sx(0), y2: sy(maxY), class: 'axis'}));
    chart.appendChild(svg('text', {x: sx(maxX / 2), y: top + plotH + 36, 'text-anchor': 'middle'}, 'width'));
    chart.appendChild(svg('text', {x: 14, y: sy(maxY / 2), 'text-anchor': 'middle',
                                   transform: 'rotate(-90 14 ' + sy(maxY / 2) + ')'}, 'height'));
    for (const l of limits.values()) {
      const names = Array.from(l.codecs).sort().join(', ');
      if (l.w !== l.h) {
        chart.appendChild(withTitle(svg('rect', {x: sx(0), y: sy(l.w), width: sx(l.h) - sx(0), height: sy(0) - sy(l.w),
                                                 class: 'limit exchanged'}),
                                    'portrait form ' + l.h + 'x' + l.w + ' of the largest picture for ' + names));
      }
      chart.appendChild(withTitle(svg('rect', {x: sx(0), y: sy(l.h), width: sx(l.w) - sx(0), height: sy(0) - sy(l.h),
                                               class: 'limit'}),
                                  'largest picture ' + l.w + 'x' + l.h + ' for ' + names));
    }
    const points = new Map();
    for (const r of video) {
      const key = [r.width + 'x' + r.height, r.verdict, r.refused_by, r.max_width + 'x' + r.max_height].join(' ');
      if (!points.has(key)) points.set(key, {r: r, streams: [], why: new Set()});
      points.get(key).streams.push(r.stream);
      if (r.why) points.get(key).why.add(r.why);
    }
    // Problems drawn last, so a playable point never hides one.
    const order = p => -CLASSES.indexOf(p.r.verdict);
    for (const p of Array.from(points.values()).sort((a, b) => order(a) - order(b))) {
      const n = p.streams.length, r = p.r;
      const shown = p.streams.slice(0, 8).join('\n') + (n > 8 ? '\n\u2026' : '');
      let refusal = '';
      const attributes = {cx: sx(r.width), cy: sy(r.height), r: 4 + 2 * Math.sqrt(n - 1), class: 'v-' + r.verdict};
      if (r.refused_by === 'largest picture' && r.max_width && r.max_height) {
        // The limit that refused it, in the picture's own orientation: a line
        // from the point to the nearest corner or edge of that limit.
        const portrait = r.height > r.width;
        const lw = portrait ? r.max_height : r.max_width, lh = portrait ? r.max_width : r.max_height;
        const limit = r.max_width + 'x' + r.max_height;
        chart.appendChild(svg('line', {x1: sx(r.width), y1: sy(r.height), x2: sx(Math.min(r.width, lw)),
                                       y2: sy(Math.min(r.height, lh)), class: 'refusal', 'data-limit': limit}));
        attributes.class += ' refused';
        attributes['data-refused-by'] = r.refused_by;
        attributes['data-limit'] = limit;
        refusal = '\nrefused by the largest picture ' + limit + (portrait ? ' (portrait form ' + lw + 'x' + lh + ')' : '') +
                  ' for ' + r.codec;
      } else if (r.refused_by) {
        attributes['data-refused-by'] = r.refused_by;
        refusal = '\nrefused by the ' + r.refused_by + ': ' + Array.from(p.why).join('; ');
      }
      chart.appendChild(withTitle(svg('circle', attributes),
                                  r.width + 'x' + r.height + ', ' + plural(n, 'stream') + ' ' + LABELS[r.verdict] +
                                  refusal + '\n' + shown));
    }
    // The limits' labels last, over every point, on a halo of the paper.
    for (const l of limits.values()) {
      const names = Array.from(l.codecs).sort().join(', ');
      chart.appendChild(svg('text', {x: sx(0) + 6, y: sy(l.h) + 14, class: 'limit-label'},
                            'largest ' + l.w + 'x' + l.h + ': ' + shorten(names, 48)));
    }
    host.appendChild(chart);
    host.appendChild(html('p', {class: 'hint'},
                          'Dashed: the largest picture the chipset decodes for those codecs (query 101 for their FourCCs); dotted: ' +
                          'its portrait form, which also fits. A point outside both is too large; its line leads ' +
                          'to the limit that refused it.'));
  }

  function legend() {
    const host = document.getElementById('legend');
    for (const c of CLASSES) host.appendChild(html('span', {class: 'v-' + c}, LABELS[c]));
  }

  function sortable(table) {
    const body = table.tBodies[0];
    const collator = new Intl.Collator(undefined, {numeric: true, sensitivity: 'base'});
    const key = (row, column) => {
      const cell = row.cells[column];
      return cell ? (cell.dataset.sort !== undefined ? cell.dataset.sort : cell.textContent) : '';
    };
    const number = text => (/^-?\d+(\.\d+)?$/.test(text) ? Number(text) : NaN);
    table.tHead.addEventListener('click', event => {
      const button = event.target.closest('button[data-column]');
      if (!button) return;
      const column = Number(button.dataset.column), th = button.parentElement;
      const ascending = th.getAttribute('aria-sort') !== 'ascending';
      for (const other of table.tHead.rows[0].cells) other.setAttribute('aria-sort', 'none');
      th.setAttribute('aria-sort', ascending ? 'ascending' : 'descending');
      const rows = Array.from(body.rows);
      rows.sort((a, b) => {
        const x = key(a, column), y = key(b, column), nx = number(x), ny = number(y);
        const order = !isNaN(nx) && !isNaN(ny) ? nx - ny : collator.compare(x, y);
        return ascending ? order : -order;
      });
      for (const r of rows) body.appendChild(r);
    });
  }

  // Shows only the rows of the chosen verdict and codec.
  function filterable(table) {
    const verdict = document.getElementById('filter-verdict'), codec = document.getElementById('filter-codec');
    const count = document.getElementById('filter-count');
    const apply = () => {
      const all = Array.from(table.tBodies[0].rows);
      let shown = 0;
      for (const r of all) {
        const keep = (!verdict.value || r.classList.contains('v-' + verdict.value)) &&
                     (!codec.value || r.dataset.codec === codec.value);
        r.hidden = !keep;
        if (keep) shown += 1;
      }
      count.textContent = shown === all.length ? plural(all.length, 'row') : shown + ' of ' + plural(all.length, 'row');
    };
    verdict.addEventListener('change', apply);
    codec.addEventListener('change', apply);
    apply();
  }

  const rows = JSON.parse(document.getElementById('page-data').textContent);
  legend();
  barChart('chart-codecs', 'Streams by codec', groupBy(rows.filter(r => r.verdict !== 'unreadable'), r => r.codec));
  barChart('chart-profiles', 'Checked streams by codec and profile',
           groupBy(rows.filter(r => ['playable', 'not-playable', 'error'].includes(r.verdict)),
                   r => r.codec + ': ' + r.profile));
  sizeChart('chart-sizes', 'Picture sizes against the largest picture', rows);
  sortable(document.getElementById('stream-table'));
  filterable(document.getElementById('stream-table'));
})();
