#!/usr/bin/python3
"""A beat finds its kit by name after kits were added: a beat saved on "Acoustic" renders on
"Acoustic" when a kit whose file name sorts first has moved every kit to the next number, as
importing a drumkit into the user's folder does. A beat of an older version, without the name,
still takes the kit of its number."""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_test import BUILD, CLI, beat_bytes, run  # noqa: E402

SOUNDS = os.path.join(BUILD, "sounds")
HITS = [(pad, column) for pad in range(1, 10) for column in range(0, 128, 8 + pad)]


class BeatKitTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.sounds = os.path.join(self.dir, "sounds")
        shutil.copytree(SOUNDS, self.sounds)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def check_run(self, *args):
        result = run(*args)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result

    def render(self, beat, name):
        self.check_run("render", beat, "-o", self.path(name), "--sounds", self.sounds)
        return self.read(self.path(name))

    def info(self, beat):
        return self.check_run("info", beat).stdout.splitlines()

    def add_kit_that_sorts_first(self):
        """A kit of the Lo-Fi samples under the name of a Hydrogen drumkit, in a file that
        sorts before every shipped kit."""
        lines = self.read(os.path.join(self.sounds, "3-lofi.kit")).decode().splitlines()
        with open(os.path.join(self.sounds, "0-tr808.kit"), "w") as f:
            f.write("\n".join(["TR808EmulationKit"] + lines[1:]) + "\n")

    def test_a_beat_saved_on_a_kit_keeps_it_when_a_kit_is_added_before_it(self):
        # import-midi saves the beat as the window saves it, naming kit 1 of the build's kits.
        groove = os.path.join(self.dir, "groove.mid")
        self.check_run("midi", self.write("hits.tambo", beat_bytes(hits=HITS)), "-o", groove)
        beat = self.path("acoustic.tambo")
        self.check_run("import-midi", groove, "-o", beat, "--kit", "1")
        self.assertIn("kitIndex=1", self.info(beat))
        self.assertIn("kitName=Acoustic", self.info(beat))
        old = self.write("old.tambo", self.read(beat)[:18464])

        acoustic = self.render(beat, "before.wav")
        # Found by its number, the beat renders exactly as one without the name.
        self.assertEqual(self.render(old, "old-before.wav"), acoustic)

        self.add_kit_that_sorts_first()
        self.assertEqual(self.render(beat, "after.wav"), acoustic)
        # Without the name, the number now names "Analog".
        self.assertNotEqual(self.render(old, "old-after.wav"), acoustic)
        analog = self.write("analog.tambo", beat_bytes(hits=HITS, kit=1, kit_name="Analog"))
        self.assertEqual(self.read(self.path("old-after.wav")), self.render(analog, "a.wav"))

    def test_a_kit_of_another_name_than_the_beats_leaves_the_number(self):
        beat = self.write("gone.tambo", beat_bytes(hits=HITS, kit=2, kit_name="Gone"))
        old = self.write("old.tambo", beat_bytes(hits=HITS, kit=2))
        self.assertEqual(self.render(beat, "gone.wav"), self.render(old, "old.wav"))


if __name__ == "__main__":
    assert os.access(CLI, os.X_OK), CLI
    unittest.main(argv=sys.argv[:1], verbosity=2)
