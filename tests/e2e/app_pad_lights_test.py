#!/usr/bin/python3
"""Pads that light, in the real tamboro under Xvfb: a beat of kicks alone (imported from a MIDI
file by tamboro-cli and opened from the command line) plays, and the X server's picture of the
panel, read again and again while it plays, shows pad 7 (the kick's) lit and dark by turns and
every other pad as it was."""

import os
import subprocess
import sys
import time

import mido

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xsession  # noqa: E402
from xpanel import Panel  # noqa: E402

PADS = [letter + "_on" for letter in "qweasdzxc"]
KICK = "z_on"  # pad 7
WATCH = 4.0  # seconds of looking: several kicks at 120 beats a minute


def write_kicks(path):
    """One bar of 4/4 at 120 beats a minute: a kick on every beat."""
    song = mido.MidiFile(type=1, ticks_per_beat=96)
    song.tracks.append(mido.MidiTrack([mido.MetaMessage("set_tempo", tempo=500000)]))
    song.tracks.append(mido.MidiTrack(
        [mido.Message("note_on", channel=9, note=36, velocity=100, time=0 if beat == 0 else 96)
         for beat in range(4)]))
    song.save(path)


def main(build):
    folder = xsession.temp_folder()
    display = xsession.Display()
    app = None
    panel = None
    try:
        groove = os.path.join(folder, "kicks.mid")
        beat = os.path.join(folder, "kicks.tambo")
        write_kicks(groove)
        subprocess.run([os.path.join(build, "tamboro-cli"), "import-midi", groove, "-o", beat],
                       check=True)
        app = xsession.App(display, os.path.join(build, "tamboro"), folder, extra_args=[beat])
        app.start_playing()
        panel = Panel(app, xsession.component_places(build))
        looks = {name: set() for name in PADS}
        deadline = time.monotonic() + WATCH
        while time.monotonic() < deadline:
            for name in PADS:
                looks[name].add(panel.grab(name))
            time.sleep(0.01)
        assert len(looks[KICK]) >= 2, "pad 7 never lit while the kicks played"
        for name in PADS:
            if name != KICK:
                assert len(looks[name]) == 1, name + " changed while only the kick played"
        panel.close()
        panel = None
        code = app.terminate()
        assert code == 0, "exit status %d: %s" % (code, app.read_log())
        print("ok: pad 7 lit with the kicks, the other pads stayed dark")
    finally:
        if panel:
            panel.close()
        if app:
            app.kill()
        display.close()
        xsession.remove_folder(folder)


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]))
