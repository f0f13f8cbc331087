#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Turns one benchmark run into the tables of docs/performance.md.

Reads the Google Benchmark JSON of svcp_bench (ns per call, allocations per
call, bytes per second) and the callgrind dumps of svcp_icount (instructions
per call), prints the tables, checks the targets, and with --doc rewrites the
part of the document between the bench markers; with --plot it draws the scan
throughput against buffer size (gnuplot, PNG).
"""
import argparse
import glob
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile

CONFIG_SUBJECTS = ["svcp", "svcp checker", "malloc+free floor", "GStreamer", "FFmpeg", "libvpx peek"]
PEERS = ["GStreamer", "FFmpeg", "libvpx peek"]
# Instructions of the fastest peer that answered the picture size, over
# svcp's one-shot entry point, on every input of the codec's set: at least
# this much.  VP8 may cost up to four times libvpx's peek.  H.263 and WMV9
# simple/main are shown without a target.
TARGETS = {"h264": 4.0, "hevc": 13.0, "mpeg4": 1.5, "vc1": 3.0, "vp9": 3.0, "vp8": 0.25}
CODECS = ["h264", "hevc", "mpeg4", "h263", "vc1", "wmv3", "vp8", "vp9"]
# The log line of a refused input: its formatting and delivery are liblog's.
LOG_LINE = "log line (liblog stand-in)"
# A search over a buffer of under 64 bytes that holds no start code: at most
# this many instructions a byte.
SHORT_TARGET = 3.0
KINDS = ["random", "zeros", "00_00_01_01", "00_00_03"]
SIZES = ["4KiB", "64KiB", "1MiB", "16MiB"]
SCAN_COLUMNS = [
    ("svcp H.264", "h264", "svcp checker"),
    ("svcp HEVC", "hevc", "svcp checker"),
    ("svcp MPEG-4", "mpeg4", "svcp checker"),
    ("find_start_code", "h264", "find_start_code"),
    ("memchr search", "h264", "memchr search"),
    ("byte loop", "h264", "byte loop"),
    ("GStreamer H.264", "h264", "GStreamer"),
    ("GStreamer H.265", "hevc", "GStreamer"),
    ("GStreamer MPEG-4", "mpeg4", "GStreamer"),
    ("FFmpeg H.264", "h264", "FFmpeg"),
    ("FFmpeg HEVC", "hevc", "FFmpeg"),
    ("FFmpeg MPEG-4", "mpeg4", "FFmpeg"),
]
PLOT_COLUMNS = ["svcp H.264", "svcp HEVC", "svcp MPEG-4", "memchr search", "byte loop", "GStreamer H.264",
                "GStreamer H.265", "FFmpeg H.264"]


def load_timings(path):
    """{(group, subject): record}; a record holds ns, allocs, gbps or error."""
    with open(path) as f:
        doc = json.load(f)
    out = {}
    for b in doc["benchmarks"]:
        name = b.get("run_name", b["name"])
        if "|" not in name:
            continue
        group, subject = name.split("|", 1)
        if b.get("error_occurred"):
            out[(group, subject)] = {"error": b.get("error_message", "not measured")}
            continue
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
        rec = {"ns": b["real_time"] * scale, "allocs": b.get("allocs")}
        if "allocs_expected" in b:
            rec["allocs_expected"] = b["allocs_expected"]
        if "bytes_per_second" in b:
            rec["gbps"] = b["bytes_per_second"] / 1e9
        out[(group, subject)] = rec
    return out, doc.get("context", {})


def load_counts(directory):
    """{(group, subject): instructions per call} from the callgrind dumps."""
    counts, unavailable = {}, {}
    for path in glob.glob(os.path.join(directory, "cg.*")):
        desc, total = None, None
        with open(path, errors="replace") as f:
            for line in f:
                if line.startswith("desc: Trigger: Client Request: "):
                    desc = line.split(": ", 3)[3].strip()
                elif line.startswith("summary:") or line.startswith("totals:"):
                    total = int(line.split()[1])
                if desc and total is not None:
                    break
        if desc and total is not None and desc.count("|") >= 2:
            group, subject, n = desc.rsplit("|", 2)
            counts[(group, subject)] = total / int(n)
    for path in glob.glob(os.path.join(directory, "*.txt")):
        with open(path) as f:
            for line in f:
                parts = line.rstrip("\n").split("\t")
                if len(parts) == 4 and parts[0] == "unavailable":
                    unavailable[(parts[1], parts[2])] = parts[3]
    return counts, unavailable


# The stand-ins are told by their shared object, so that their internal
# functions count with them; the library's own share is everything else but
# the allocator (and the benchmark's own loop).
STAND_INS = ("bit reader (platform stand-in)", "FourCC map (platform stand-in)", LOG_LINE)
BREAKDOWN = [
    ("bit reader (platform stand-in)", lambda fn, ob: ob.endswith("libscmn.so") and not fn.startswith("scmn_fcc2mt")),
    ("FourCC map (platform stand-in)", lambda fn, ob: fn.startswith("scmn_fcc2mt")),
    ("allocator", lambda fn, ob: fn in ("malloc", "free", "cfree") or fn.startswith(
        ("_int_malloc", "_int_free", "unlink_chunk", "malloc_consolidate", "tcache", "__libc_malloc", "__libc_free"))),
    ("emulation-prevention refill", lambda fn, ob: fn.startswith(
        ("svd_nal_bs_flush", "(anonymous namespace)::refill_around_zeros", "(anonymous namespace)::refill_bytewise"))),
    ("start-code search", lambda fn, ob: fn.startswith(("find_start_code", "(anonymous namespace)::find_far",
                                                        "__memchr"))),
    ("memset/memcpy/memcmp", lambda fn, ob: fn.startswith(("__mem", "memset", "memcpy", "memcmp", "__memset"))),
    ("front end and capability check", lambda fn, ob: fn.startswith(
        ("svid_config_parser", "svid_check_codec", "android::codec_vid_check_codec", "chk_", "android::spec_vid",
         "find_video_codec", "int (anonymous namespace)::check_as", "copy_", "refuse_", "int capability<", "svid_get_mm_spec"))),
    ("benchmark loop", lambda fn, ob: fn.startswith(("svcp_bench::", "main"))),
]


def library_share(b):
    """Instructions per call of the library itself: not the stand-ins, the allocator or the benchmark loop."""
    return sum(v for c, v in b.items() if c not in STAND_INS + ("allocator", "benchmark loop"))


def load_breakdown(directory):
    """{group: {category: instructions per call}} for svcp's entry point."""
    out = {}
    for path in glob.glob(os.path.join(directory, "cg.*")):
        cost, desc, fn, ob, skip = {}, None, None, "", False
        with open(path, errors="replace") as f:
            for line in f:
                line = line.rstrip("\n")
                if line.startswith("desc: Trigger: Client Request: "):
                    desc = line.split(": ", 3)[3].strip()
                    if not re.match(r"^[^|]+\|svcp\|\d+$", desc) or desc.startswith("scan/"):
                        break
                elif line.startswith("ob="):
                    ob = line[3:]
                elif line.startswith("fn="):
                    fn = line[3:]
                elif line.startswith("calls="):
                    skip = True
                elif line and (line[0].isdigit() or line[0] in "+-*") and fn is not None:
                    if skip:
                        skip = False
                        continue
                    parts = line.split()
                    if len(parts) >= 2:
                        cat = next((c for c, test in BREAKDOWN if test(fn, ob)), "checker (scan and parse)")
                        cost[cat] = cost.get(cat, 0) + int(parts[1])
        if desc and cost and re.match(r"^[^|]+\|svcp\|\d+$", desc) and not desc.startswith("scan/"):
            group, _, n = desc.split("|")
            out[group] = {c: v / int(n) for c, v in cost.items()}
    return out


