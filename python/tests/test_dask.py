# SPDX-License-Identifier: Apache-2.0
"""svcp.dask.audit on a LocalCluster of separate worker processes: every
file's verdict as svcp-probe gives it, the partitions run on the workers,
and a frame with the schema's columns."""

import os
import tempfile
import unittest

import catalog

PROBE = catalog.probe_or_skip()
try:
    import dask.bag  # noqa: F401
    import distributed
    import pandas  # noqa: F401
except ImportError as e:
    catalog.skip("Dask is not installed (python3-dask, python3-distributed, python3-pandas): %s" % e)

import svcp  # noqa: E402
import svcp.dask  # noqa: E402


class Audit(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.paths = catalog.make_catalog(cls.folder.name, 300)
        cls.expected, _ = catalog.reference(PROBE, cls.paths)
        # Separate processes: each worker imports svcp and runs its own probes.
        cls.cluster = distributed.LocalCluster(n_workers=4, threads_per_worker=1, processes=True,
                                               dashboard_address=None, silence_logs=40)
        cls.client = distributed.Client(cls.cluster)

    @classmethod
    def tearDownClass(cls):
        cls.client.close()
        cls.cluster.close()
        cls.folder.cleanup()

    def test_every_file_gets_the_probes_verdict_on_the_workers(self):
        with distributed.get_task_stream(self.client) as tasks:
            records = svcp.dask.audit(self.paths, client=self.client, partition_size=25).compute()
        self.assertEqual(len(records), 300)
        self.assertEqual(catalog.verdicts(records), catalog.verdicts(self.expected))
        audited_on = {t["worker"] for t in tasks.data if "svcp-audit" in t["key"]}
        self.assertGreater(len(audited_on), 1)
        self.assertTrue(all(w in self.client.scheduler_info()["workers"] for w in audited_on))

    def test_the_frame_has_a_row_per_file_and_the_schemas_columns(self):
        frame = svcp.dask.audit(self.paths, partition_size=50).to_dataframe().compute()
        self.assertEqual(len(frame), 300)
        columns = svcp.dask.file_columns()
        if columns is not None:
            self.assertEqual(list(frame.columns), [name for name, _ in columns])
        expected = catalog.verdicts(self.expected)
        self.assertEqual(frame.groupby("verdict").size().to_dict(),
                         pandas.Series([v for v, _ in expected.values()]).value_counts().to_dict())

    def test_each_audit_reads_the_files_again(self):
        # The same paths audited twice run twice: a file may have changed.
        first = svcp.dask.audit(self.paths[:4], partition_size=2)
        second = svcp.dask.audit(self.paths[:4], partition_size=2)
        self.assertNotEqual(first.name, second.name)

    def test_bad_arguments_raise_on_the_client(self):
        for kwargs, error in [(dict(partition_size=0), ValueError), (dict(partition_size=2.5), TypeError),
                              (dict(jobs=0), ValueError), (dict(fail_on="nothing"), ValueError)]:
            with self.subTest(kwargs=kwargs):
                with self.assertRaises(error):
                    svcp.dask.audit(self.paths, **kwargs)


if __name__ == "__main__":
    unittest.main()
