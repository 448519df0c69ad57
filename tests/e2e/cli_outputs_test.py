#!/usr/bin/python3
"""tamboro-cli never destroys what the user has: an output that names one of the command's
inputs (the same file, through a link, a hard link or another path to it) is refused with
both names and leaves every file as it was; a read-only output is refused by every command;
and a set of stems is written whole or not at all."""
import os
import resource
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

import mido

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_test import BUILD, CLI, beat_bytes, run  # noqa: E402

HITS = [(1, c) for c in range(0, 128, 16)] + [(3, 40), (7, 0), (7, 64), (8, 32), (8, 96)]
STEMS = ["pad1-hihat-closed.wav", "pad3-tom-low.wav", "pad7-kick.wav", "pad8-snare.wav"]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def tree(folder):
    """Every file under `folder` with its bytes and mode, links as their targets."""
    found = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            key = os.path.relpath(path, folder)
            if os.path.islink(path):
                found[key] = ("link", os.readlink(path))
            elif os.path.isfile(path):
                found[key] = (read(path), stat.S_IMODE(os.lstat(path).st_mode))
            else:
                found[key] = ("folder",)
    return found


class OutputsTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.beat = self.path("B.tambo")
        with open(self.beat, "wb") as f:
            f.write(beat_bytes(hits=HITS))
        self.groove = self.path("G.mid")
        song = mido.MidiFile(type=0, ticks_per_beat=96)
        song.tracks.append(mido.MidiTrack([
            mido.Message("note_on", channel=9, note=36, velocity=100, time=0),
            mido.Message("note_off", channel=9, note=36, velocity=0, time=48)]))
        song.save(self.groove)
        self.sounds = self.path("sounds")
        shutil.copytree(os.path.join(BUILD, "sounds"), self.sounds)
        self.sample = os.path.join(self.sounds, "analog-kick.wav")

    def tearDown(self):
        for root, dirs, _ in os.walk(self.dir):
            for name in dirs:
                os.chmod(os.path.join(root, name), 0o755)
        shutil.rmtree(self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def link(self, name, target, hard=False):
        (os.link if hard else os.symlink)(target, self.path(name))
        return self.path(name)

    def assert_refused(self, args, message_part, label):
        before = tree(self.dir)
        result = subprocess.run([CLI, *args], capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 1, (label, result.stderr))
        self.assertIn(message_part, result.stderr, label)
        self.assertEqual(result.stderr.count("\n"), 1, (label, result.stderr))
        self.assertEqual(tree(self.dir), before, label)

    def test_an_output_that_names_an_input_is_refused_and_destroys_nothing(self):
        os.mkdir(self.path("sub"))
        stems = self.path("stems")
        os.mkdir(stems)
        # A beat whose name is one of the stems the render writes beside it.
        stem_beat = os.path.join(stems, "pad7-kick.wav")
        shutil.copy(self.beat, stem_beat)
        cases = [
            ("render into its beat", ["render", self.beat, "-o", self.beat], self.beat),
            ("render through a link", ["render", self.beat, "-o",
                                       self.link("link.wav", self.beat)], self.beat),
            ("render through a hard link", ["render", self.beat, "-o",
                                            self.link("hard.wav", self.beat, True)], self.beat),
            ("render by another path", ["render", self.beat, "-o",
                                        self.path("sub/../B.tambo")], self.beat),
            ("render over a kit's sample", ["render", self.beat, "-o", self.sample,
                                            "--sounds", self.sounds], None),
            ("render over a linked sample", ["render", self.beat, "-o",
                                             self.link("kick.wav", self.sample),
                                             "--sounds", self.sounds], None),
            ("render over a kit file", ["render", self.beat, "-o",
                                        os.path.join(self.sounds, "1-analog.kit"),
                                        "--sounds", self.sounds], None),
            ("render over the metronome", ["render", self.beat, "-o",
                                           os.path.join(self.sounds, "metro.nome"),
                                           "--sounds", self.sounds], None),
            ("stems over their beat", ["render", stem_beat, "--stems", stems], stem_beat),
            ("midi into its beat", ["midi", self.beat, "-o", self.beat], self.beat),
            ("midi through a link", ["midi", self.beat, "-o",
                                     self.link("link.mid", self.beat)], self.beat),
            ("import-midi into its groove", ["import-midi", self.groove, "-o", self.groove],
             self.groove),
            ("import-midi through a hard link", ["import-midi", self.groove, "-o",
                                                 self.link("hard.tambo", self.groove, True)],
             self.groove),
            ("decode into its sample", ["decode", self.sample, "-o", self.sample], self.sample),
        ]
        for label, args, named in cases:
            output = args[args.index("-o") + 1] if "-o" in args else stem_beat
            self.assert_refused(
                args, 'Error: the output "%s" is the input "' % output, label)
            result = subprocess.run([CLI, *args], capture_output=True, text=True, timeout=120)
            self.assertTrue(result.stderr.rstrip().endswith("; nothing was written."), label)
            if named:
                self.assertIn(named, result.stderr, label)

    def test_an_output_beside_its_input_is_written(self):
        stems = self.path("stems")
        os.mkdir(stems)
        beat = os.path.join(stems, "B.tambo")
        shutil.copy(self.beat, beat)
        result = run("render", beat, "--stems", stems)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(sorted(os.listdir(stems)), sorted(STEMS + ["B.tambo"]))
        self.assertEqual(read(beat), read(self.beat))
        for command, output in (("render", "B.wav"), ("midi", "B.mid")):
            result = run(command, self.beat, "-o", self.path(output))
            self.assertEqual(result.returncode, 0, result.stderr)
        # A file of the sounds folder that no kit reads is an output like any other.
        for _ in range(2):
            result = run("render", self.beat, "-o", os.path.join(self.sounds, "mine.wav"),
                         "--sounds", self.sounds)
            self.assertEqual(result.returncode, 0, result.stderr)

    def test_a_read_only_output_is_refused_by_every_command(self):
        cases = [
            ("render", ["render", self.beat]),
            ("midi", ["midi", self.beat]),
            ("import-midi", ["import-midi", self.groove]),
            ("decode", ["decode", self.sample]),
        ]
        for label, args in cases:
            out = self.path("locked.out")
            with open(out, "wb") as f:
                f.write(b"mine")
            os.chmod(out, 0o444)
            self.assert_refused(args + ["-o", out], "Permission denied", label)
            self.assertEqual(read(out), b"mine", label)
            self.assertEqual(stat.S_IMODE(os.stat(out).st_mode), 0o444, label)
            os.chmod(out, 0o644)
            os.remove(out)

    def stems_before(self, stems):
        """Older stems of every pad in `stems`, each saying which it is."""
        os.makedirs(stems, exist_ok=True)
        for name in STEMS:
            with open(os.path.join(stems, name), "wb") as f:
                f.write(b"old " + name.encode())

    def test_stems_refused_part_way_leave_the_older_set_and_nothing_new(self):
        stems = self.path("stems")

        def locked():
            os.chmod(os.path.join(stems, STEMS[2]), 0o444)

        def folder():
            os.remove(os.path.join(stems, STEMS[3]))
            os.mkdir(os.path.join(stems, STEMS[3]))

        def pipe():
            os.remove(os.path.join(stems, STEMS[1]))
            os.mkfifo(os.path.join(stems, STEMS[1]))

        for label, prepare, message in (
                ("a read-only stem", locked, "Permission denied"),
                ("a folder of a stem's name", folder, "Is a directory"),
                ("a pipe nobody reads", pipe, "No such device or address")):
            shutil.rmtree(stems, ignore_errors=True)
            self.stems_before(stems)
            prepare()
            before = tree(stems)
            result = run("render", self.beat, "--stems", stems)
            self.assertEqual(result.returncode, 1, label)
            self.assertIn(message, result.stderr, label)
            self.assertEqual(tree(stems), before, label)

    def test_stems_on_a_disk_that_fills_part_way_leave_the_older_set_and_nothing_new(self):
        """A small tmpfs of its own (a user and mount namespace, no root needed) takes the
        first stem and fills up during the second."""
        done = run("render", self.beat, "-o", self.path("mix.wav"))
        self.assertEqual(done.returncode, 0, done.stderr)
        stem_size = os.path.getsize(self.path("mix.wav"))
        old = self.path("old")
        self.stems_before(old)
        os.mkdir(self.path("disk"))
        os.mkdir(self.path("empty"))
        script = ('mount -t tmpfs -o size=%d tmpfs "$1" || exit 99; cp "$2"/* "$1"/; '
                  '"$3" render "$4" --stems "$1" 2>&1; echo "status=$?"; cd "$1"; '
                  'for f in *; do printf "%%s " "$f"; cat "$f"; echo; done')
        for folder_empty in (False, True):
            result = subprocess.run(
                ["unshare", "-r", "-m", "sh", "-c", script % (stem_size * 3 // 2), "sh",
                 self.path("disk"), self.path("empty") if folder_empty else old, CLI,
                 self.beat], capture_output=True, text=True, errors="replace", timeout=120)
            if result.returncode == 99 or "unshare" in result.stderr:
                self.skipTest("no mount namespace here: " + result.stderr.strip())
            lines = result.stdout.splitlines()
            self.assertIn("No space left on device", lines[0])
            self.assertEqual(lines[1], "status=1")
            listed = [] if folder_empty else ["%s old %s" % (n, n) for n in STEMS]
            self.assertEqual(lines[2:], listed or ["* "])  # the shell's unmatched *


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
