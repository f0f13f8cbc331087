# SPDX-License-Identifier: Apache-2.0
"""svcp: the device's stream configuration check, from Python.

check_video(fourcc, config) and check_audio(fourcc, config) hand one track's
configuration bytes to the library, as the media framework does, and return
its answer as a dict; query(id, fourcc) asks a capability query.  Each call
stands alone, releases the GIL around the library's work and keeps the
library's log lines in its own answer ("log"), off the process's stderr.

probe(paths) audits media files with svcp-probe in a subprocess, so a hostile
file is opened only in the probe's isolated workers, and yields its JSON
records as they come.  svcp.dask.audit(paths) does the same over a Dask
cluster.  docs/python.md has the details.
"""

import json
import os
import shutil
import subprocess
import threading

from ._svcp import VERSION, check_audio, check_video, query

__all__ = ["VERSION", "check_video", "check_audio", "query", "probe", "Audit", "ProbeError", "FAIL_ON_CLASSES"]
__version__ = VERSION

# The classes svcp-probe's --fail-on takes.
FAIL_ON_CLASSES = ("not-playable", "not-checked", "unreadable")

# svcp-probe's exit status when the audit itself could not run or finish.
_AUDIT_FAILED = 2
# Seconds close() waits for the pipes' threads after the probe is killed.
_CLOSE_WAIT = 1.0

# Dask sets this in the environment of every process that starts a cluster
# and of its workers, for their own heaps; inherited by the probe, it makes
# glibc give memory back at every free past 64 KB and the audit three times
# slower (5,000 small files at -j 1: 1.0 s -> 3.0 s).  The probe's default
# environment goes without it.
_NOT_FOR_THE_PROBE = ("MALLOC_TRIM_THRESHOLD_",)


def _probe_environment():
    return {k: v for k, v in os.environ.items() if k not in _NOT_FOR_THE_PROBE}


class ProbeError(RuntimeError):
    """The audit could not run or finish: svcp-probe's message and exit status."""

    def __init__(self, message, returncode=None):
        super().__init__(message)
        self.returncode = returncode


def _probe_executable(executable):
    """The probe to run: the argument, else $SVCP_PROBE, else svcp-probe on PATH."""
    chosen = executable or os.environ.get("SVCP_PROBE") or shutil.which("svcp-probe")
    if not chosen:
        raise FileNotFoundError("svcp-probe not found: install it, put it on PATH, set SVCP_PROBE "
                                "or pass executable=")
    return os.fspath(chosen)


def _jobs_argument(jobs):
    if jobs is None:
        return []
    if isinstance(jobs, bool) or not isinstance(jobs, int):
        raise TypeError("jobs must be an int, not %s" % type(jobs).__name__)
    if jobs < 1:
        raise ValueError("jobs must be at least 1, got %d" % jobs)
    return ["-j", str(jobs)]


def _fail_on_argument(fail_on):
    if fail_on is None:
        return []
    classes = fail_on.split(",") if isinstance(fail_on, str) else list(fail_on)
    for c in classes:
        if not isinstance(c, str):
            raise TypeError("fail_on must name classes as str, not %s" % type(c).__name__)
        if c not in FAIL_ON_CLASSES:
            raise ValueError("fail_on: unknown class %r (known: %s)" % (c, ", ".join(FAIL_ON_CLASSES)))
    if not classes:
        raise ValueError("fail_on names no class")
    return ["--fail-on", ",".join(classes)]


def _path_bytes(path):
    if not isinstance(path, (str, bytes, os.PathLike)):
        raise TypeError("a path must be str, bytes or os.PathLike, not %s" % type(path).__name__)
    raw = os.fsencode(path)
    if not raw:
        raise ValueError("a path is empty")
    if b"\0" in raw:
        raise ValueError("a path holds a NUL byte: %r" % (path,))
    return raw


