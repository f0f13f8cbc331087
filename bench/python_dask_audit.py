#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""svcp.dask.audit on LocalClusters of 1, 2, 4 and 8 worker processes beside
one `svcp-probe -j 4` over the same files: files per second and the verdicts.

  PYTHONPATH=build/host/python SVCP_PROBE=build/host/tools/svcp-probe \\
    python3 bench/python_dask_audit.py [--files 20000] [--folder DIR]

The files are the bundled samples copied into 40 folders (as bench/probe_audit
does), cached by a first audit. Each figure is the best of --rounds runs; a
cluster is started before its runs and its start is not counted; each run
audits every file with partition_size = files / (4 x workers), one probe
(-j 1) per task, and gathers every record on the client. The verdict of every
file must be the probe's own.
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


def dask_run(client, paths, workers):
    size = max(1, len(paths) // (4 * workers))
    start = time.perf_counter()
    records = svcp.dask.audit(paths, client=client, partition_size=size).compute()
    return time.perf_counter() - start, records


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--files", type=int, default=20000)
    parser.add_argument("--folder", help="where the files are made (kept); default a temporary folder")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--workers", default="1,2,4,8")
    args = parser.parse_args()
    probe = os.environ.get("SVCP_PROBE") or shutil.which("svcp-probe")
    if not probe:
        sys.exit("set SVCP_PROBE to the svcp-probe to measure")

    scratch = None if args.folder else tempfile.TemporaryDirectory()
    folder = args.folder or scratch.name
    paths = make_files(folder, args.files)
    probe_run(probe, paths, 4)  # caches the files
    runs = [probe_run(probe, paths, 4) for _ in range(args.rounds)]
    reference = verdicts(runs[0][1])
    base = min(t for t, _ in runs)
    print("%d files, %s" % (len(paths), os.uname().nodename))
    print("%-34s %10s %8s %10s  %s" % ("audit", "files/s", "seconds", "of -j 4", "same verdicts"))
    print("%-34s %10.0f %8.3f %10s  %s" % ("svcp-probe -j 4", len(paths) / base, base, "100%", "-"))
    for workers in [int(w) for w in args.workers.split(",")]:
        with distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                      dashboard_address=None, silence_logs=40) as cluster, \
                distributed.Client(cluster) as client:
            results = [dask_run(client, paths, workers) for _ in range(args.rounds)]
        best = min(t for t, _ in results)
        same = all(verdicts(records) == reference for _, records in results)
        print("%-34s %10.0f %8.3f %9.0f%%  %s" % ("svcp.dask.audit, %d worker processes" % workers,
                                                 len(paths) / best, best, 100 * base / best, "yes" if same else "NO"))
    if scratch:
        scratch.cleanup()


if __name__ == "__main__":
    main()