def with_log_line(breakdown, nolog):
    """Where a refused input's call was also counted with the log line left
    out, its categories are that count's, and the difference is the log line."""
    for group, b in nolog.items():
        if group in breakdown:
            full = sum(breakdown[group].values())
            breakdown[group] = dict(b, **{LOG_LINE: full - sum(b.values())})
    return breakdown


def breakdown_table(breakdown):
    cats = [c for c, _ in BREAKDOWN if c != "benchmark loop"] + ["checker (scan and parse)", LOG_LINE]
    lines = ["| input | " + " | ".join(cats) + " | total | library's own share |", "|---" * (len(cats) + 3) + "|"]
    for group in sorted(breakdown):
        b = breakdown[group]
        total = sum(v for c, v in b.items() if c != "benchmark loop")
        cells = [f"{b.get(c, 0):,.0f} ({100 * b.get(c, 0) / total:.0f} %)" if b.get(c) else "–" for c in cats]
        own = library_share(b)
        lines.append(f"| `{group}` | " + " | ".join(cells) + f" | {total:,.0f} | {own:,.0f} ({100 * own / total:.0f} %) |")
    return lines


def fmt_ns(ns):
    return f"{ns:,.0f}" if ns >= 100 else f"{ns:.1f}"


def fmt_instr(n):
    return f"{n:,.0f}"


