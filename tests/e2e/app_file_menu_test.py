#!/usr/bin/python3
"""The File menu's "Import MID..." and "Export WAV stems..." in the real tamboro under Xvfb: a
click opens the menu, the arrow keys and Return choose the item, and the file and folder
dialogs are answered by typing into them with xdotool. The stems the window writes for the
imported groove are the very files that tamboro-cli writes with import-midi and
render --stems."""

import os
import subprocess
import sys
import time

import mido

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xsession  # noqa: E402

# The File menu's items from the top, separators left out.
IMPORT_MID = 3
EXPORT_STEMS = 7
STEMS = ["pad1-hihat-closed.wav", "pad7-kick.wav", "pad8-snare.wav"]


def write_groove(path):
    """Two bars of 4/4 at 96 ticks to the quarter: kick, snare and closed hi-hat."""
    song = mido.MidiFile(type=1, ticks_per_beat=96)
    song.tracks.append(mido.MidiTrack([mido.MetaMessage("set_tempo", tempo=500000)]))
    events, now = [], 0
    for tick in range(0, 8 * 96, 48):
        notes = [42] + ([36] if tick % 192 == 0 else []) + ([38] if tick % 192 == 96 else [])
        for index, note in enumerate(notes):
            events.append(mido.Message("note_on", channel=9, note=note, velocity=100,
                                       time=tick - now if index == 0 else 0))
        now = tick
    song.tracks.append(mido.MidiTrack(events))
    song.save(path)


def wait_files(folder, names, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if sorted(os.listdir(folder)) == names:
            return
        time.sleep(0.2)
    raise AssertionError("stems in %s: %s" % (folder, sorted(os.listdir(folder))))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main(build):
    folder = xsession.temp_folder()
    display = xsession.Display()
    app = None
    try:
        groove = os.path.join(folder, "groove.mid")
        write_groove(groove)
        window_stems = os.path.join(folder, "window")
        os.mkdir(window_stems)
        app = xsession.App(display, os.path.join(build, "tamboro"), folder)
        app.start_playing()
        app.answer_file_dialog(app.choose_file_item(IMPORT_MID, "Import MID"), groove)
        app.xdo("windowfocus", "--sync", app.main)
        app.answer_file_dialog(app.choose_file_item(EXPORT_STEMS, "Export WAV stems"),
                               window_stems)
        wait_files(window_stems, STEMS)
        code = app.terminate()
        assert code == 0, "exit status %d: %s" % (code, app.read_log())

        cli = os.path.join(build, "tamboro-cli")
        beat = os.path.join(folder, "groove.tambo")
        cli_stems = os.path.join(folder, "cli")
        subprocess.run([cli, "import-midi", groove, "-o", beat], check=True)
        subprocess.run([cli, "render", beat, "--stems", cli_stems], check=True)
        assert sorted(os.listdir(cli_stems)) == STEMS, os.listdir(cli_stems)
        for name in STEMS:
            window_bytes = read(os.path.join(window_stems, name))
            assert len(window_bytes) > 44 + 4 * 170000, (name, len(window_bytes))
            assert window_bytes == read(os.path.join(cli_stems, name)), name
        print("ok: Import MID and Export WAV stems chosen from the File menu")
    finally:
        if app:
            app.kill()
        display.close()
        xsession.remove_folder(folder)


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]))
