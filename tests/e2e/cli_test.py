#!/usr/bin/python3
"""tamboro-cli render, midi and info run as a user runs them: exit statuses, messages, and the
files checked by real readers (soxi and sox for WAV, mido for MIDI)."""
import os
import resource
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import unittest

import mido

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
CLI = os.path.join(BUILD, "tamboro-cli")
NOTES = [42, 46, 47, 43, 56, 37, 36, 38, 39]


def beat_tail(kit_name):
    """The tail after a beat's 18,464 bytes: magic, version 1, the kit's name as a chunk."""
    name = kit_name.encode()
    return b"TMBT" + struct.pack("<H", 1) + b"KITN" + struct.pack("<I", len(name)) + name


def beat_bytes(hits=(), tempo=100, bars=1, quantize=8, metronome=1, groove=0, kit=0,
               overdrive=0, delay=1, pads=(1,) * 9, kit_name=None):
    """A beat file: 9 rows of 2048 cells, then the settings packed little-endian; with a tail
    naming the kit when kit_name is given, as Tamboro saves one, else as older versions did."""
    grid = bytearray([255]) * (9 * 2048)
    for pad, column in hits:
        grid[(pad - 1) * 2048 + column] = pad
    record = bytes(grid) + struct.pack("<iiiBiiBB9B", tempo, bars, quantize, metronome, groove,
                                       kit, overdrive, delay, *pads)
    return record + (beat_tail(kit_name) if kit_name is not None else b"")


def run(*args):
    return subprocess.run([CLI, *args], capture_output=True, text=True, timeout=120)


def soxi(flag, path):
    return subprocess.run(["soxi", flag, path], capture_output=True, text=True,
                          check=True).stdout.strip()


class CliTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write_beat(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    # info

    def test_info_prints_the_settings_in_file_order(self):
        settings = dict(hits=[(1, 0), (7, 64), (9, 3000 % 2048)], tempo=137, bars=3, quantize=16,
                        metronome=0, groove=9, kit=4, overdrive=1, delay=0,
                        pads=(1, 0, 1, 1, 1, 1, 1, 0, 1))
        # A beat of an older version has no tail, so no kit name.
        for kit_name, line in ((None, "kitName="), ("Lo-Fi", "kitName=Lo-Fi")):
            beat = self.write_beat("a.tambo", beat_bytes(**settings, kit_name=kit_name))
            result = run("info", beat)
            self.assertEqual((result.returncode, result.stderr), (0, ""))
            self.assertEqual(result.stdout.splitlines(), [
                "hits=3", "tempo=137", "barCount=3", "quantize=16", "metronomeOn=0",
                "grooveIndex=9", "kitIndex=4", "overdriveOn=1", "delayOn=0",
                "padEnabled=101111101", line])

    def test_info_names_a_damaged_tail_and_prints_the_beat(self):
        beat = self.write_beat("a.tambo", beat_bytes(kit=2, kit_name="Lo-Fi")[:-1])
        result = run("info", beat)
        self.assertEqual(result.returncode, 0)
        self.assertIn("kitIndex=2", result.stdout.splitlines())
        self.assertIn("kitName=", result.stdout.splitlines())
        self.assertEqual(result.stderr, 'Ignored the bytes after the 18,464th of "%s" (a chunk '
                         'runs past their end); the kit is chosen by its number.\n' % beat)

    def test_a_bad_beat_is_refused_with_its_name_and_what_is_wrong(self):
        """Each command that reads a beat says the same: the window's message where the
        window shows one, and one naming the file where the window stays silent."""
        os.mkdir(self.path("folder.tambo"))
        os.symlink(self.path("gone.tambo"), self.path("dangling.tambo"))
        os.mkfifo(self.path("pipe.tambo"))
        self.write_beat("empty.tambo", b"")
        self.write_beat("short.tambo", beat_bytes()[:-1])
        self.write_beat("bars.tambo", beat_bytes(bars=17))
        self.write_beat("groove.tambo", beat_bytes(groove=10))
        self.write_beat("tempo.tambo", beat_bytes(tempo=19))
        cases = [
            ("missing.tambo", "does not exist."),
            ("folder.tambo", "is a folder, not a beat file."),
            ("dangling.tambo", "is a link to a file that does not exist."),
            ("pipe.tambo", "is a pipe or a device, not a beat file."),
            ("empty.tambo", "is empty, not a beat file."),
            ("short.tambo", "is too short for a beat file (18463 bytes of 18464)."),
            ("bars.tambo", "is damaged: its loop has 17 bars, and a beat has 1 to 16."),
            ("groove.tambo", "is damaged: it names groove 10, and the grooves are 0 to 9."),
            ("tempo.tambo", "is damaged: its tempo is 19, and a beat plays at 20 to 60000."),
        ]
        for name, message in cases:
            for command in (["info"], ["render", "-o", self.path("x.wav")],
                            ["midi", "-o", self.path("x.mid")]):
                beat = self.path(name)
                result = subprocess.run([CLI, command[0], beat, *command[1:]],
                                        capture_output=True, text=True, timeout=20)
                self.assertEqual(result.returncode, 1, (name, command))
                self.assertEqual(result.stderr, 'Error: "%s" %s\n' % (beat, message),
                                 (name, command))
                self.assertEqual(result.stdout, "")
                self.assertFalse(os.path.exists(self.path("x.wav")))
                self.assertFalse(os.path.exists(self.path("x.mid")))

    def test_a_beat_that_may_not_be_read_has_the_open_message(self):
        beat = self.write_beat("secret.tambo", beat_bytes())
        os.chmod(beat, 0)
        os.chmod(self.dir, 0o755)

        def as_nobody():
            if os.geteuid() == 0:  # root reads every file
                os.setgid(65534)
                os.setuid(65534)

        for command in (["info", beat], ["midi", beat, "-o", "/dev/null"]):
            result = subprocess.run([CLI, *command], capture_output=True, text=True,
                                    timeout=20, preexec_fn=as_nobody)
            self.assertEqual((result.returncode, result.stderr),
                             (1, "Error: file could not be opened!\n"), command)

    # usage

    def test_usage_errors_exit_with_2(self):
        beat = self.write_beat("a.tambo", beat_bytes())
        for args in ([], ["play"], ["info"], ["info", beat, beat], ["midi", beat],
                     ["render", beat], ["render", beat, "-o"], ["midi", beat, "-o", "x.mid",
                     "--sounds", self.dir], ["info", beat, "--bogus"]):
            result = run(*args)
            self.assertEqual(result.returncode, 2, args)
            self.assertIn("usage: tamboro-cli", result.stderr)

    def test_info_and_decode_refuse_a_pipe_nobody_writes_at_once(self):
        for name, command, message in (
                ("pipe.tambo", "info",
                 'Error: "%s" is a pipe or a device, not a beat file.\n' % self.path("pipe.tambo")),
                ("pipe.wav", "decode", "Error 24: Cannot open file.\n")):
            os.mkfifo(self.path(name))
            result = subprocess.run([CLI, command, self.path(name)], capture_output=True,
                                    text=True, timeout=20)
            self.assertEqual(result.returncode, 1, command)
            self.assertEqual(result.stderr, message)

    # midi

    def test_midi_into_a_device_is_written_into_it(self):
        device = self.path("null")
        try:
            os.mknod(device, 0o666 | stat.S_IFCHR, os.makedev(1, 3))
        except PermissionError:
            self.skipTest("mknod is not permitted here")
        result = run("midi", self.write_beat("a.tambo", beat_bytes()), "-o", device)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(stat.S_ISCHR(os.stat(device).st_mode))
        self.assertEqual(os.stat(device).st_rdev, os.makedev(1, 3))
        self.assertEqual(sorted(os.listdir(self.dir)), ["a.tambo", "null"])

    def test_midi_into_a_pipe_reaches_its_reader_and_a_pipe_without_one_is_refused(self):
        beat = self.write_beat("a.tambo", beat_bytes())
        pipe = self.path("pipe.mid")
        os.mkfifo(pipe)
        result = run("midi", beat, "-o", pipe)
        self.assertEqual(result.returncode, 1)
        self.assertIn("No such device or address", result.stderr)
        reader = os.open(pipe, os.O_RDONLY | os.O_NONBLOCK)
        try:
            result = run("midi", beat, "-o", pipe)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(len(os.read(reader, 4096)), 198)
        finally:
            os.close(reader)
        self.assertTrue(stat.S_ISFIFO(os.stat(pipe).st_mode))
        # Standard output is such a pipe here.
        result = subprocess.run([CLI, "midi", beat, "-o", "/dev/stdout"], capture_output=True,
                                timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(len(result.stdout), 198)
        self.assertEqual(result.stdout[:4], b"MThd")

    def test_render_into_a_pipe_gives_its_reader_the_same_bytes_as_a_file(self):
        beat = self.write_beat("a.tambo", beat_bytes(hits=[(7, 0), (8, 32)], delay=0))
        reference = self.render(beat, "a.wav")
        pipe = self.path("pipe.wav")
        os.mkfifo(pipe)
        reader = os.open(pipe, os.O_RDONLY | os.O_NONBLOCK)
        # A writer of our own keeps the pipe from reading as ended before the program opens it.
        keeper = os.open(pipe, os.O_WRONLY)
        os.set_blocking(reader, True)
        received = []
        thread = threading.Thread(target=lambda: received.extend(iter(
            lambda: os.read(reader, 65536), b"")))
        thread.start()
        try:
            result = run("render", beat, "-o", pipe)
        finally:
            os.close(keeper)
            thread.join(60)
            os.close(reader)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(reference, "rb") as f:
            self.assertEqual(b"".join(received), f.read())
        self.assertTrue(stat.S_ISFIFO(os.stat(pipe).st_mode))

    def test_a_file_size_limit_is_a_reported_error_that_keeps_the_old_file(self):
        beat = self.write_beat("a.tambo", beat_bytes(hits=[(7, 0)]))

        def limited():
            resource.setrlimit(resource.RLIMIT_FSIZE,
                               (100, resource.getrlimit(resource.RLIMIT_FSIZE)[1]))

        metronome = os.path.join(BUILD, "sounds", "metro.nome")
        for command in (["midi", beat], ["render", beat], ["decode", metronome]):
            out = self.path("old.out")
            with open(out, "wb") as f:
                f.write(b"x" * 50)
            result = subprocess.run([CLI, *command, "-o", out], capture_output=True, text=True,
                                    timeout=120, preexec_fn=limited)
            self.assertEqual(result.returncode, 1, command)
            self.assertIn("File too large", result.stderr)
            with open(out, "rb") as f:
                self.assertEqual(f.read(), b"x" * 50)
            self.assertEqual(sorted(os.listdir(self.dir)), ["a.tambo", "old.out"])

    def test_midi_is_read_back_by_mido(self):
        hits = [(7, 0), (7, 32), (8, 32), (1, 127), (1, 128), (3, 255)]
        beat = self.write_beat("a.tambo", beat_bytes(hits=hits, tempo=70, bars=2))
        out = self.path("a.mid")
        result = run("midi", beat, "-o", out)
        self.assertEqual(result.returncode, 0, result.stderr)
        song = mido.MidiFile(out)
        self.assertEqual((song.type, len(song.tracks), song.ticks_per_beat), (1, 10, 30720))
        tempo = [m.tempo for m in song.tracks[0] if m.type == "set_tempo"]
        self.assertEqual(tempo, [857143])
        for pad in range(1, 10):
            now, notes = 0, []
            for message in song.tracks[pad]:
                now += message.time
                if message.type == "note_on":
                    notes.append((now, message.velocity, message.note, message.channel))
            expected = []
            for p, column in hits:
                if p == pad:
                    expected += [(960 * column, 100, NOTES[pad - 1], 9),
                                 (960 * min(column + 2, 256), 0, NOTES[pad - 1], 9)]
            self.assertEqual(sorted(notes, key=lambda n: (n[0], n[1])),
                             sorted(expected, key=lambda n: (n[0], n[1])), f"pad {pad}")

    def test_midi_of_the_empty_beat_is_198_bytes_and_replaces_an_older_file(self):
        beat = self.write_beat("empty.tambo", beat_bytes())
        out = self.path("old.mid")
        with open(out, "wb") as f:
            f.write(b"x" * 1000)
        result = run("midi", beat, "-o", out)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(os.path.getsize(out), 198)

    def test_midi_into_a_missing_folder_fails_with_the_reason(self):
        beat = self.write_beat("a.tambo", beat_bytes())
        out = self.path("no/such/folder/a.mid")
        result = run("midi", beat, "-o", out)
        self.assertEqual(result.returncode, 1)
        self.assertIn(out, result.stderr)
        self.assertIn("No such file or directory", result.stderr)

    def test_midi_of_a_damaged_beat_writes_nothing(self):
        beat = self.write_beat("bad.tambo", beat_bytes(groove=10))
        result = run("midi", beat, "-o", self.path("bad.mid"))
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, 'Error: "%s" is damaged: it names groove 10, and the '
                         'grooves are 0 to 9.\n' % beat)
        self.assertFalse(os.path.exists(self.path("bad.mid")))

    # render

    def render(self, beat, name, *extra):
        out = self.path(name)
        result = run("render", beat, "-o", out, *extra)
        self.assertEqual(result.returncode, 0, result.stderr)
        return out

    def test_render_is_a_valid_wav_of_whole_bars(self):
        hits = [(pad, column) for pad in range(1, 10) for column in range(0, 128, 16)]
        one = self.render(self.write_beat("one.tambo", beat_bytes(hits=hits)), "one.wav")
        two = self.render(self.write_beat("two.tambo", beat_bytes(hits=hits, bars=2)), "two.wav")
        for wav in (one, two):
            self.assertEqual(soxi("-r", wav), "44100")
            self.assertEqual(soxi("-c", wav), "2")
            self.assertEqual(soxi("-b", wav), "16")
            self.assertEqual(soxi("-e", wav), "Signed Integer PCM")
        frames = int(soxi("-s", one))
        self.assertEqual(int(soxi("-s", two)), 2 * frames)
        # A bar at tempo 100 lasts 2.4 seconds.
        self.assertAlmostEqual(frames / 44100, 2.4, delta=0.01)
        self.assertEqual(os.path.getsize(one), 44 + 4 * frames)
        stat = subprocess.run(["sox", one, "-n", "stat"], capture_output=True, text=True).stderr
        peak = float(next(l for l in stat.splitlines() if l.startswith("Maximum amplitude"))
                     .split(":")[1])
        self.assertGreater(peak, 0.05)

    def test_render_leaves_the_metronome_out(self):
        silent = self.render(self.write_beat("s.tambo", beat_bytes(metronome=1)), "s.wav")
        with open(silent, "rb") as f:
            data = f.read()[44:]
        self.assertTrue(len(data) > 0)
        self.assertEqual(data, bytes(len(data)))

    def test_render_is_the_same_every_time_and_from_any_sounds_folder(self):
        beat = self.write_beat("a.tambo", beat_bytes(
            hits=[(pad, column) for pad in (1, 7, 8) for column in range(0, 256, 24)],
            bars=2, overdrive=1, groove=3))
        first = self.render(beat, "first.wav")
        second = self.render(beat, "second.wav")
        elsewhere = os.path.join(self.dir, "my kits")
        shutil.copytree(os.path.join(BUILD, "sounds"), elsewhere)
        third = self.render(beat, "third.wav", "--sounds", elsewhere)
        with open(first, "rb") as a, open(second, "rb") as b, open(third, "rb") as c:
            reference = a.read()
            self.assertEqual(reference, b.read())
            self.assertEqual(reference, c.read())

    def test_render_failures(self):
        beat = self.write_beat("a.tambo", beat_bytes(hits=[(7, 0)]))
        cases = [
            (["render", self.path("missing.tambo"), "-o", self.path("x.wav")],
             'Error: "%s" does not exist.\n' % self.path("missing.tambo")),
            (["render", self.write_beat("t.tambo", beat_bytes(tempo=19)), "-o",
              self.path("x.wav")], 'Error: "%s" is damaged: its tempo is 19, and a beat plays '
             'at 20 to 60000.\n' % self.path("t.tambo")),
            (["render", beat, "-o", self.path("x.wav"), "--sounds", self.path("nothing")],
             "Error: no sounds folder at " + self.path("nothing") + "\n"),
            (["render", beat, "--stems", os.path.join(beat, "stems")],
             'Error: the folder "%s" could not be made: Not a directory.\n'
             % os.path.join(beat, "stems")),
        ]
        for args, message in cases:
            result = run(*args)
            self.assertEqual(result.returncode, 1, args)
            self.assertTrue(result.stderr.endswith(message), result.stderr)
            self.assertFalse(os.path.exists(self.path("x.wav")))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