def cell(timings, counts, unavailable, key):
    t = timings.get(key)
    if t is None and key not in counts:
        why = unavailable.get(key)
        return f"n/a ({why})" if why else "–"
    if t is not None and "error" in t:
        return f"n/a ({t['error']})"
    ns = fmt_ns(t["ns"]) if t else "?"
    ir = fmt_instr(counts[key]) if key in counts else "?"
    return f"{ns} ns / {ir}"


def config_table(timings, counts, unavailable, breakdown, nolog, platform):
    groups = []
    for (g, s) in list(timings) + list(counts):
        if "/" in g and not g.startswith(("scan/", "audio/", "query/")) and g not in groups and \
                (g, "svcp checker") in set(timings) | set(counts):
            groups.append(g)
    groups.sort(key=lambda g: (CODECS.index(g.split("/")[0]) if g.split("/")[0] in CODECS else len(CODECS), g))
    heads = CONFIG_SUBJECTS[:1] + ["svcp: library's own share", "svcp refused: without the log line",
                                   "svcp refused: platform liblog"] + CONFIG_SUBJECTS[1:]
    lines = ["| input | " + " | ".join(heads) + " | fastest peer | peer ÷ svcp (instr) | target | met |",
             "|---" * (len(heads) + 5) + "|"]
    verdicts = []
    for g in groups:
        row = [f"`{g}`"] + [cell(timings, counts, unavailable, (g, s)) for s in CONFIG_SUBJECTS]
        own = library_share(breakdown[g]) if g in breakdown else None
        row[2:2] = [fmt_instr(own) if own is not None else "–",
                    fmt_instr(nolog[(g, "svcp")]) if (g, "svcp") in nolog else "–",
                    fmt_instr(platform[(g, "svcp")]) if (g, "svcp") in platform else "–"]
        codec = g.split("/")[0]
        # A refused input is measured without its log line, whose formatting
        # and delivery are liblog's, not the library's.
        ours = nolog.get((g, "svcp"), counts.get((g, "svcp")))
        # Only a peer that gave the same picture size counts; FFmpeg's parsers
        # give none for a configuration without a picture behind it.
        peers = [(counts[(g, p)], p) for p in PEERS
                 if (g, p) in counts and p != "FFmpeg" and "error" not in timings.get((g, p), {})]
        if ours and peers:
            best, name = min(peers)
            ratio = best / ours
            target = TARGETS.get(codec)
            met = ratio >= target if target else None
            tgt = target_text(target)
            row += [name, f"{ratio:.2f} ×", tgt, "–" if met is None else "yes" if met else "**no**"]
            verdicts.append((g, name, ratio, target, met))
        else:
            row += ["–", "–", "–", "–"]
        lines.append("| " + " | ".join(row) + " |")
    return lines, verdicts


def target_text(target):
    """A per-call target as the tables write it; a target below 1 bounds svcp's cost."""
    if not target:
        return "–"
    return f"≥ {target:g} ×" if target >= 1 else f"svcp ≤ {1 / target:g} × peer"


def codec_summary(verdicts):
    """Per codec: the median and the worst ratio over its inputs."""
    lines = ["| codec | inputs | median peer ÷ svcp | worst peer ÷ svcp | worst input | target | met on every input |",
             "|---|---|---|---|---|---|---|"]
    for codec in CODECS:
        rows = sorted((ratio, g, name) for g, name, ratio, _, _ in verdicts if g.split("/")[0] == codec)
        if not rows:
            continue
        median = statistics.median(r for r, _, _ in rows)
        worst, g, name = rows[0]
        target = TARGETS.get(codec)
        met = "–" if not target else "yes" if worst >= target else "**no**"
        lines.append(f"| {codec} | {len(rows)} | {median:.2f} × | {worst:.2f} × ({name}) | `{g}` | {target_text(target)} | {met} |")
    return lines


