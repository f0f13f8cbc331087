# SPDX-License-Identifier: Apache-2.0
"""The tests' catalog: the bundled samples copied into a folder until it
holds N files, and what `svcp-probe --json` says of each, as the reference."""

import json
import os
import shutil
import subprocess
import sys

SAMPLES = os.environ.get("SVCP_SAMPLES", os.path.join(os.path.dirname(__file__), "..", "..", "samples"))
SKIP = 77


def skip(reason):
    print("skipped: " + reason)
    sys.exit(SKIP)


def probe_or_skip():
    """The probe under test, or exit 77 when it is missing or lacks --files-from."""
    probe = os.environ.get("SVCP_PROBE")
    if not probe or not os.path.exists(probe):
        skip("svcp-probe not built (SVCP_PROBE unset)")
    usage = subprocess.run([probe, "--help"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT).stdout
    if b"--files-from" not in usage:
        skip("this svcp-probe has no --files-from (the catalog interface svcp.probe runs)")
    return probe


def make_catalog(folder, count):
    """count files in folder, the samples' files in turn, each under its own name."""
    samples = []
    for root, dirs, files in os.walk(SAMPLES):
        dirs.sort()
        samples += [os.path.join(root, f) for f in sorted(files)]
    paths = []
    for i in range(count):
        source = samples[i % len(samples)]
        path = os.path.join(folder, "%03d-%s" % (i, os.path.basename(source)))
        shutil.copyfile(source, path)
        paths.append(path)
    return paths


def verdicts(records):
    """file -> (its verdict, its streams' verdicts as the table shows them)."""
    return {r["file"]: (r["verdict"], tuple(s["verdict_text"] for s in r["streams"]))
            for r in records if r.get("record") == "file"}


def reference(probe, paths, jobs=4):
    """svcp-probe --json over the paths named on its command line: the records and the exit status."""
    run = subprocess.run([probe, "--json", "-j", str(jobs)] + paths, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         check=False)
    records = [json.loads(line) for line in run.stdout.splitlines() if line.strip()]
    return records, run.returncode
