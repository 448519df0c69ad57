#!/usr/bin/python3
"""tamboro-cli import-kit on folder drumkits whose kick sample cannot be used: a link out of the
drumkit, a name that leads out of it, nothing there, a pipe, a folder, and files that are no
audio. The sample costs its pad, not the kit: the kick pad takes the next kick, the import says
why, and no byte of the bad sample reaches the imported kit."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hydrogen_kits import kit_xml  # noqa: E402

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
CLI = os.path.join(BUILD, "tamboro-cli")


def run(*args):
    # A pipe that is opened would block: the timeout tells a hang from a refusal.
    return subprocess.run([CLI, *args], capture_output=True, text=True, timeout=60)


def sox(*args):
    subprocess.run(["sox", "-D", *args], check=True, capture_output=True)


def kick_beat():
    """A beat with one hit of the kick pad (7)."""
    grid = bytearray([255]) * (9 * 2048)
    grid[6 * 2048] = 7
    return bytes(grid) + struct.pack("<iiiBiiBB9B", 100, 1, 8, 0, 0, 0, 0, 0, *(1,) * 9)


def loudest(wav):
    return max(abs(v) for v in struct.unpack(f"<{(len(wav) - 44) // 2}h", wav[44:]))


INSTRUMENTS = [("Kick", "kick.wav"), ("Kick 2", "kick2.wav"), ("Snare", "snare.wav")]


class ImportKitSamplesTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.good = self.path("good.wav")
        sox("-n", "-r", "44100", "-c", "1", "-b", "16", self.good, "synth", "0.1", "sine", "300")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def path(self, *names):
        return os.path.join(self.dir, *names)

    def make_kit(self, folder, kick, volume="1"):
        """A drumkit whose "Kick" plays the file that `kick(path)` makes at the kit's kick.wav
        (or, for a str, the sample that the drumkit names instead of kick.wav)."""
        kit = self.path(folder, "Kit")
        os.makedirs(kit)
        for _, file in INSTRUMENTS[1:]:
            shutil.copy(self.good, os.path.join(kit, file))
        instruments = list(INSTRUMENTS)
        if isinstance(kick, str):
            instruments[0] = ("Kick", kick)
        else:
            kick(os.path.join(kit, "kick.wav"))
        xml = kit_xml("layers", instruments).replace(
            "<name>Kick</name><volume>1</volume>", f"<name>Kick</name><volume>{volume}</volume>")
        with open(os.path.join(kit, "drumkit.xml"), "w") as f:
            f.write(xml)
        shutil.copy(self.good, os.path.join(kit, "soft.wav"))
        return kit

    def write(self, data):
        def make(path):
            with open(path, "wb") as f:
                f.write(data)
        return make

    def link(self, to):
        return lambda path: os.symlink(to, path)

    def test_a_sample_that_cannot_be_used_costs_its_pad_not_the_kit(self):
        outside = self.path("outside.wav")
        shutil.copy(self.good, outside)
        silent = self.path("silent.wav")
        sox("-n", "-r", "44100", "-c", "1", "-b", "16", silent, "trim", "0", "0.1")
        with open(self.good, "rb") as f:
            header_only = f.read()[:44]
        kick = 'the sample "kick.wav" '
        no_audio = kick + "is not a valid WAV-file"
        cases = [
            ("link-passwd", self.link("/etc/passwd"), kick + "lies outside the drumkit"),
            ("link-outside", self.link(outside), kick + "lies outside the drumkit"),
            ("link-up", self.link("../../outside.wav"), kick + "lies outside the drumkit"),
            ("dotdot", "../../outside.wav",
             'the sample "../../outside.wav" lies outside the drumkit'),
            ("absolute", outside, f'the sample "{outside}" lies outside the drumkit'),
            ("missing", lambda path: None, kick + "is missing"),
            ("dangling", self.link("nowhere.wav"), kick + "is a link to nothing"),
            ("folder", os.mkdir, kick + "is a folder"),
            ("fifo", os.mkfifo, kick + "is a pipe or a device, not a file"),
            ("empty", self.write(b""), kick + "is empty"),
            ("text", self.write(b"this is no sound\n" * 20), no_audio),
            ("random", self.write(bytes((i * 7919 + 13) % 251 for i in range(4000))), no_audio),
            ("header-only", self.write(header_only), kick + "is silent"),
            ("silent", lambda path: shutil.copy(silent, path), kick + "is silent"),
        ]
        target = self.path("target")
        for folder, kick_file, problem in cases:
            for volume in ("1", "0.5"):
                with self.subTest(sample=folder, volume=volume):
                    kit = self.make_kit(folder + volume, kick_file, volume)
                    out = os.path.join(target, folder + volume)
                    result = run("import-kit", kit, "--to", out)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    line = result.stdout.splitlines()[6]
                    self.assertTrue(line.startswith('pad 7 kick: Kick 2 (kick2.wav); "Kick" is '
                                                    "left out: "), line)
                    self.assertEqual(line.split("left out: ", 1)[1], problem)
                    samples = os.path.join(out, "Test Kit")
                    self.assertEqual(sorted(os.listdir(samples)), ["7 Kick 2.wav", "8 Snare.wav"])
                    with open(os.path.join(samples, "7 Kick 2.wav"), "rb") as a, \
                            open(self.good, "rb") as b:
                        self.assertEqual(a.read(), b.read())
                    beat = self.path("kick.tambo")
                    with open(beat, "wb") as f:
                        f.write(kick_beat())
                    wav = self.path("kick.wav")
                    rendered = run("render", beat, "-o", wav, "--sounds", out)
                    self.assertEqual(rendered.returncode, 0, rendered.stderr)
                    with open(wav, "rb") as f:
                        self.assertGreater(loudest(f.read()), 1000)

    def test_a_sample_linked_inside_the_drumkit_is_its_own(self):
        def inside(path):
            os.makedirs(os.path.join(os.path.dirname(path), "takes"))
            shutil.copy(self.good, os.path.join(os.path.dirname(path), "takes", "kick-1.wav"))
            os.symlink("takes/kick-1.wav", path)
        kit = self.make_kit("inside", inside)
        # Reached through a linked folder, the drumkit is still the linked-to folder.
        os.symlink(kit, self.path("linked"))
        for source in (kit, self.path("linked")):
            out = self.path("target", os.path.basename(source))
            result = run("import-kit", source, "--to", out)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stdout.splitlines()[6], "pad 7 kick: Kick (kick.wav)")

    def test_a_pad_given_by_hand_whose_sample_cannot_be_used_stays_empty(self):
        kit = self.make_kit("by-hand", self.write(b"no sound"))
        out = self.path("target")
        result = run("import-kit", kit, "--to", out, "--map", "5=Kick")
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.splitlines()
        self.assertEqual(lines[4], 'pad 5 cowbell: (empty); "Kick" is left out: the sample '
                         '"kick.wav" is not a valid WAV-file')
        self.assertEqual(lines[6], 'pad 7 kick: Kick 2 (kick2.wav); "Kick" is left out: the '
                         'sample "kick.wav" is not a valid WAV-file')
        self.assertIn("Pads left empty: 1 2 3 4 5 6 9", lines)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
