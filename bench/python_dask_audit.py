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
one probe (-j --jobs) per task, and ends when every file's verdict is on the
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
import threading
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


def cpu_seconds(pids):
    """User and system time of the processes and of their children that ended."""
    total = 0
    for pid in pids:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        total += sum(int(v) for v in fields[11:15])  # utime, stime, cutime, cstime
    return total / os.sysconf("SC_CLK_TCK")


def probe_run(probe, paths, jobs):
    """Seconds, CPU seconds (the probe and its workers) and records of one probe run."""
    listing = "".join(p + "\0" for p in paths).encode()
    start = time.perf_counter()
    # As from a shell: without the heap trimming the clusters put into this
    # process's environment.
    run = subprocess.Popen([probe, "--json", "-j", str(jobs), "--files-from", "-", "-0"], stdin=subprocess.PIPE,
                           stdout=subprocess.PIPE, env=svcp._probe_environment())
    feeder = threading.Thread(target=lambda: (run.stdin.write(listing), run.stdin.close()))
    feeder.start()
    out = run.stdout.read()
    feeder.join()
    _, status, usage = os.wait4(run.pid, 0)
    spent = time.perf_counter() - start
    run.returncode = os.waitstatus_to_exitcode(status)
    if run.returncode not in (0, 1):
        sys.exit("svcp-probe failed with status %d" % run.returncode)
    return spent, usage.ru_utime + usage.ru_stime, [json.loads(line) for line in out.splitlines()]


def dask_run(client, paths, workers, per_worker, jobs):
    """Seconds until every file's verdict is on the client (the records stay
    on the workers), and the CPU seconds of the worker processes and their probes."""
    size = max(1, -(-len(paths) // (per_worker * workers)))
    pids = list(client.run(os.getpid).values())
    before = cpu_seconds(pids)
    start = time.perf_counter()
    bag = svcp.dask.audit(paths, client=client, partition_size=size, jobs=jobs)
    pairs = bag.map(lambda r: (r["file"], r["verdict"], r.get("record"))).compute(scheduler=client)
    spent = time.perf_counter() - start
    cpu = cpu_seconds(pids) - before
    return spent, cpu, [{"file": f, "verdict": v, "record": k} for f, v, k in pairs]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--files", type=int, default=20000)
    parser.add_argument("--folder", help="where the files are made (kept); default a temporary folder")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--workers", default="1,2,4,8")
    parser.add_argument("--partitions", type=int, default=1, help="partitions per worker process")
    parser.add_argument("--jobs", type=int, default=1, help="the probe's -j in each task")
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
        spent, cpu, records = probe_run(probe, paths, 4)
        base.append((spent, cpu))
        reference = reference or verdicts(records)
        for n in counts:
            spent, cpu, records = dask_run(clients[n], paths, n, args.partitions, args.jobs)
            best[n].append((spent, cpu))
            same[n] = same[n] and verdicts(records) == reference
    for n in counts:
        clients[n].close()
        clusters[n].close()
    print("%d files, the best of %d rounds; load average %.1f" % (len(paths), args.rounds, os.getloadavg()[0]))
    print("%-38s %8s %8s %8s %8s %9s  %s" % ("audit", "files/s", "seconds", "of -j 4", "CPU s", "files/CPU s",
                                            "same verdicts"))
    t0, c0 = min(base)
    print("%-38s %8.0f %8.3f %8s %8.2f %9.0f  %s" % ("svcp-probe -j 4", len(paths) / t0, t0, "100%", c0,
                                                    len(paths) / c0, "-"))
    for n in counts:
        t, c = min(best[n])
        print("%-38s %8.0f %8.3f %7.0f%% %8.2f %9.0f  %s" % (
            "svcp.dask.audit, %d worker%s, -j %d" % (n, "s" if n > 1 else "", args.jobs), len(paths) / t, t, 100 * t0 / t, c,
            len(paths) / c, "yes" if same[n] else "NO"))
    if scratch:
        scratch.cleanup()


if __name__ == "__main__":
    main()
