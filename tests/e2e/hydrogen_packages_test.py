#!/usr/bin/python3
"""Every drumkit of Debian's hydrogen-drumkits and hydrogen-data packages (which
scripts/install-deps installs) imports with tamboro-cli import-kit and plays: each pad that
got an instrument sounds when hit, each pad left empty is named so and stays silent, and a
sample missing from the package costs its pad, not the kit."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
CLI = os.path.join(BUILD, "tamboro-cli")
PACKAGES = ("hydrogen-drumkits", "hydrogen-data")


def run(*args):
    return subprocess.run([CLI, *args], capture_output=True, text=True, timeout=120)


def packaged_kits(package):
    """The drumkit folders that `package` installs."""
    listed = subprocess.run(["dpkg-query", "-L", package], capture_output=True, text=True)
    if listed.returncode != 0:
        raise AssertionError(f"{package} is not installed (scripts/install-deps installs it): "
                             + listed.stderr.strip())
    kits = sorted(os.path.dirname(line) for line in listed.stdout.splitlines()
                  if line.endswith("/drumkit.xml"))
    for kit in kits:
        if not os.path.isfile(os.path.join(kit, "drumkit.xml")):
            raise AssertionError(f"{package} lists {kit}, which is not there")
    if not kits:
        raise AssertionError(f"{package} holds no drumkit")
    return kits


def hit(pad):
    """A beat of one bar with one hit of `pad` at its start."""
    grid = bytearray([255]) * (9 * 2048)
    grid[(pad - 1) * 2048] = pad
    return bytes(grid) + struct.pack("<iiiBiiBB9B", 100, 1, 8, 0, 0, 0, 0, 0, *(1,) * 9)


def loudest(wav):
    return max(abs(v) for v in struct.unpack(f"<{(len(wav) - 44) // 2}h", wav[44:]))


class HydrogenPackagesTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def import_kit(self, kit):
        """Imports `kit` into a folder of its own; returns that folder and the output lines."""
        target = os.path.join(self.dir, os.path.basename(kit))
        result = run("import-kit", kit, "--to", target)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        return target, result.stdout.splitlines()

    def test_every_packaged_drumkit_imports_and_every_pad_plays_or_is_named_empty(self):
        kits = [kit for package in PACKAGES for kit in packaged_kits(package)]
        beats = []
        for pad in range(1, 10):
            beats.append(os.path.join(self.dir, f"pad{pad}.tambo"))
            with open(beats[-1], "wb") as f:
                f.write(hit(pad))
        for kit in kits:
            with self.subTest(kit=os.path.basename(kit)):
                target, lines = self.import_kit(kit)
                (kit_file,) = [name for name in os.listdir(target) if name.endswith(".kit")]
                with open(os.path.join(target, kit_file)) as f:
                    sample_lines = f.read().splitlines()[1:10]
                empty = []
                for pad in range(1, 10):
                    mapping = lines[pad - 1]
                    self.assertTrue(mapping.startswith(f"pad {pad} "), mapping)
                    named_empty = mapping.split(": ", 1)[1].startswith("(empty)")
                    sample = sample_lines[pad - 1]
                    self.assertEqual(sample == "", named_empty, mapping)
                    if named_empty:
                        empty.append(str(pad))
                    else:
                        self.assertTrue(os.path.isfile(os.path.join(target, sample)), sample)
                    out = os.path.join(self.dir, "out.wav")
                    rendered = run("render", beats[pad - 1], "-o", out, "--sounds", target)
                    self.assertEqual(rendered.returncode, 0, rendered.stderr)
                    for named in sample_lines:
                        if named:
                            self.assertNotIn(os.path.basename(named), rendered.stderr)
                    with open(out, "rb") as f:
                        sounds = loudest(f.read()) > 0
                    self.assertEqual(sounds, not named_empty, mapping)
                if empty:
                    self.assertIn("Pads left empty: " + " ".join(empty), lines)
                self.assertTrue(lines[-1].startswith("Imported Hydrogen drumkit "), lines[-1])

    def test_a_sample_missing_from_the_package_costs_its_pad(self):
        (kit,) = [kit for kit in packaged_kits("hydrogen-drumkits")
                  if os.path.basename(kit) == "Millo_MultiLayered2"]
        self.assertFalse(os.path.exists(os.path.join(kit, "misc_Cowbell.flac")))
        _, lines = self.import_kit(kit)
        self.assertTrue(lines[4].startswith('pad 5 cowbell: (empty); "Cowbell" is left out: the '
                                            'sample "misc_Cowbell.flac" is missing'), lines[4])
        self.assertIn("Pads left empty: 5", lines)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
