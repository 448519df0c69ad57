#!/usr/bin/env python3
"""Options -> Record in the real tamboro under Xvfb, with real clicks, keys and the capture
device: with Record off the keys are heard but the beat saved afterwards is the very beat
saved before them, and the title says "(not recording)"; with Record on again the same keys
change the beat."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xsession  # noqa: E402

SAVE_AS = 5  # the File menu's items from the top, separators left out
RECORD = 3   # the Options menu's: Settings, MIDI input, Record
NOT_RECORDING = "  (not recording)"
KEYS = ["q", "w", "e"]
GAP = 1.2  # seconds between hits: longer than every sample used, so each sound ends first


def title(app):
    return app.xdo("getwindowname", app.main).rstrip("\n")


def switch_record(app, off):
    """Options -> Record with a click and keys, until the title shows the switch; retried
    when a busy machine opened the menu after its keys."""
    for attempt in range(3):
        app.click_options()
        time.sleep(0.5 * (attempt + 1))
        app.xdo("key", *["Down"] * RECORD, "Return")
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            if title(app).endswith(NOT_RECORDING) == off:
                app.xdo("windowfocus", "--sync", app.main)
                return
            time.sleep(0.05)
        app.xdo("key", "Escape", "Escape")
    raise AssertionError("Record did not switch %s: %r" % ("off" if off else "on", title(app)))


def save_as(app, path):
    app.xdo("windowfocus", "--sync", app.main)
    app.answer_file_dialog(app.choose_file_item(SAVE_AS, "Save Beat"), path)
    deadline = time.monotonic() + 10
    while not os.path.exists(path):
        assert time.monotonic() < deadline, "the beat was not saved: " + app.read_log()
        time.sleep(0.05)
    app.xdo("windowfocus", "--sync", app.main)
    with open(path, "rb") as f:
        return f.read()


def play_keys(app):
    """Types the keys and returns how many separate sounds the capture holds after them."""
    start = app.captured_frames()
    for key in KEYS:
        app.xdo("key", key)
        time.sleep(GAP)
    time.sleep(0.5)
    return len(xsession.onsets(xsession.read_capture(app.capture)[start:]))


def main(build):
    folder = xsession.temp_folder()
    display = xsession.Display()
    app = None
    try:
        app = xsession.App(display, os.path.join(build, "tamboro"), folder)
        app.start_playing()
        app.quiet_setup(xsession.component_places(build))
        assert not title(app).endswith(NOT_RECORDING), title(app)
        before = save_as(app, os.path.join(folder, "before.tambo"))

        switch_record(app, off=True)
        heard = play_keys(app)
        assert heard >= len(KEYS), "Record off: %d of %d keys heard" % (heard, len(KEYS))
        after = save_as(app, os.path.join(folder, "after.tambo"))
        assert after == before, "Record off: the keys changed the saved beat"

        switch_record(app, off=False)
        play_keys(app)
        recorded = save_as(app, os.path.join(folder, "recorded.tambo"))
        assert recorded != before, "Record on: the keys did not change the beat"
        code = app.terminate()
        assert code == 0, "exit status %d: %s" % (code, app.read_log())
        print("ok: with Record off the keys sound and the beat stays as it was")
    finally:
        if app:
            app.kill()
        display.close()
        xsession.remove_folder(folder)


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]))
