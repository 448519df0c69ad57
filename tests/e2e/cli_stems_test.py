#!/usr/bin/python3
"""tamboro-cli render --stems run as a user runs it, on the shipped kits: one file a sounding
pad, each in the mix's format and length (read by soxi), adding up to the mix without
overdrive; files replaced safely; wrong usage refused."""
import array
import os
import shutil
import stat
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_test import beat_bytes, run, soxi  # noqa: E402

# Overlapping hits of four pads, one of them muted, and one beyond the loop.
HITS = ([(1, c) for c in range(0, 256, 16)] + [(3, c) for c in range(8, 256, 40)] +
        [(7, c) for c in range(0, 256, 32)] + [(8, c) for c in range(32, 256, 64)] +
        [(5, 300)])
PADS = (1, 1, 1, 1, 1, 1, 1, 0, 1)
STEMS = ["pad1-hihat-closed.wav", "pad3-tom-low.wav", "pad7-kick.wav", "pad8-snare.wav"]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def samples(path):
    data = read(path)
    values = array.array("h")
    values.frombytes(data[44:])
    return values


class StemsTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def beat(self, **settings):
        with open(self.path("a.tambo"), "wb") as f:
            f.write(beat_bytes(hits=HITS, bars=2, pads=PADS, **settings))
        return self.path("a.tambo")

    def render(self, *args):
        result = run("render", *args)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_stems_add_up_to_the_mix_without_overdrive(self):
        beat = self.beat(tempo=140, metronome=1, delay=1)
        self.render(beat, "-o", self.path("mix.wav"))
        self.render(beat, "--stems", self.path("stems"))
        self.assertEqual(sorted(os.listdir(self.path("stems"))), STEMS)
        mix = samples(self.path("mix.wav"))
        total = [0] * len(mix)
        for name in STEMS:
            stem = os.path.join(self.path("stems"), name)
            for flag in ("-r", "-c", "-b", "-e", "-s"):
                self.assertEqual(soxi(flag, stem), soxi(flag, self.path("mix.wav")), name)
            values = samples(stem)
            self.assertEqual(len(values), len(mix))
            # The muted snare plays nothing in the mix, and nothing in its stem.
            self.assertEqual(any(values), name != "pad8-snare.wav", name)
            total = [t + v for t, v in zip(total, values)]
        unclipped = [(t, m) for t, m in zip(total, mix) if -32768 < m < 32767]
        self.assertGreater(len(unclipped), 0.9 * len(mix))
        self.assertLessEqual(max(abs(t - m) for t, m in unclipped), len(STEMS))

    def test_with_overdrive_each_stem_is_its_pad_alone(self):
        beat = self.beat(overdrive=1)
        self.render(beat, "--stems", self.path("stems"))
        with open(self.path("kick.tambo"), "wb") as f:
            f.write(beat_bytes(hits=[h for h in HITS if h[0] == 7], bars=2, overdrive=1))
        self.render(self.path("kick.tambo"), "-o", self.path("kick.wav"))
        self.assertEqual(read(self.path("kick.wav")),
                         read(os.path.join(self.path("stems"), "pad7-kick.wav")))

    def test_stems_are_replaced_and_a_read_only_one_is_kept(self):
        beat = self.beat()
        os.mkdir(self.path("stems"))
        kick = os.path.join(self.path("stems"), "pad7-kick.wav")
        with open(kick, "wb") as f:
            f.write(b"old")
        self.render(beat, "--stems", self.path("stems"))
        self.assertGreater(os.path.getsize(kick), 44)
        os.chmod(kick, 0o444)
        before = read(kick)
        with open(self.path("a.tambo"), "wb") as f:
            f.write(beat_bytes(hits=HITS, bars=1, pads=PADS))
        result = run("render", self.path("a.tambo"), "--stems", self.path("stems"))
        self.assertEqual(result.returncode, 1)
        self.assertNotEqual(result.stderr, "")
        self.assertEqual(read(kick), before)
        self.assertEqual(stat.S_IMODE(os.stat(kick).st_mode), 0o444)

    def test_usage_errors(self):
        beat = self.beat()
        for args in (["render", beat, "-o", self.path("x.wav"), "--stems", self.path("s")],
                     ["render", beat, "--stems"], ["midi", beat, "--stems", self.path("s")]):
            result = run(*args)
            self.assertEqual(result.returncode, 2, args)
            self.assertIn("usage: tamboro-cli", result.stderr)
        self.assertFalse(os.path.exists(self.path("s")))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