def allocation_table(timings):
    lines = ["| input | subject | allocations per call | expected | right |", "|---|---|---|---|---|"]
    ok = True
    for (g, s), t in sorted(timings.items()):
        if "allocs_expected" not in t:
            continue
        right = abs(t["allocs"] - t["allocs_expected"]) < 1e-9
        ok &= right
        lines.append(f"| `{g}` | {s} | {t['allocs']:g} | {t['allocs_expected']:g} | {'yes' if right else '**no**'} |")
    return lines, ok


def scan_value(timings, counts, kind, size, codec, subject, what):
    key = (f"scan/{kind}/{size}/{codec}", subject)
    if what == "gbps":
        t = timings.get(key)
        return t.get("gbps") if t and "error" not in t else None
    n = counts.get(key)
    if n is None:
        return None
    nbytes = {"4KiB": 4 << 10, "64KiB": 64 << 10, "1MiB": 1 << 20, "16MiB": 16 << 20}[size]
    return n / nbytes


def scan_tables(timings, counts):
    head = "| buffer | size | " + " | ".join(c[0] for c in SCAN_COLUMNS) + " |"
    rule = "|---|---" + "|---" * len(SCAN_COLUMNS) + "|"
    out = {}
    for what, fmt in (("gbps", "{:.2f}"), ("ipb", "{:.2f}")):
        lines = [head, rule]
        for kind in KINDS:
            for size in SIZES:
                vals = []
                for _, codec, subject in SCAN_COLUMNS:
                    v = scan_value(timings, counts, kind, size, codec, subject, what)
                    err = timings.get((f"scan/{kind}/{size}/{codec}", subject), {}).get("error")
                    vals.append(fmt.format(v) if v is not None else ("n/a" if err else "–"))
                lines.append(f"| {kind} | {size} | " + " | ".join(vals) + " |")
        out[what] = lines
    return out


def scan_verdicts(timings, counts):
    lines = ["| check | subject | buffer | figure | target | met |", "|---|---|---|---|---|---|"]
    for codec, label in (("h264", "svcp H.264"), ("hevc", "svcp HEVC"), ("mpeg4", "svcp MPEG-4")):
        gst = {"h264": "GStreamer", "hevc": "GStreamer", "mpeg4": "GStreamer"}[codec]
        for kind in KINDS:
            for size in ("1MiB", "16MiB"):
                ours = scan_value(timings, counts, kind, size, codec, "svcp checker", "gbps")
                ref = scan_value(timings, counts, kind, size, "h264", "memchr search", "gbps")
                peer = scan_value(timings, counts, kind, size, codec, gst, "gbps")
                ipb = scan_value(timings, counts, kind, size, codec, "svcp checker", "ipb")
                buf = f"{kind} {size}"
                if ours and ref:
                    r = ours / ref
                    lines.append(f"| vs memchr search | {label} | {buf} | {r * 100:.0f} % | ≥ 50 % | "
                                 f"{'yes' if r >= 0.5 else '**no**'} |")
                if ours and peer:
                    r = ours / peer
                    lines.append(f"| vs GStreamer | {label} | {buf} | {r:.1f} × | ≥ 2 × | "
                                 f"{'yes' if r >= 2 else '**no**'} |")
                if ipb is not None:
                    lines.append(f"| instructions a byte | {label} | {buf} | {ipb:.3f} | ≤ 0.6 | "
                                 f"{'yes' if ipb <= 0.6 else '**no**'} |")
            a = scan_value(timings, counts, kind, "1MiB", codec, "svcp checker", "ipb")
            b = scan_value(timings, counts, kind, "16MiB", codec, "svcp checker", "ipb")
            if a and b:
                r = b / a
                lines.append(f"| linear (i/B 16 MiB ÷ 1 MiB) | {label} | {kind} | {r:.3f} | ≤ 1.1 | "
                             f"{'yes' if r <= 1.1 else '**no**'} |")
    return lines


