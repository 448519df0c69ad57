#!/usr/bin/python3
"""tamboro-cli import-midi run as a user runs it: beats exported by `midi` come back whole on
every groove, files that mido writes (types 0 and 1, other divisions, running status) land on
the grid where their times say, and bad files are refused with their message and no file."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import mido

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_test import CLI, beat_bytes, beat_tail, run  # noqa: E402

TICKS_PER_BAR = [128, 128, 128, 128, 128, 128, 128, 96, 96, 112]


def grid_of(path):
    """{(pad, column)} of a beat file's recorded cells, and its settings."""
    with open(path, "rb") as f:
        data = f.read()
    cells = {(index // 2048 + 1, index % 2048) for index, cell in enumerate(data[:9 * 2048])
             if cell != 255}
    tempo, bars, quantize = struct.unpack_from("<iii", data, 9 * 2048)
    return cells, tempo, bars, quantize


def chunk(kind, data):
    return kind + struct.pack(">I", len(data)) + bytes(data)


def smf(kind, division, *tracks, count=None):
    header = chunk(b"MThd", struct.pack(">HHH", kind, len(tracks) if count is None else count,
                                        division))
    return header + b"".join(chunk(b"MTrk", t + bytes([0, 0xFF, 0x2F, 0])) for t in tracks)


NOTE = bytes([0, 0x99, 36, 100])
BAD_FILES = [
    ("empty", b"", "Error: not a Standard MIDI File!"),
    ("foreign", b"RIFF\x24\x00\x00\x00WAVEfmt ", "Error: not a Standard MIDI File!"),
    ("truncated header", smf(0, 96, NOTE)[:6], "Error: the MIDI file is truncated!"),
    ("truncated header data", smf(0, 96, NOTE)[:11],
     "Error: a chunk of the MIDI file runs past its end!"),
    ("truncated track", smf(0, 96, NOTE)[:-2], "Error: a chunk of the MIDI file runs past its end!"),
    ("a missing track", smf(1, 96, NOTE, count=2), "Error: the MIDI file is truncated!"),
    ("running status first", smf(0, 96, bytes([0, 36, 100])),
     "Error: the MIDI file has a running status with no status before it!"),
    ("division 0", smf(0, 0, NOTE), "Error: the MIDI file's division is 0!"),
    ("SMPTE", smf(0, 0xE728, NOTE), "Error: MIDI files in SMPTE time are not supported!"),
    ("type 2", smf(2, 96, NOTE), "Error: only MIDI files of type 0 and 1 are supported!"),
    ("undefined status", smf(0, 96, bytes([0, 0xF4])),
     "Error: the MIDI file holds a malformed event!"),
]


class ImportMidiTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def check_run(self, *args):
        result = run(*args)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result

    def test_exported_beats_of_every_groove_come_back_with_the_same_render(self):
        for groove in range(10):
            with self.subTest(groove=groove):
                bars = 1 + groove % 3
                columns = bars * TICKS_PER_BAR[groove]
                hits = [(pad, column) for pad in range(1, 10) for column in range(columns)
                        if (column * 5 + pad * 11) % 17 == 0] + [(9, columns - 1)]
                beat = self.write("a.tambo", beat_bytes(hits=hits, tempo=50 + 50 * groove,
                                                        bars=bars, groove=groove))
                self.check_run("midi", beat, "-o", self.path("a.mid"))
                self.check_run("import-midi", self.path("a.mid"), "-o", self.path("b.tambo"),
                               "--groove", str(groove), "--bars", str(bars))
                # The beat saved names kit 0 of the build's sounds.
                self.assertEqual(self.read("b.tambo"), self.read("a.tambo") + beat_tail("Analog"))
                self.check_run("render", beat, "-o", self.path("a.wav"))
                self.check_run("render", self.path("b.tambo"), "-o", self.path("b.wav"))
                self.assertEqual(self.read("b.wav"), self.read("a.wav"))

    def test_a_type_0_file_of_division_96_with_running_status(self):
        song = mido.MidiFile(type=0, ticks_per_beat=96)
        notes = [(0, 36, 9), (0, 42, 9), (48, 42, 9), (96, 38, 9), (200, 40, 9), (210, 81, 9)]
        events = [mido.MetaMessage("set_tempo", tempo=600000, time=0)]
        now = 0
        for tick, note, channel in notes:
            events.append(mido.Message("note_on", note=note, channel=channel, velocity=90,
                                       time=tick - now))
            now = tick
        events.append(mido.Message("note_on", note=40, channel=9, velocity=0, time=5))
        song.tracks.append(mido.MidiTrack(events))
        song.save(self.path("a.mid"))
        # mido leaves the status out of the second of two notes on the same channel.
        self.assertIn(bytes([0x99, 36, 90, 0, 42, 90]), self.read("a.mid"))
        result = self.check_run("import-midi", self.path("a.mid"), "-o", self.path("a.tambo"))
        self.assertEqual(result.stderr,
                         "Warning: 1 notes of the MIDI file play no pad and were left out.\n")
        cells, tempo, bars, quantize = grid_of(self.path("a.tambo"))
        # 96 ticks to the quarter, 32 grid ticks: tick 200 is 66.7 grid ticks.
        self.assertEqual(cells, {(7, 0), (1, 0), (1, 16), (8, 32), (8, 67)})
        self.assertEqual((tempo, bars, quantize), (100, 1, 8))

    def test_a_type_1_file_of_division_480_on_the_quantize_grid_and_bars(self):
        song = mido.MidiFile(type=1, ticks_per_beat=480)
        song.tracks.append(mido.MidiTrack([
            mido.MetaMessage("time_signature", numerator=3, denominator=4),
            mido.MetaMessage("set_tempo", tempo=461538, time=0),
            mido.MetaMessage("set_tempo", tempo=300000, time=960)]))
        song.tracks.append(mido.MidiTrack([
            mido.Message("sysex", data=[0x7E, 0x7F, 9, 1]),
            mido.Message("note_on", note=36, channel=9, velocity=100, time=0),
            mido.Message("note_on", note=36, channel=9, velocity=0, time=240),
            mido.Message("note_on", note=38, channel=9, velocity=100, time=3840)]))
        song.tracks.append(mido.MidiTrack([
            mido.Message("note_on", note=42, channel=9, velocity=100, time=600)]))
        song.save(self.path("a.mid"))
        # 4,080 ticks = 8.5 quarters = grid tick 272: bar 3 of 4/4 by the nearest tick, its
        # first tick (a tie, to the even step) on the quarter grid.
        self.check_run("import-midi", self.path("a.mid"), "-o", self.path("a.tambo"))
        cells, tempo, bars, _ = grid_of(self.path("a.tambo"))
        self.assertEqual(cells, {(7, 0), (1, 40), (8, 272)})
        self.assertEqual((tempo, bars), (130, 3))
        self.check_run("import-midi", self.path("a.mid"), "-o", self.path("a.tambo"),
                       "--quantize", "32")
        cells, _, bars, quantize = grid_of(self.path("a.tambo"))
        self.assertEqual(cells, {(7, 0), (1, 32), (8, 256)})
        self.assertEqual((bars, quantize), (3, 32))
        # On 3/4 (96 ticks a bar), cut to two bars.
        result = self.check_run("import-midi", self.path("a.mid"), "-o", self.path("a.tambo"),
                                "--groove", "8", "--bars", "2", "--kit", "3")
        self.assertEqual(result.stderr, "Warning: the groove is longer than 2 bars; 1 notes "
                         "after them were cut.\n")
        cells, _, bars, _ = grid_of(self.path("a.tambo"))
        self.assertEqual((cells, bars), ({(7, 0), (1, 40)}, 2))
        info = self.check_run("info", self.path("a.tambo")).stdout.splitlines()
        self.assertIn("grooveIndex=8", info)
        self.assertIn("kitIndex=3", info)

    def song(self, with_drums):
        """A groove as a song file holds it (one track per part, as mma writes them): a bass on
        channel 1 and chords on channel 2 whose notes are drum notes on channel 10 (36, 38,
        42, 46), and, when asked, the drums on channel 10."""
        song = mido.MidiFile(type=1, ticks_per_beat=192)
        parts = [(0, [(0, 36), (192, 38), (384, 36), (576, 38)]),
                 (1, [(0, 42), (0, 46), (384, 42), (384, 46)])]
        if with_drums:
            parts.append((9, [(0, 36), (192, 38), (384, 36), (576, 38)] +
                          [(tick, 42) for tick in range(0, 768, 96)]))
        for channel, notes in parts:
            events, now = [], 0
            for tick, note in sorted(notes):
                events.append(mido.Message("note_on", channel=channel, note=note, velocity=100,
                                           time=tick - now))
                now = tick
            song.tracks.append(mido.MidiTrack(events))
        song.save(self.path("song.mid"))
        return self.path("song.mid")

    def test_a_song_gives_the_drums_of_channel_10_alone(self):
        result = self.check_run("import-midi", self.song(True), "-o", self.path("a.tambo"))
        self.assertEqual(result.stderr, "")
        cells, _, bars, _ = grid_of(self.path("a.tambo"))
        self.assertEqual(cells, {(7, 0), (8, 32), (7, 64), (8, 96)} |
                         {(1, column) for column in range(0, 128, 16)})
        self.assertEqual(bars, 1)

    def test_a_file_without_channel_10_gives_the_notes_of_every_channel(self):
        self.check_run("import-midi", self.song(False), "-o", self.path("a.tambo"))
        cells, _, _, _ = grid_of(self.path("a.tambo"))
        self.assertEqual(cells, {(7, 0), (8, 32), (7, 64), (8, 96), (1, 0), (2, 0), (1, 64),
                                 (2, 64)})

    def test_the_help_of_import_midi_says_which_channel_is_read(self):
        result = self.check_run("import-midi", "--help")
        self.assertIn("import-midi", result.stdout)
        self.assertIn("channel 10", " ".join(result.stdout.split()))

    def test_an_odd_division(self):
        song = mido.MidiFile(type=1, ticks_per_beat=7)
        song.tracks.append(mido.MidiTrack([
            mido.Message("note_on", note=38, channel=9, velocity=1, time=3),
            mido.Message("note_on", note=38, channel=9, velocity=1, time=4)]))
        song.save(self.path("a.mid"))
        self.check_run("import-midi", self.path("a.mid"), "-o", self.path("a.tambo"))
        cells, tempo, bars, _ = grid_of(self.path("a.tambo"))
        # 3 ticks of 7 to the quarter are 13.7 grid ticks.
        self.assertEqual((cells, tempo, bars), ({(8, 14), (8, 32)}, 120, 1))

    def test_bad_files_are_refused_with_their_message_and_no_file(self):
        for name, data, message in BAD_FILES:
            with self.subTest(name):
                midi = self.write("bad.mid", data)
                result = run("import-midi", midi, "-o", self.path("new.tambo"))
                self.assertEqual((result.returncode, result.stderr), (1, message + "\n"))
                self.assertFalse(os.path.exists(self.path("new.tambo")))
                old = self.write("old.tambo", b"x" * 10)
                result = run("import-midi", midi, "-o", old)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(self.read("old.tambo"), b"x" * 10)
        result = run("import-midi", self.path("missing.mid"), "-o", self.path("new.tambo"))
        self.assertEqual((result.returncode, result.stderr),
                         (1, "Error: file could not be opened!\n"))

    def test_usage_errors(self):
        midi = self.write("a.mid", smf(0, 96, NOTE))
        for args in (["import-midi", midi], ["import-midi", "-o", "x.tambo"],
                     ["import-midi", midi, "-o", "x.tambo", "--groove", "10"],
                     ["import-midi", midi, "-o", "x.tambo", "--bars", "0"],
                     ["import-midi", midi, "-o", "x.tambo", "--bars", "17"],
                     ["import-midi", midi, "-o", "x.tambo", "--kit", "x"],
                     ["import-midi", midi, "-o", "x.tambo", "--quantize", "12"],
                     ["import-midi", midi, "-o", "x.tambo", "--sounds", self.dir],
                     ["import-midi", midi, "-o", "x.tambo", "--bars", "2", "--bars", "3"]):
            result = run(*args)
            self.assertEqual(result.returncode, 2, args)
            self.assertIn("usage: tamboro-cli", result.stderr)


if __name__ == "__main__":
    assert os.access(CLI, os.X_OK), CLI
    unittest.main(argv=sys.argv[:1], verbosity=2)
