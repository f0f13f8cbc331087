#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""svcp.check_video's cost per call beside the C call's, on real encoder
configurations (bench/data), with Python's own cost of such a call.

  PYTHONPATH=build/host/python python3 bench/python_check.py [--check]

Per configuration, nanoseconds per call, each the best of several rounds:
  C loop   svid_config_parser in a C++ loop of its own (its log lines taken)
  noop     a call into the extension with the same arguments, doing nothing
  shape    Python's own cost of the call: the arguments taken, the GIL
           released and taken back, an answer of check_video's shape built
  bare     shape, with svid_config_parser called where check_video calls it
  C/py     bare - shape: the C call's cost as paid inside a Python loop
  py       svcp.check_video
The goal: py <= 2 x C/py + shape.  py-shape over C loop is given too: the C
call alone costs more inside a Python loop (caches and branch history shared
with the interpreter) than in a loop of its own.  --check exits 1 when a
configuration misses the goal.
"""

import argparse
import os
import sys
import timeit

import svcp
from svcp import _svcp

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")
CASES = [
    ("avc1", "h264/x264_baseline_640x480.avc1"),
    ("avc1", "h264/x264_main_1280x720.avc1"),
    ("avc1", "h264/x264_medium_1920x1080.avc1"),
    ("avc1", "h264/x264_high_vui_720x576_sar16-11.avc1"),
    ("avc1", "h264/x264_high422_refused_1280x720.avc1"),
    ("hvc1", "hevc/x265_medium_1920x1080.hev1"),
    ("hvc1", "hevc/x265_main10_1920x1080.hev1"),
]


def best_ns(call, number, rounds):
    return min(timeit.repeat(call, number=number, repeat=rounds)) / number * 1e9


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="exit 1 when a configuration misses the goal")
    parser.add_argument("--number", type=int, default=20000, help="calls per round")
    parser.add_argument("--rounds", type=int, default=7)
    args = parser.parse_args()

    header = ("configuration", "C loop", "noop", "shape", "bare", "C/py", "py", "goal", "met", "py-shape/C")
    print("%-42s %7s %6s %6s %6s %6s %6s %6s %4s %10s" % header)
    missed = 0
    for fourcc, name in CASES:
        with open(os.path.join(ROOT, name), "rb") as f:
            config = f.read()
        c_loop = min(_svcp._c_call_ns(fourcc, config, args.number) for _ in range(args.rounds))
        noop = best_ns(lambda: _svcp._noop(fourcc, config), args.number, args.rounds)
        shape = best_ns(lambda: _svcp._answer_shape(fourcc, config), args.number, args.rounds)
        bare = best_ns(lambda: _svcp._bare_call(fourcc, config), args.number, args.rounds)
        py = best_ns(lambda: svcp.check_video(fourcc, config), args.number, args.rounds)
        c_py = bare - shape
        goal = 2 * c_py + shape
        met = py <= goal
        missed += not met
        print("%-42s %7.0f %6.0f %6.0f %6.0f %6.0f %6.0f %6.0f %4s %9.2fx" % (
            name, c_loop, noop, shape, bare, c_py, py, goal, "yes" if met else "NO", (py - shape) / c_loop))
    print("check_video within 2x the C call (as paid from Python) plus Python's own cost on %d of %d configurations"
          % (len(CASES) - missed, len(CASES)))
    return 1 if args.check and missed else 0


if __name__ == "__main__":
    sys.exit(main())