def short_search_table(counts):
    """Instructions a byte of the searches over buffers of under 64 bytes."""
    subjects = ["find_start_code", "memchr search", "byte loop"]
    lines = ["| buffer | size | " + " | ".join(subjects) + " | target | met |", "|---" * (len(subjects) + 4) + "|"]
    verdicts = []
    groups = sorted({g for g, _ in counts if g.startswith("short/")},
                    key=lambda g: (KINDS.index(g.split("/")[1]), int(g.split("/")[2][:-1])))
    for g in groups:
        _, kind, size = g.split("/")
        n = int(size[:-1])
        # Net of the counting loop around each search (the "no search" subject).
        loop = counts.get((g, "no search"), 0)
        vals = [counts[(g, subj)] - loop if (g, subj) in counts else None for subj in subjects]
        cells = [f"{v / n:.2f}" if v is not None else "–" for v in vals]
        ours = vals[0]
        if kind == "00_00_01_01":
            # A start code every four bytes: the cost is per start code found.
            tgt, met = "– (a start code every 4 bytes)", "–"
        elif ours is not None:
            ok = ours / n <= SHORT_TARGET
            tgt, met = f"≤ {SHORT_TARGET:g}", "yes" if ok else "**no**"
            verdicts.append(ok)
        else:
            tgt, met = f"≤ {SHORT_TARGET:g}", "–"
        lines.append(f"| {kind} | {n} B | " + " | ".join(cells) + f" | {tgt} | {met} |")
    return lines, verdicts


