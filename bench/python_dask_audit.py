#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""svcp.dask.audit on LocalClusters of 1, 2, 4 and 8 worker processes beside
one `svcp-probe -j 4` over the same files: files per second and the verdicts.

  PYTHONPATH=build/host/python SVCP_PROBE=build/host/tools/svcp-probe \\
    python3 bench/python_dask_audit.py [--files 20000] [--folder DIR]

The files are the bundled samples copied into 40 folders (as bench/probe_audit
does), cached by a first audit. Each figure is the best of --rounds runs; a
cluster is started before its runs and its start is not counted; each run
audits every file with partition_size = files / (--partitions x workers),
one probe (-j 1) per task, and ends when every file's verdict is on the
client (the records stay on the workers, as a catalog's would, to be
written or reduced there). The verdict of every file must be the probe's
own.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

import distributed

import svcp
import svcp.dask

SAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "samples")


def make_files(folder, count):
    samples = sorted(os.path.join(SAMPLES, f) for f in os.listdir(SAMPLES)
                     if os.path.isfile(os.path.join(SAMPLES, f)))
    paths = []
    for i in range(count):
        sub = os.path.join(folder, "d%d" % (i % 40))
        os.makedirs(sub, exist_ok=True)
        source = samples[i % len(samples)]
        path = os.path.join(sub, "%d-%s" % (i, os.path.basename(source)))
        if not os.path.exists(path):
            shutil.copyfile(source, path)
        paths.append(path)
    return paths


def verdicts(records):
    return {r["file"]: r["verdict"] for r in records if r.get("record") == "file"}


def probe_run(probe, paths, jobs):
    listing = "".join(p + "\0" for p in paths).encode()
    start = time.perf_counter()
    run = subprocess.run([probe, "--json", "-j", str(jobs), "--files-from", "-", "-0"], input=listing,
                         stdout=subprocess.PIPE, check=False)
    spent = time.perf_counter() - start
    if run.returncode not in (0, 1):
        sys.exit("svcp-probe failed with status %d" % run.returncode)
    return spent, [json.loads(line) for line in run.stdout.splitlines()]


def dask_run(client, paths, workers, per_worker):
    """Seconds until every file's verdict is on the client; the records stay on the workers."""
    size = max(1, -(-len(paths) // (per_worker * workers)))
    start = time.perf_counter()
    bag = svcp.dask.audit(paths, client=client, partition_size=size)
    pairs = bag.map(lambda r: (r["file"], r["verdict"], r.get("record"))).compute(scheduler=client)
    spent = time.perf_counter() - start
    return spent, [{"file": f, "verdict": v, "record": k} for f, v, k in pairs]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--files", type=int, default=20000)
    parser.add_argument("--folder", help="where the files are made (kept); default a temporary folder")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--workers", default="1,2,4,8")
    parser.add_argument("--partitions", type=int, default=2, help="partitions per worker process")
    args = parser.parse_args()
    probe = os.environ.get("SVCP_PROBE") or shutil.which("svcp-probe")
    if not probe:
        sys.exit("set SVCP_PROBE to the svcp-probe to measure")

    scratch = None if args.folder else tempfile.TemporaryDirectory()
    folder = args.folder or scratch.name
    paths = make_files(folder, args.files)
    probe_run(probe, paths, 4)  # caches the files
    counts = [int(w) for w in args.workers.split(",")]
    clusters = {n: distributed.LocalCluster(n_workers=n, threads_per_worker=1, processes=True,
                                            dashboard_address=None, silence_logs=40) for n in counts}
    clients = {n: distributed.Client(c) for n, c in clusters.items()}
    # Round by round, the probe and then each cluster, so that a change in
    # the machine's load falls on all of them alike.
    base, best, same, reference = [], {n: [] for n in counts}, {n: True for n in counts}, None
    for _ in range(args.rounds):
        spent, records = probe_run(probe, paths, 4)
        base.append(spent)
        reference = reference or verdicts(records)
        for n in counts:
            spent, records = dask_run(clients[n], paths, n, args.partitions)
            best[n].append(spent)
            same[n] = same[n] and verdicts(records) == reference
    for n in counts:
        clients[n].close()
        clusters[n].close()
    print("%d files, the best of %d rounds" % (len(paths), args.rounds))
    print("%-38s %10s %8s %10s  %s" % ("audit", "files/s", "seconds", "of -j 4", "same verdicts"))
    print("%-38s %10.0f %8.3f %10s  %s" % ("svcp-probe -j 4", len(paths) / min(base), min(base), "100%", "-"))
    for n in counts:
        t = min(best[n])
        print("%-38s %10.0f %8.3f %9.0f%%  %s" % ("svcp.dask.audit, %d worker process%s" % (n, "es" if n > 1 else ""),
                                                 len(paths) / t, t, 100 * min(base) / t, "yes" if same[n] else "NO"))
    if scratch:
        scratch.cleanup()


if __name__ == "__main__":
    main()