class Audit:
    """One svcp-probe run over a list of paths: iterate it for the records.

    Each item is one record of the probe's JSON Lines (a file, or a rendition
    of a ladder) as it is done, in the order of the paths.  After the last,
    ``summary`` holds the summary record's counts and ``returncode`` the
    probe's exit status (0, or 1 when something of ``fail_on`` was found);
    a failed audit (exit 2, or an interrupt) raises ProbeError instead.
    """

    def __init__(self, paths, jobs=None, fail_on=None, executable=None, recursive=False, env=None):
        if isinstance(paths, (str, bytes, os.PathLike)):
            paths = [paths]
        command = [_probe_executable(executable), "--json", "--files-from", "-", "-0"]
        command += _jobs_argument(jobs) + _fail_on_argument(fail_on) + (["--recursive"] if recursive else [])
        self.summary = None
        self.returncode = None
        self._feed_error = None
        self._stderr = []
        self._process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                         stderr=subprocess.PIPE, env=_probe_environment() if env is None else env)
        # The paths go in and the records come out at once, so neither pipe
        # can fill while the other waits.
        self._feeder = threading.Thread(target=self._feed, args=(iter(paths),), daemon=True)
        self._drain = threading.Thread(target=self._read_stderr, daemon=True)
        self._feeder.start()
        self._drain.start()

    def _feed(self, paths):
        pipe = self._process.stdin
        try:
            for path in paths:
                pipe.write(_path_bytes(path) + b"\0")
        except BrokenPipeError:
            pass  # the probe stopped reading: its exit status says why
        except Exception as e:  # a bad path, or the caller's iterable failing: raised to the reader
            self._feed_error = e
            self._process.kill()
        finally:
            try:
                pipe.close()
            except BrokenPipeError:
                pass

    def _read_stderr(self):
        self._stderr.append(self._process.stderr.read())

    def __iter__(self):
        return self

    def __next__(self):
        if self.returncode is not None:
            raise StopIteration
        for line in self._process.stdout:
            try:
                record = json.loads(line)
            except ValueError:
                self.close()
                raise ProbeError("svcp-probe wrote a line that is not a JSON record: %r" % line[:200],
                                 self.returncode) from None
            if record.get("record") == "summary":
                self.summary = record.get("summary")
                continue
            return record
        self._finish()
        raise StopIteration

    def _finish(self):
        self._feeder.join()
        returncode = self._process.wait()
        self._drain.join()
        self._process.stdout.close()
        self._process.stderr.close()
        self.returncode = returncode
        if self._feed_error is not None:
            raise self._feed_error
        if returncode not in (0, 1):
            message = b"".join(self._stderr).decode("utf-8", "replace").strip()
            if returncode == _AUDIT_FAILED:
                raise ProbeError(message or "svcp-probe could not run the audit", returncode)
            raise ProbeError("svcp-probe ended with status %d%s" % (returncode, ": " + message if message else ""),
                             returncode)

    def close(self):
        """Stops the probe if it still runs (an audit left unfinished)."""
        if self.returncode is None:
            self._process.kill()
            self._process.wait()
            # A process the probe started may hold its pipes a while longer;
            # the threads are daemons and end with them.
            self._feeder.join(_CLOSE_WAIT)
            self._drain.join(_CLOSE_WAIT)
            self.returncode = self._process.returncode

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        try:
            self.close()
        except Exception:
            pass


def probe(paths, jobs=None, fail_on=None, executable=None, recursive=False, env=None):
    """Audits the files at ``paths`` (an iterable of str, bytes or os.PathLike).

    Runs ``svcp-probe --json --files-from - -0`` (``executable``, else
    $SVCP_PROBE, else svcp-probe on PATH) with ``-j jobs`` and ``--fail-on
    fail_on`` when given (a comma list or a sequence of FAIL_ON_CLASSES), and
    ``--recursive`` when asked (then a listed folder is walked), in the
    environment ``env`` (default: this process's, without the heap trimming
    Dask sets), and returns an Audit: an iterator of the records as they come.
    """
    return Audit(paths, jobs=jobs, fail_on=fail_on, executable=executable, recursive=recursive, env=env)
