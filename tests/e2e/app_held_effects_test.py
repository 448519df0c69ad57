#!/usr/bin/python3
"""An effect key held into a dialog is let go there, in the real tamboro under Xvfb with real
keys and the capture device: V (stutter) and then N (flanger) are held down, Options ->
Settings opens, the key comes up inside the dialog, the dialog closes. The next hit of a pad
must then sound as its plain sample: a stutter left on repeats a sliver of the silence before
it instead, a flanger left on mixes its sweep into the hit. A hit is tried again only when
the program counted underruns during it: a starved machine, not a fault, broke it up."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xsession  # noqa: E402

RATE = xsession.RATE
TIMEOUT = 120  # seconds the capture may take to grow on a busy machine
FRAMES = 2048  # of the hit compared with its sample
ATTEMPTS = 3  # hits, each one more only when the one before was starved


def wait_frames(app, frames):
    deadline = time.monotonic() + TIMEOUT
    while app.captured_frames() < frames:
        assert time.monotonic() < deadline, "the capture stopped at %d frames" % (
            app.captured_frames())
        time.sleep(0.01)


def check_let_go_in_a_dialog(app, places, key, effect, hihat):
    # The dialog's restart rewinds the loop: CLEAR keeps an earlier hit from sounding again.
    app.click_panel(*xsession.centre(places["clearbutton"]))
    app.xdo("keydown", key)
    time.sleep(0.5)
    app.open_settings()
    app.xdo("keyup", key)  # let go in the dialog
    time.sleep(0.3)
    app.close_settings()
    time.sleep(0.5)
    for attempt in range(1, ATTEMPTS + 1):
        underruns = app.read_log().count("Underruns:")
        start = app.captured_frames()
        app.xdo("key", "q")
        wait_frames(app, start + int(1.5 * RATE))
        mono = xsession.read_capture(app.capture)
        onsets = [f for f in xsession.onsets(mono) if f >= start]
        similarity = xsession.best_match(mono, onsets[0], [hihat], FRAMES)[1][0] if onsets else 0
        if similarity > 0.99:
            return
        # A starved machine leaves gaps of silence in the hit, and the program counts them.
        time.sleep(0.5)
        if app.read_log().count("Underruns:") == underruns or attempt == ATTEMPTS:
            break
        print("attempt %d starved, again" % attempt)
    raise AssertionError(
        "after %s was let go in the dialog, the hi-hat %s: the %s is still on" % (
            effect, "sounds unlike its sample (similarity %.3f)" % similarity if onsets
            else "made no sound", effect))


def main(build):
    places = xsession.component_places(build)
    hihat = xsession.reference(
        xsession.kit_samples(os.path.join(build, "sounds"), "1-analog.kit")[0])
    folder = xsession.temp_folder()
    display = xsession.Display()
    app = None
    try:
        app = xsession.App(display, os.path.join(build, "tamboro"), folder,
                           env={"TAMBORO_LOG": "1"})
        app.start_playing()
        # No metronome or echo, quantize off: nothing sounds but the hits, once each.
        app.quiet_setup(places)
        time.sleep(0.5)
        for key, effect in (("v", "stutter"), ("n", "flanger")):
            check_let_go_in_a_dialog(app, places, key, effect, hihat)
        code = app.terminate()
        assert code == 0, "exit status %d: %s" % (code, app.read_log())
        print("ok: the stutter and the flanger stop when their key is let go in a dialog")
    finally:
        if app:
            app.kill()
        display.close()
        xsession.remove_folder(folder)


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]))
