# SPDX-License-Identifier: Apache-2.0
"""svcp.check_video, check_audio and query against real encoder output:
the record's fields, the verdict in the probe's words, the log per call,
the answers from many threads at once, and the arguments refused."""

import concurrent.futures
import json
import os
import subprocess
import sys
import unittest

import svcp

DATA = os.environ.get("SVCP_TEST_DATA", os.path.join(os.path.dirname(__file__), "data"))


def config(name):
    with open(os.path.join(DATA, name), "rb") as f:
        return f.read()


HIGH = config("x264_high_320x240.264")
HIGH422 = config("x264_high422_320x240.264")
AAC_LC = config("aac_lc_44100_stereo.asc")
HIGH422_REASON = "H.264 High 4:2:2 (profile 122) is not supported by this chipset"


class CheckVideo(unittest.TestCase):
    def test_x264_high_is_playable_with_its_record(self):
        a = svcp.check_video("avc1", HIGH)
        self.assertEqual((a["result"], a["result_name"]), (0, "SVCP_OK"))
        self.assertEqual((a["width"], a["height"], a["profile"], a["level"]), (320, 240, 100, 13))
        self.assertEqual(a["sar"], (1, 1))
        self.assertIs(a["interlaced"], False)
        # Fields H.264 does not fill are None, not 0 or False.
        self.assertIsNone(a["data_partitioned"])
        self.assertIsNone(a["bit_depth_code"])
        self.assertTrue(a["playable"])
        self.assertIsNone(a["reason"])
        self.assertEqual(a["log"], [])

    def test_x264_high422_is_refused_with_the_probes_words(self):
        a = svcp.check_video("avc1", HIGH422)
        self.assertEqual((a["result"], a["result_name"]), (-108, "SVCP_REFUSED"))
        self.assertEqual((a["width"], a["height"], a["profile"]), (320, 240, 122))
        self.assertFalse(a["playable"])
        self.assertEqual(a["reason"], HIGH422_REASON)
        self.assertEqual(a["log"], ["I/MM_SPEC_CHK: H264: not supported profile=122"])

    @unittest.skipUnless(os.environ.get("SVCP_PROBE"), "svcp-probe not built (SVCP_PROBE unset)")
    def test_reason_and_record_are_the_probes_own(self):
        path = os.path.join(DATA, "x264_high422_320x240.264")
        out = subprocess.run([os.environ["SVCP_PROBE"], "--json", "--type", "h264", path],
                             stdout=subprocess.PIPE, check=False).stdout.decode()
        records = [json.loads(line) for line in out.splitlines() if line.strip() not in ("", "[", "]")]
        stream = next(r for r in records if r.get("streams"))["streams"][0]
        a = svcp.check_video("avc1", HIGH422)
        self.assertEqual(a["reason"], stream["reason"])
        self.assertEqual((a["result"], a["width"], a["height"], a["profile"], a["level"], a["log"]),
                         (stream["result"], stream["width"], stream["height"], stream["profile"], stream["level"],
                          stream["log"]))

    def test_nothing_usable_is_an_answer_not_an_exception(self):
        a = svcp.check_video("avc1", b"")
        self.assertEqual(a["result"], 2)
        self.assertFalse(a["playable"])
        self.assertIn("no H.264 sequence or picture parameter set", a["reason"])
        self.assertIsNone(a["width"])

    def test_fourcc_as_int_bytes_and_bytes_like_config(self):
        expected = svcp.check_video("avc1", HIGH)
        for fourcc, data in [(0x61766331, HIGH), (b"avc1", bytearray(HIGH)), ("avc1", memoryview(HIGH))]:
            with self.subTest(fourcc=fourcc, data=type(data).__name__):
                self.assertEqual(svcp.check_video(fourcc, data), expected)
        # Bit 31 is the caller's flag, handed back.
        flagged = svcp.check_video(0x61766331 | 0x80000000, HIGH)
        self.assertIs(flagged["fourcc_flag"], True)
        self.assertEqual({k: v for k, v in flagged.items() if k != "fourcc_flag"},
                         {k: v for k, v in expected.items() if k != "fourcc_flag"})

    def test_no_state_between_calls(self):
        svcp.check_video("avc1", HIGH422)
        after = svcp.check_video("avc1", HIGH)
        self.assertEqual(after["log"], [])
        self.assertTrue(after["playable"])

    def test_same_answers_from_eight_threads_at_once(self):
        expected = {name: svcp.check_video("avc1", data) for name, data in (("high", HIGH), ("high422", HIGH422))}
        inputs = [("high", HIGH), ("high422", HIGH422)] * 2000

        def check(item):
            name, data = item
            return name, svcp.check_video("avc1", data)

        with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
            answers = list(pool.map(check, inputs, chunksize=25))
        self.assertEqual(len(answers), len(inputs))
        for name, answer in answers:
            self.assertEqual(answer, expected[name])


