# SPDX-License-Identifier: Apache-2.0
"""svcp.probe: svcp-probe as a subprocess, its records as they come, the
same verdicts as the probe run by hand, its failures raised."""

import os
import stat
import tempfile
import unittest

import catalog

PROBE = catalog.probe_or_skip()

import svcp  # noqa: E402


class Probe(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.paths = catalog.make_catalog(cls.folder.name, 300)
        cls.expected, cls.expected_status = catalog.reference(PROBE, cls.paths)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_300_files_give_300_records_with_the_probes_verdicts(self):
        audit = svcp.probe(self.paths, jobs=4)
        records = list(audit)
        self.assertEqual(len(records), 300)
        self.assertEqual([r["file"] for r in records], self.paths)
        self.assertEqual(catalog.verdicts(records), catalog.verdicts(self.expected))
        # The summary is kept aside, not yielded.
        self.assertEqual(audit.summary["files"], 300)
        self.assertEqual(audit.returncode, self.expected_status)

    def test_fail_on_sets_the_exit_status(self):
        playable = os.path.join(catalog.SAMPLES, "raw", "h264_high_1920x1080.avc1")
        refused = os.path.join(catalog.SAMPLES, "raw", "h264_high422_1280x720.avc1")
        for paths, fail_on, status in [([playable], "not-playable", 0), ([refused], ["not-playable"], 1),
                                       ([refused], "unreadable", 0)]:
            with self.subTest(paths=paths, fail_on=fail_on):
                audit = svcp.probe(paths, fail_on=fail_on)
                self.assertEqual(len(list(audit)), 1)
                self.assertEqual(audit.returncode, status)

    def test_a_missing_file_is_a_record_not_an_exception(self):
        records = list(svcp.probe([os.path.join(self.folder.name, "absent.mp4")]))
        self.assertEqual([r["verdict"] for r in records], ["unreadable"])

    def test_an_audit_that_fails_raises_with_the_probes_message(self):
        fake = os.path.join(self.folder.name, "failing-probe")
        with open(fake, "w") as f:
            f.write("#!/bin/sh\ncat > /dev/null\necho 'svcp-probe: cannot write to stdout' >&2\nexit 2\n")
        os.chmod(fake, stat.S_IRWXU)
        with self.assertRaisesRegex(svcp.ProbeError, "cannot write to stdout") as raised:
            list(svcp.probe(self.paths[:3], executable=fake))
        self.assertEqual(raised.exception.returncode, 2)

    def test_a_line_that_is_not_json_raises(self):
        fake = os.path.join(self.folder.name, "garbling-probe")
        with open(fake, "w") as f:
            f.write("#!/bin/sh\ncat > /dev/null\necho 'not json'\nsleep 30\n")
        os.chmod(fake, stat.S_IRWXU)
        with self.assertRaisesRegex(svcp.ProbeError, "not a JSON record"):
            list(svcp.probe(self.paths[:1], executable=fake))

    def test_bad_arguments_raise_before_or_while_feeding(self):
        cases = [
            (dict(paths=["a\0b"]), ValueError, "NUL"),
            (dict(paths=[3]), TypeError, "path must be"),
            (dict(paths=self.paths[:1], jobs=0), ValueError, "jobs"),
            (dict(paths=self.paths[:1], jobs="4"), TypeError, "jobs"),
            (dict(paths=self.paths[:1], fail_on="broken"), ValueError, "unknown class"),
        ]
        for kwargs, error, words in cases:
            with self.subTest(kwargs=kwargs):
                with self.assertRaisesRegex(error, words):
                    list(svcp.probe(**kwargs))


if __name__ == "__main__":
    unittest.main()
