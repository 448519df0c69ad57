#!/usr/bin/python3
"""Dialogs and quitting while playing, in the real tamboro under Xvfb with real clicks and keys
and the capture device:
- BOSS KEY, then Options -> Settings -> closed: the sound stays off behind the spreadsheet, and
  a click on the spreadsheet brings it back;
- a pad key held while the settings open is let go in the dialog: its next press plays;
- SIGTERM with the settings open ends the program at once: exit status 0, settings.ini left
  as it was;
- SIGTERM during the intro: exit status 0, and the output was never opened."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xsession  # noqa: E402

RATE = xsession.RATE
TIMEOUT = 30


def wait_frames(app, frames):
    deadline = time.monotonic() + TIMEOUT
    while app.captured_frames() < frames:
        assert time.monotonic() < deadline, "the capture stopped at %d frames" % frames
        time.sleep(0.01)


def wait_title(app, title):
    deadline = time.monotonic() + TIMEOUT
    while app.xdo("getwindowname", app.main).rstrip("\n") != title:
        assert time.monotonic() < deadline, "the window is not named %r" % title
        time.sleep(0.05)


def sounds_after(app, start, seconds):
    """Onsets heard from frame `start` on, within `seconds` of audio."""
    wait_frames(app, start + int(seconds * RATE))
    mono = xsession.read_capture(app.capture)[start:start + int(seconds * RATE)]
    return xsession.onsets(mono)


def check_boss_then_settings(app, places):
    app.click_panel(*xsession.centre(places["bossbutton"]))
    wait_title(app, "Microsoft Excel - Sheet1.xls")
    app.open_settings()
    app.close_settings()
    time.sleep(0.3)
    frames = app.captured_frames()
    time.sleep(1.0)
    grown = app.captured_frames() - frames
    assert grown <= 512, "%d frames played behind the spreadsheet in a second" % grown
    app.click_panel(*xsession.centre(places["excel"]))
    wait_title(app, "Tamboro  -  Quorvane")
    frames = app.captured_frames()
    time.sleep(1.0)
    assert app.captured_frames() - frames > 0.5 * RATE, "the sound did not come back"


def check_key_held_into_a_dialog(app):
    start = app.captured_frames()
    app.xdo("keydown", "q")
    assert sounds_after(app, start, 0.5), "the held key did not play"
    app.open_settings()
    app.xdo("keyup", "q")  # let go in the dialog
    app.close_settings()
    time.sleep(0.5)
    start = app.captured_frames()
    app.xdo("key", "q")
    assert sounds_after(app, start, 1.0), "the press after the dialog made no sound"


def main(build):
    places = xsession.component_places(build)
    folder = xsession.temp_folder()
    display = xsession.Display()
    app = None
    try:
        executable = xsession.copy_program(build, folder, ["bufferSize=256", "keyboard=0"])
        settings = os.path.join(folder, "settings.ini")

        # Quit during the intro: nothing was opened.
        app = xsession.App(display, executable, folder)
        app.wait_window("Tamboro")
        code = app.terminate()
        assert code == 0, "exit status %d during the intro: %s" % (code, app.read_log())
        assert not os.path.exists(app.capture), "the output was opened after a quit"

        app = xsession.App(display, executable, folder)
        app.start_playing()
        app.quiet_setup(places)
        check_boss_then_settings(app, places)
        check_key_held_into_a_dialog(app)

        # Quit with the settings open: nothing is stored on the way out.
        stored = os.stat(settings).st_mtime_ns
        with open(settings) as f:
            contents = f.read()
        app.open_settings()
        time.sleep(0.3)
        code = app.terminate()
        assert code == 0, "exit status %d with the settings open: %s" % (code, app.read_log())
        with open(settings) as f:
            assert f.read() == contents, "settings.ini was written on the way out"
        assert os.stat(settings).st_mtime_ns == stored, "settings.ini was written on the way out"
        print("ok: the sound stays off behind the spreadsheet, keys survive a dialog, a quit "
              "stores nothing")
    finally:
        if app:
            app.kill()
        display.close()
        xsession.remove_folder(folder)


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]))
