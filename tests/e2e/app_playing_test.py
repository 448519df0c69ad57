#!/usr/bin/env python3
"""Plays the real tamboro under Xvfb with xdotool and checks the captured sound: every pad
played sounds once, in the order and at the spacing it was typed, with its kit's sample; a
held key sounds once; Shift with a pad key mutes it without a sound; the key that closes
the intro plays nothing. Played with the default block size and with the smallest, 128
frames, which the device's thread renders while the GUI thread handles the keys."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import stallprobe  # noqa: E402
import xsession  # noqa: E402

GAP = 1.2  # seconds between hits: longer than every sample used, so each sound ends first
ATTEMPTS = 3
DEFAULT_BLOCK = 1200  # frames, with no settings file


class Spoiled(Exception):
    """The sound did not come out as typed, the program reported underruns, and the stall
    probe saw the machine stall during the run: the machine starved the sound path."""


def play(build, buffer_size):
    sounds = os.path.join(build, "sounds")
    kits = [xsession.kit_samples(sounds, "1-analog.kit"),
            xsession.kit_samples(sounds, "2-acoustic.kit")]
    window = 2048
    references = [xsession.reference(path) for kit in kits for path in kit]

    folder = xsession.temp_folder()
    display = xsession.Display()
    app = None
    probe = stallprobe.StallProbe(folder)
    try:
        executable = os.path.join(build, "tamboro")
        if buffer_size is not None:
            executable = xsession.copy_program(
                build, folder, ["bufferSize=%d" % buffer_size, "keyboard=0"])
        probe.start()
        app = xsession.App(display, executable, folder)
        app.start_playing()
        app.quiet_setup(xsession.component_places(build))
        time.sleep(0.5)
        # Sounds before this point belong to the start (metronome clicks).
        quiet_from = app.captured_frames()

        # (what to type, the sound expected as kit index * 9 + pad - 1, or None)
        plan = []

        def tap(key, expected):
            app.xdo("key", key)
            plan.append((time.monotonic(), expected))
            time.sleep(GAP)

        tap("q", 0)              # closed hi-hat of the first kit
        tap("e", 2)              # low tom
        tap("shift+x", None)     # mutes the snare: no sound
        app.xdo("keydown", "z")  # the kick held for a second: one sound, whatever repeats
        plan.append((time.monotonic(), 6))
        time.sleep(1.0)
        app.xdo("keyup", "z")
        time.sleep(GAP)
        tap("x", 7)              # playing the muted snare switches it on again
        app.xdo("key", "2")      # the second kit
        tap("c", 9 + 8)          # its clap
        tap("w", 9 + 1)          # its open hi-hat
        time.sleep(0.5)
        code = app.terminate()
        probe.stop()
        assert code == 0, "exit status %d: %s" % (code, app.read_log())

        try:
            check(app, plan, quiet_from, references, window, buffer_size)
        except AssertionError as failure:
            if "underruns" not in app.read_log():
                raise
            stalled = probe.shows_stall(buffer_size or DEFAULT_BLOCK)
            message = "%s; underruns counted, %s" % (failure, probe.describe())
            if stalled:
                raise Spoiled(message) from failure
            raise AssertionError(message + ": the machine did not stall") from failure
    finally:
        if app:
            app.kill()
        probe.stop()
        display.close()
        xsession.remove_folder(folder)


def check(app, plan, quiet_from, references, window, buffer_size):
    mono = xsession.read_capture(app.capture)
    found = [f for f in xsession.onsets(mono) if f >= quiet_from]
    expected = [(t, e) for t, e in plan if e is not None]
    assert len(found) == len(expected), "%d sounds for %d hits at %s" % (
        len(found), len(expected), found)
    for (typed, sound), onset in zip(expected, found):
        index, scores = xsession.best_match(mono, onset, references, window)
        assert index == sound, "at frame %d heard sample %d, expected %d (scores %s)" % (
            onset, index, sound, ["%.2f" % s for s in scores])
        # Once: a second start of the voice (a key repeat) would make it ring longer.
        length = xsession.sound_length(mono, onset)
        assert length <= len(references[sound]) + 64, "sample %d rang %d frames of %d" % (
            sound, length, len(references[sound]))
    # The spacing of the sounds follows the spacing of the keys.
    for k in range(1, len(expected)):
        typed_gap = expected[k][0] - expected[k - 1][0]
        heard_gap = (found[k] - found[k - 1]) / xsession.RATE
        assert abs(heard_gap - typed_gap) < 0.15, "gap %d: typed %.3f s, heard %.3f s" % (
            k, typed_gap, heard_gap)
    print("ok: %d sounds as typed with blocks of %s frames" % (
        len(found), buffer_size or "the default"))


def play_until_unspoiled(build, buffer_size):
    for attempt in range(1, ATTEMPTS + 1):
        try:
            return play(build, buffer_size)
        except Spoiled as spoiled:
            if attempt == ATTEMPTS:
                raise
            print("attempt %d spoiled by underruns, again: %s" % (attempt, spoiled))


def main(build):
    play_until_unspoiled(build, None)
    play_until_unspoiled(build, 128)


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]))
