# SPDX-License-Identifier: Apache-2.0
"""svcp.dask: a catalog audited on a Dask cluster.

audit(paths) splits the paths into partitions and audits each with
svcp.probe on a Dask worker, so the files are read where the workers run
(local disks, or a file system every worker mounts) and a cluster of many
machines audits in parallel.  The result is a dask.bag.Bag of the probe's
records; its to_dataframe() gives one row per file with the columns of the
probe's schema.
"""

import json
import os
import uuid

import dask.bag

import svcp

__all__ = ["audit", "AuditBag", "file_columns"]

DEFAULT_PARTITION_SIZE = 500

_SCHEMA = os.path.join(os.path.dirname(__file__), "svcp-probe.schema.json")


def file_columns():
    """The keys of the probe's file record, in the schema's order (docs/svcp-probe.schema.json),
    with the pandas dtype each is read as; None when the schema is not beside the module."""
    try:
        with open(_SCHEMA, encoding="utf-8") as f:
            schema = json.load(f)
    except OSError:
        return None
    definitions = schema.get("$defs") or schema.get("definitions") or {}
    for candidate in list(definitions.values()) + schema.get("oneOf", []):
        if "$ref" in candidate:
            name = candidate["$ref"].rsplit("/", 1)[-1]
            candidate = definitions.get(name, {})
        properties = candidate.get("properties", {})
        if properties.get("record", {}).get("const") == "file":
            return [(key, _dtype(spec)) for key, spec in properties.items()]
    return None


def _dtype(spec):
    kinds = spec.get("type", [])
    kinds = [kinds] if isinstance(kinds, str) else kinds
    if set(kinds) <= {"number", "null"} and "number" in kinds:
        return "float64"
    return "object"


class AuditBag(dask.bag.Bag):
    """A dask.bag.Bag of the probe's records whose to_dataframe() knows their columns."""

    def to_dataframe(self, meta=None, columns=None, optimize_graph=True):
        if meta is None and columns is None:
            known = file_columns()
            if known is not None:
                import pandas

                meta = pandas.DataFrame({k: pandas.Series(dtype=t) for k, t in known})
        return super().to_dataframe(meta=meta, columns=columns, optimize_graph=optimize_graph)


def _normalised(record, columns):
    # A key the schema names but a record leaves out (file_bytes, present only
    # for names that are not UTF-8) becomes None, so every row has every column.
    if columns is None or record.get("record") != "file":
        return record
    return {key: record.get(key) for key, _ in columns}


def _audit_partition(paths, jobs, fail_on, executable, audit_id):
    columns = file_columns()
    return [_normalised(r, columns) for r in svcp.probe(list(paths), jobs=jobs, fail_on=fail_on,
                                                        executable=executable)]


# A probe's audit process and its workers take turns on each file: at -j 1
# the one worker waits between files, at -j 2 one of them is always busy
# (20,000 small files on 4 worker processes: 75 % of one svcp-probe -j 4 at
# -j 1, 101 % at -j 2; docs/performance.md).
DEFAULT_JOBS = 2


def audit(paths, client=None, partition_size=DEFAULT_PARTITION_SIZE, jobs=DEFAULT_JOBS, fail_on=None,
          executable=None):
    """A bag of the probe's records of ``paths``, each partition audited on a worker.

    ``paths``: the files, as every worker sees them (local, or on a file
    system all workers mount).  ``partition_size``: paths per probe run.
    ``jobs``: the probe's -j on each task (a worker runs as many tasks at
    once as it has threads; the default 2 keeps about one core busy per
    thread).  ``executable``: svcp-probe's path on the workers (else their
    $SVCP_PROBE, else their PATH).  With ``client`` (a distributed.Client)
    the audit starts on its cluster at once and the bag holds its results as
    they come; without, the bag is lazy and runs on the scheduler that
    computes it.
    """
    if isinstance(paths, (str, bytes, os.PathLike)):
        paths = [paths]
    if isinstance(partition_size, bool) or not isinstance(partition_size, int):
        raise TypeError("partition_size must be an int, not %s" % type(partition_size).__name__)
    if partition_size < 1:
        raise ValueError("partition_size must be at least 1, got %d" % partition_size)
    # Argument errors show here, not on a worker.
    svcp._jobs_argument(jobs)
    svcp._fail_on_argument(fail_on)
    paths = [os.fsdecode(p) if isinstance(p, bytes) else os.fspath(p) for p in paths]
    if not paths:
        raise ValueError("no paths to audit")
    listed = dask.bag.from_sequence(paths, partition_size=partition_size)
    # Each audit's tasks are its own: the files may have changed since an
    # audit of the same paths, whose results Dask would otherwise hand back.
    records = listed.map_partitions(_audit_partition, jobs, fail_on, executable, uuid.uuid4().hex,
                                    token="svcp-audit")
    bag = AuditBag(records.dask, records.name, records.npartitions)
    return client.persist(bag) if client is not None else bag
