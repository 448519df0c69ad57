#!/usr/bin/python3
"""File -> "New beat" is one undo step, in the real tamboro under Xvfb with real keys: a beat
typed with the keyboard (hits, tempo, bars, kit, quantize), then New beat from the menu, then
BackSpace brings the whole beat back and Shift+BackSpace the new beat again. Each state is
read from the beat file that File -> "Save beat as..." writes."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xsession  # noqa: E402


def main(build):
    folder = xsession.temp_folder()
    display = xsession.Display()
    app = None
    try:
        app = xsession.App(display, os.path.join(build, "tamboro"), folder)
        app.start_playing()
        # No metronome or echo, quantize off, four bars.
        app.quiet_setup(xsession.component_places(build), bars=4)
        for key in ["2", "q", "w", "period", "period", "period"]:
            app.xdo("key", key)
            time.sleep(0.3)
        own = app.save_beat_as(os.path.join(folder, "own.tambo"))
        assert own.hits(1) and own.hits(2), "the typed hits were not recorded: %s" % (
            own.all_hits())
        assert (own.tempo, own.bars, own.kit, own.quantize) == (103, 4, 1, 0), (
            "the beat typed: tempo %d, %d bars, kit %d, quantize %d" % (
                own.tempo, own.bars, own.kit, own.quantize))

        app.choose_file_command(xsession.NEW_BEAT)
        new = app.save_beat_as(os.path.join(folder, "new.tambo"))
        assert not new.all_hits() and (new.tempo, new.bars) == (100, 1), (
            "New beat left %s, tempo %d, %d bars" % (new.all_hits(), new.tempo, new.bars))

        app.xdo("key", "BackSpace")
        back = app.save_beat_as(os.path.join(folder, "back.tambo"))
        assert not back.differences(own), (
            "BackSpace after New beat: (what, now, the beat before) %s" % back.differences(own))

        app.xdo("key", "shift+BackSpace")
        again = app.save_beat_as(os.path.join(folder, "again.tambo"))
        assert not again.differences(new), (
            "Shift+BackSpace after it: (what, now, the new beat) %s" % again.differences(new))

        code = app.terminate()
        assert code == 0, "exit status %d: %s" % (code, app.read_log())
        print("ok: BackSpace brought the beat back after New beat, Shift+BackSpace the new "
              "beat again")
    finally:
        if app:
            app.kill()
        display.close()
        xsession.remove_folder(folder)


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]))
