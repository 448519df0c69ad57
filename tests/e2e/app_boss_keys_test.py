#!/usr/bin/python3
"""Typing into the boss spreadsheet, in the real tamboro under Xvfb with real keys: with the
sheet up and the sound off, "zxc sales q3" and the loop's other keys play, record and change
nothing. After a click on the sheet the window is back, plays again, and the beat file that
File -> "Save beat as..." writes is the beat from before the sheet."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xsession  # noqa: E402



def wait_title(app, title, timeout=30):
    deadline = time.monotonic() + timeout
    while app.xdo("getwindowname", app.main).rstrip("\n") != title:
        assert time.monotonic() < deadline, "the window is not named %r" % title
        time.sleep(0.05)


def main(build):
    places = xsession.component_places(build)
    folder = xsession.temp_folder()
    display = xsession.Display()
    app = None
    try:
        app = xsession.App(display, os.path.join(build, "tamboro"), folder)
        app.start_playing()
        app.quiet_setup(places, bars=2)
        app.xdo("key", "e")
        time.sleep(0.3)
        before = app.save_beat_as(os.path.join(folder, "before.tambo"))
        assert before.hits(3), "the hit before the sheet was not recorded"

        app.click_panel(*xsession.centre(places["bossbutton"]))
        wait_title(app, "Microsoft Excel - Sheet1.xls")
        app.xdo("type", "--delay", "60", "zxc sales q3")
        for key in ["Return", "BackSpace", "bracketright", "period", "Escape", "F5", "Caps_Lock",
                    "Caps_Lock", "shift+q", "ctrl+w", "5"]:
            app.xdo("key", key)
        app.xdo("keydown", "v")
        time.sleep(0.3)
        app.xdo("keyup", "v")
        time.sleep(0.5)

        app.click_panel(*xsession.centre(places["excel"]))
        wait_title(app, "Tamboro  -  Quorvane")
        after = app.save_beat_as(os.path.join(folder, "after.tambo"))
        assert not after.differences(before), (
            "typing into the sheet changed the beat: (what, now, before) %s" % (
                after.differences(before)))

        # The keys play again once the window is back.
        app.xdo("key", "z")
        time.sleep(0.3)
        again = app.save_beat_as(os.path.join(folder, "again.tambo"))
        assert again.hits(7), "a key after the sheet recorded nothing"

        code = app.terminate()
        assert code == 0, "exit status %d: %s" % (code, app.read_log())
        print("ok: the keys typed into the sheet changed nothing, and play again after it")
    finally:
        if app:
            app.kill()
        display.close()
        xsession.remove_folder(folder)


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]))
