#!/usr/bin/env python3
"""Undo and redo in the real tamboro under Xvfb, typed with xdotool while the loop plays, and
heard in what the capture device recorded. A one-bar loop gets a hi-hat and a tom; a wrong tom
later in the bar, the first hit of its pass, erases the tom's row in the bar; BackSpace brings
the row back (the next pass has the tom where it was, and not the wrong one), Shift+BackSpace
takes it away again."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xsession  # noqa: E402

RATE = xsession.RATE
HIHAT, TOM = 0, 1          # the references' order
TOM_AT = 0.8               # seconds after the hi-hat that the tom is typed
WRONG_AT = 1.6             # and the wrong tom (later, when the machine is slow)
SLACK = 0.2                # seconds a hit may land off where it was typed
SETTLE = 1.0               # seconds after a key before the capture surely shows its effect
TIMEOUT = 120              # seconds the capture may take to grow on a busy machine


def wait_frames(app, frames):
    deadline = time.monotonic() + TIMEOUT
    while app.captured_frames() < frames:
        assert time.monotonic() < deadline, "the capture stopped at %d frames" % (
            app.captured_frames())
        time.sleep(0.01)


def sounds(app, references, start, end):
    """(frame, which reference) of every sound that starts in [start, end)."""
    mono = xsession.read_capture(app.capture)
    found = []
    for onset in xsession.onsets(mono):
        if start <= onset < end:
            index, _ = xsession.best_match(mono, onset, references, 1024)
            found.append((onset, index))
    return found


def one_pass(app, references, loop, after, what):
    """The sounds of one whole pass of the loop, starting SETTLE seconds after frame `after`,
    as the tom's places in seconds after the hi-hat."""
    start = after + int(SETTLE * RATE)
    wait_frames(app, start + loop + RATE // 2)
    heard = sounds(app, references, start, start + loop)
    hihats = [f for f, index in heard if index == HIHAT]
    assert len(hihats) == 1, "%s: %d hi-hats in a pass: %s" % (what, len(hihats), heard)
    return sorted(((f - hihats[0]) % loop) / RATE for f, index in heard if index == TOM)


def near(places, expected):
    return len(places) == len(expected) and all(
        abs(a - b) < SLACK for a, b in zip(places, expected))


def main(build):
    sounds_folder = os.path.join(build, "sounds")
    kit = xsession.kit_samples(sounds_folder, "1-analog.kit")
    references = [xsession.reference(kit[0]), xsession.reference(kit[2])]
    folder = xsession.temp_folder()
    display = xsession.Display()
    app = None
    try:
        app = xsession.App(display, os.path.join(build, "tamboro"), folder)
        app.start_playing()
        # No metronome or echo, quantize off, one bar of 2.4 s (tempo 100).
        app.quiet_setup(xsession.component_places(build), bars=1)
        time.sleep(0.5)

        typed = app.captured_frames()
        app.xdo("key", "q")
        time.sleep(TOM_AT)
        app.xdo("key", "e")
        # The loop's length, from two hi-hats of the passes that follow.
        wait_frames(app, typed + 3 * int(2.4 * RATE))
        hihats = [f for f, index in sounds(app, references, typed, app.captured_frames())
                  if index == HIHAT]
        assert len(hihats) >= 2, "the hi-hat did not come round: %s" % hihats
        loop = hihats[-1] - hihats[-2]
        assert abs(loop - 2.4 * RATE) < 0.05 * RATE, "a loop of %d frames" % loop
        pattern = one_pass(app, references, loop, app.captured_frames(), "the pattern")
        assert near(pattern, [TOM_AT]), "the pattern's tom at %s" % pattern

        # The wrong tom, typed when the pass is WRONG_AT seconds past the hi-hat.
        while (app.captured_frames() - hihats[-1]) % loop > WRONG_AT * RATE - 0.05 * RATE \
                or (app.captured_frames() - hihats[-1]) % loop < (WRONG_AT - 0.3) * RATE:
            time.sleep(0.005)
        app.xdo("key", "e")
        wrong = one_pass(app, references, loop, app.captured_frames(), "the wrong hit")
        assert len(wrong) == 1 and abs(wrong[0] - TOM_AT) > 2 * SLACK, (
            "after the wrong hit the tom is at %s" % wrong)

        for key, expected, what in (("BackSpace", pattern, "undo"),
                                    ("shift+BackSpace", wrong, "redo"),
                                    ("BackSpace", pattern, "undo again")):
            app.xdo("key", key)
            heard = one_pass(app, references, loop, app.captured_frames(), what)
            assert near(heard, expected), "%s: the tom at %s, expected %s" % (
                what, heard, expected)

        code = app.terminate()
        assert code == 0, "exit status %d: %s" % (code, app.read_log())
        print("ok: BackSpace brought the erased row back, Shift+BackSpace took it away again")
    finally:
        if app:
            app.kill()
        display.close()
        xsession.remove_folder(folder)


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]))