class CheckAudio(unittest.TestCase):
    def test_aac_lc_gives_its_sampling_rate(self):
        a = svcp.check_audio("mp4a", AAC_LC)
        self.assertEqual((a["result"], a["format"], a["sample_rate"], a["channels"]), (0, 2, 44100, 2))
        self.assertEqual(a["channel_count"], 2)
        self.assertTrue(a["playable"])

    def test_unsupported_object_type_keeps_the_format_read(self):
        # audioObjectType 1 (AAC Main), 44100 Hz, stereo.
        a = svcp.check_audio("mp4a", bytes([0x0A, 0x10]))
        self.assertEqual((a["result"], a["format"]), (-200, 1))
        self.assertIsNone(a["sample_rate"])
        self.assertFalse(a["playable"])
        self.assertIn("audio object type 1", a["reason"])


class Query(unittest.TestCase):
    def test_queries_by_code_and_name(self):
        self.assertEqual(svcp.query("max_resolution", "avc1")["answer"], [4096, 2160, 2160, 4096])
        self.assertEqual(svcp.query(101, "mp4v")["answer"], [1920, 1088, 1088, 1920])
        self.assertEqual(svcp.query("codec_details", "hvc1")["answer"], [1])
        self.assertEqual(svcp.query(100, "avc1")["answer"], [1])

    def test_library_refusals_come_back_with_their_lines(self):
        unknown = svcp.query(101, "zzzz")
        self.assertEqual((unknown["result"], unknown["answer"]), (-109, None))
        self.assertEqual(unknown["log"], ["W/MM_SPEC_CHK: not supported media type b(0)"])
        self.assertEqual(svcp.query(7, "avc1")["result"], -100)


class Arguments(unittest.TestCase):
    def test_bad_arguments_raise_clear_errors(self):
        cases = [
            (svcp.check_video, (1.5, HIGH), TypeError, "fourcc must be"),
            (svcp.check_video, (True, HIGH), TypeError, "not bool"),
            (svcp.check_video, ("avc", HIGH), ValueError, "four characters, got 3"),
            (svcp.check_video, ("av\u20ac1", HIGH), ValueError, "one byte"),
            (svcp.check_video, (-1, HIGH), ValueError, "0..0xFFFFFFFF"),
            (svcp.check_video, (1 << 32, HIGH), ValueError, "0..0xFFFFFFFF"),
            (svcp.check_video, ("avc1", "00000001"), TypeError, "not str"),
            (svcp.check_video, ("avc1", None), TypeError, "bytes-like"),
            (svcp.check_video, ("mp4a", AAC_LC), ValueError, "not a video FourCC"),
            (svcp.check_video, ("zzzz", HIGH), ValueError, "media type 0"),
            (svcp.check_audio, ("avc1", HIGH), ValueError, "not an audio FourCC"),
            (svcp.query, ("largest", "avc1"), ValueError, "unknown query"),
            (svcp.query, (101.0, "avc1"), TypeError, "query must be"),
        ]
        for function, args, error, words in cases:
            with self.subTest(function=function.__name__, args=args[:1]):
                with self.assertRaisesRegex(error, words):
                    function(*args)


class Log(unittest.TestCase):
    def test_lines_stay_off_the_process_stderr(self):
        # The platform's liblog writes to stderr; the module's capture must
        # take the lines before it does.
        script = ("import svcp, sys; a = svcp.check_video('avc1', open(sys.argv[1], 'rb').read()); "
                  "print(len(a['log']))")
        run = subprocess.run([sys.executable, "-c", script, os.path.join(DATA, "x264_high422_320x240.264")],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True)
        self.assertEqual(run.stdout.strip(), b"1")
        self.assertEqual(run.stderr, b"")


if __name__ == "__main__":
    unittest.main()