def plot(timings, png):
    data = tempfile.NamedTemporaryFile("w", suffix=".dat", delete=False)
    nbytes = {"4KiB": 4 << 10, "64KiB": 64 << 10, "1MiB": 1 << 20, "16MiB": 16 << 20}
    for kind in KINDS:
        data.write(f"# {kind}\n")
        for size in SIZES:
            vals = []
            for label in PLOT_COLUMNS:
                _, codec, subject = next(c for c in SCAN_COLUMNS if c[0] == label)
                v = scan_value(timings, {}, kind, size, codec, subject, "gbps")
                vals.append(f"{v:.4f}" if v else "NaN")
            data.write(f"{nbytes[size]} " + " ".join(vals) + "\n")
        data.write("\n\n")
    data.close()
    styles = ["lw 3 lc rgb '#d62728'", "lw 3 lc rgb '#ff7f0e'", "lw 3 lc rgb '#8c564b'",
              "lw 2 dt 2 lc rgb '#000000'", "lw 2 dt 3 lc rgb '#7f7f7f'", "lw 2 lc rgb '#1f77b4'",
              "lw 2 lc rgb '#17becf'", "lw 2 lc rgb '#2ca02c'"]
    script = [
        "set terminal pngcairo size 1400,1000 font 'Sans,11'",
        f"set output '{png}'",
        "set multiplot layout 2,2 title 'Scan throughput (GB/s) against buffer size: junk bytes, then the parameter sets'",
        "set logscale xy", "set grid", "set xlabel 'buffer size'", "set ylabel 'GB/s'",
        "set xtics ('4 KiB' 4096, '64 KiB' 65536, '1 MiB' 1048576, '16 MiB' 16777216)",
        "set key bottom right font ',9'", "set yrange [0.05:100]",
    ]
    for i, kind in enumerate(KINDS):
        script.append(f"set title '{kind.replace('_', ' ')}'")
        series = ", ".join(f"'{data.name}' index {i} using 1:{j + 2} with linespoints {styles[j]} title '{label}'"
                           for j, label in enumerate(PLOT_COLUMNS))
        script.append("plot " + series)
    script.append("unset multiplot")
    subprocess.run(["gnuplot"], input="\n".join(script), text=True, check=True)
    os.unlink(data.name)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--json", required=True)
    ap.add_argument("--callgrind", required=True)
    ap.add_argument("--callgrind-nolog", help="the refused inputs, counted with the log line left out")
    ap.add_argument("--callgrind-platform-liblog", help="the refused inputs against the platform's liblog")
    ap.add_argument("--machine", default="")
    ap.add_argument("--doc")
    ap.add_argument("--plot")
    args = ap.parse_args()

    timings, context = load_timings(args.json)
    counts, unavailable = load_counts(args.callgrind)
    nolog = load_counts(args.callgrind_nolog)[0] if args.callgrind_nolog else {}
    platform = load_counts(args.callgrind_platform_liblog)[0] if args.callgrind_platform_liblog else {}
    breakdown = load_breakdown(args.callgrind)
    if args.callgrind_nolog:
        breakdown = with_log_line(breakdown, load_breakdown(args.callgrind_nolog))
    cfg, verdicts = config_table(timings, counts, unavailable, breakdown, nolog, platform)
    short, short_verdicts = short_search_table(counts)
    alloc, alloc_ok = allocation_table(timings)
    scans = scan_tables(timings, counts)
    scan_checks = scan_verdicts(timings, counts)

    body = []
    if args.machine:
        body += ["### Machine", "", "```", args.machine.strip(), "```", ""]
    body += ["### Per codec: the bench set against the fastest peer",
             "",
             "Instructions per call (callgrind) of the fastest peer that answered the same picture size, over "
             "svcp's one-shot entry point, on every input of the codec's set (`bench/data`, drawn from real "
             "encoders by `bench/make-bench-set`, and the committed configurations of earlier rounds). On an input "
             "the chipset refuses, svcp's call is counted without its log line, whose formatting and delivery "
             "are liblog's; the table below gives it with the stand-in and with the platform's liblog.",
             ""] + codec_summary(verdicts) + [""]
    body += ["### Per call: encoder configurations",
             "",
             "Each cell: wall-clock ns per call (Google Benchmark, median of the run) / instructions per call "
             "(callgrind). `svcp` is the one-shot entry point `svid_config_parser` (context allocation, clearing "
             "and release, capability check included); `svcp checker` is the header checker alone on a context "
             "the caller owns; `malloc+free floor` is that one allocation alone. `svcp: library's own share` is "
             "the instructions of the one-shot call that are the library's own: all but the platform stand-ins "
             "(bit reader, FourCC map, and on a refused input the log line), the allocator and the benchmark's loop. "
             "`svcp refused: without the log line` is the one-shot call on an input the chipset refuses, counted "
             "with `__android_log_print` left out (callgrind's --toggle-collect); `svcp refused: platform liblog` is "
             "the same call against Debian's android-liblog in place of the stand-in. Peers keep their parser "
             "context between calls.",
             ""] + cfg + [""]
    body += ["### Where svcp's instructions go (callgrind, one-shot entry point, per call)", ""] + \
        breakdown_table(breakdown) + [""]
    body += ["### Allocations per call (counting allocator)", ""] + alloc + [""]
    body += ["### Scan throughput, GB/s", ""] + scans["gbps"] + [""]
    body += ["### Scan cost, instructions a byte (callgrind)", ""] + scans["ipb"] + [""]
    body += ["### Scan targets", ""] + scan_checks + [""]
    body += ["### Short searches, instructions a byte (callgrind)", "",
             "`find_start_code` and the two references over buffers of under 64 bytes that hold no start code "
             "(random bytes, zeros, 00 00 03 repeated), searched whole; over 00 00 01 01 repeated every start code "
             "is found in turn. Net of the benchmark's counting loop around the search (measured alone with a "
             "search that returns at once).", ""] + short + [""]
    if args.plot:
        plot(timings, args.plot)
        body += [f"![Scan throughput against buffer size]({os.path.basename(args.plot)})", ""]
    text = "\n".join(body)
    print(text)

    if args.doc:
        with open(args.doc) as f:
            doc = f.read()
        begin, end = "<!-- bench:begin -->", "<!-- bench:end -->"
        if begin in doc and end in doc:
            doc = doc[:doc.index(begin) + len(begin)] + "\n" + text + "\n" + doc[doc.index(end):]
        else:
            doc += f"\n{begin}\n{text}\n{end}\n"
        with open(args.doc, "w") as f:
            f.write(doc)
    missed = [v for v in verdicts if v[4] is False]
    print(f"\nconfiguration targets met: {len(verdicts) - len(missed)} of {len(verdicts)}; "
          f"short searches within {SHORT_TARGET:g} instructions a byte: {sum(short_verdicts)} of {len(short_verdicts)}; "
          f"allocations as expected: {'yes' if alloc_ok else 'no'}", file=sys.stderr)


if __name__ == "__main__":
    main()
