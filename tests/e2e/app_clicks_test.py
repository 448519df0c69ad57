#!/usr/bin/env python3
"""Clicks every control of the real tamboro under Xvfb with xdotool, at the places of the
window's layout table, and checks what each click did, twice in a row. The looks of the
controls are read back from the X server (XGetImage): a pressed control shows the panel pushed in
and a released one shows its picture again; a switch or pad shows its other state after one
click and its first state after two; a label shows, after each click, what the keys that make
the same change show. What the capture device recorded shows SYNC rewinding the loop and CLEAR
emptying the beat; the window title and the stopped recording show boss mode. First the intro
is checked to open centred on the screen."""

import os
import struct
import sys
import time
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xsession  # noqa: E402
from xpanel import TIMEOUT, Panel  # noqa: E402

RATE = xsession.RATE

# (what is clicked, whose place shows the result): switches by their pictures and their
# captions, and the pads, which a click mutes and the next unmutes.
TOGGLES = [
    ("metro_on", "metro_on"),
    ("metro_label", "metro_on"),
    ("delay_on", "delay_on"),
    ("delay_label", "delay_on"),
    ("overdrive_off", "overdrive_off"),
    ("overdrive_label", "overdrive_off"),
] + [(pad + "_on", pad + "_on") for pad in "qweasdzxc"]

# (what is clicked, then the keys that go back to the look after one click (1) and to the
# look before the clicks (0)): the tempo steps by 10, the bar count by 1, the groove and the
# kit to the next one, the quantize from 16ths to 8ths to 4ths.
LABELS = [
    ("tempolabel", [(["comma"] * 10, 1), (["comma"] * 10, 0)]),
    ("barlabel", [(["bracketleft"], 1), (["bracketleft"], 0)]),
    ("groovelabel", [(["F2"], 1), (["F1"], 0)]),
    ("kitlabel", [(["2"], 1), (["1"], 0)]),
    ("quant16", [(["Escape"] * 3, 1), (["Escape"] * 3, 0)]),
]

# The effect buttons and the keys they stand for.
EFFECTS = [("vbtn", "v"), ("bbtn", "b"), ("nbtn", "n")]


def check_intro_centred(app):
    intro = app.wait_window("Tamboro")
    geometry = dict(line.split("=") for line in
                    app.xdo("getwindowgeometry", "--shell", intro).split())
    screen_width, screen_height = map(int, app.xdo("getdisplaygeometry").split())
    width, height = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
    place = (int(geometry["X"]), int(geometry["Y"]))
    centred = ((screen_width - width) // 2, (screen_height - height) // 2)
    assert place == centred, "intro %dx%d at %s, centred would be %s" % (
        width, height, place, centred)


def check_toggle(panel, clicked, shown):
    first = panel.settled(shown)
    before = first
    pushed = None
    for round_ in (1, 2):
        what = "%s, click %d" % (clicked, round_)
        panel.press(clicked)
        pressed = panel.changed(shown, before)
        assert pressed is not None, what + ": the press shows nothing pushed in"
        assert pushed is None or pressed == pushed, what + ": another pushed-in look"
        pushed = pressed
        panel.release()
        after = panel.changed(shown, pressed)
        assert after is not None, what + ": still pushed in after the release"
        assert after != before, what + ": the release left the same state"
        if round_ == 2:
            assert after == first, what + ": two clicks did not come back to the start"
        before = after


def check_label(app, panel, clicked, steps):
    looks = [panel.settled(clicked)]
    for round_ in (1, 2):
        panel.click(clicked)
        look = panel.changed(clicked, looks[-1])
        assert look is not None, "%s, click %d: nothing changed" % (clicked, round_)
        assert look not in looks, "%s, click %d: an earlier value again" % (clicked, round_)
        looks.append(look)
    for names, index in steps:
        panel.keys(names)
        assert panel.reaches(clicked, looks[index]), "%s: the keys %s do not show click %d" % (
            clicked, " ".join(names), index)


def check_effect_button(app, panel, button, key):
    rest = panel.settled(button)
    for round_ in (1, 2):
        what = "%s, click %d" % (button, round_)
        panel.press(button)
        pressed = panel.changed(button, rest)
        assert pressed is not None, what + ": the press shows nothing pushed in"
        panel.release()
        assert panel.reaches(button, rest), what + ": still pushed in after the release"
        # The release ended the held effect: its key is free and pushes the button again.
        panel.send("keydown", key)
        assert panel.changed(button, rest) == pressed, what + ": the key is still held"
        panel.send("keyup", key)
        assert panel.reaches(button, rest), what + ": the key's release did not show it"


def recorded(app, start):
    """The recording from frame `start` on, as mono values; none while it is shorter."""
    with wave.open(app.capture, "rb") as w:
        count = w.getnframes() - start
        if count <= 0:
            return []
        w.setpos(start)
        raw = w.readframes(count)
    values = struct.unpack("<%dh" % (len(raw) // 2), raw)
    return [values[i] + values[i + 1] for i in range(0, len(values), 2)]


def wait_frames(app, frames):
    while app.captured_frames() < frames:
        time.sleep(0.01)


def flip(panel, clicked, shown):
    """One click on a switch, done once its picture has changed."""
    before = panel.settled(shown)
    panel.click(clicked)
    assert panel.changed(shown, before) is not None, clicked + ": the switch did not move"


def check_press_and_release(panel, button):
    """The button looks pushed in while the mouse holds it and comes back on the release."""
    rest = panel.settled(button)
    panel.press(button)
    assert panel.changed(button, rest) is not None, button + ": the press shows nothing pushed in"
    panel.release()
    assert panel.reaches(button, rest), button + ": still pushed in after the release"


def check_clear(app, panel):
    """A hit recorded into a one-bar loop of 1.2 s comes round until CLEAR empties the beat."""
    for round_ in (1, 2):
        start = app.captured_frames()
        panel.keys(["q"])
        wait_frames(app, start + int(2.0 * RATE))
        heard = xsession.onsets(recorded(app, start))
        assert len(heard) >= 2, "CLEAR %d: the hit did not come round (%s)" % (round_, heard)
        check_press_and_release(panel, "clearbutton")
        cleared = app.captured_frames()
        # What was rendered before the release was handled may still sound.
        quiet_from = cleared + int(1.5 * RATE)
        wait_frames(app, quiet_from + int(2.5 * RATE))
        loud = [i for i, v in enumerate(recorded(app, quiet_from)) if v != 0]
        assert not loud, "CLEAR %d: the beat still sounds %.2f s after the release" % (
            round_, (quiet_from - cleared + loud[0]) / RATE)


def clicks(app, start):
    """The metronome's clicks from frame `start` on: (frame, peak)."""
    mono = recorded(app, start)
    return [(start + f, max(abs(v) for v in mono[f:f + RATE // 50]))
            for f in xsession.onsets(mono) if f > 0]


def check_sync(app, panel):
    """With only the metronome in a one-bar loop of 4.8 s, the first beat of the bar clicks
    louder than the other three. SYNC pressed early in the bar starts the loop again at
    once: a loud click follows the press long before the next bar was due."""
    start = app.captured_frames()
    wait_frames(app, start + int(5.0 * RATE))
    peaks = [peak for _, peak in clicks(app, start)]
    assert len(peaks) >= 4 and max(peaks) > 2 * min(peaks), "metronome clicks %s" % peaks
    threshold = (max(peaks) + min(peaks)) / 2
    bar = max(f for f, peak in clicks(app, start) if peak > threshold)
    for round_ in (1, 2):
        # The next first beat of a bar, then 0.6 s into that bar.
        while True:
            later = [f for f, peak in clicks(app, bar + RATE // 10) if peak > threshold]
            if later:
                break
            time.sleep(0.1)
        wait_frames(app, later[0] + int(0.6 * RATE))
        pressed_at = app.captured_frames()
        check_press_and_release(panel, "syncbutton")
        wait_frames(app, pressed_at + int(2.5 * RATE))
        loud = [f for f, peak in clicks(app, pressed_at) if peak > threshold]
        assert loud, "SYNC %d: no first beat within 2.5 s of the press" % round_
        delay = (loud[0] - pressed_at) / RATE
        assert delay < 2.0, "SYNC %d: the first beat came %.2f s after the press" % (
            round_, delay)
        bar = loud[0]


def check_boss(app, panel):
    """BOSS KEY covers the panel with the spreadsheet, names the window after it and stops
    the sound; a click on the spreadsheet brings back the title and the sound."""
    plain = panel.settled("tempolabel")
    rest = panel.settled("bossbutton")
    sheet = None
    for round_ in (1, 2):
        what = "BOSS %d" % round_
        panel.press("bossbutton")
        assert panel.changed("bossbutton", rest) is not None, what + ": nothing pushed in"
        panel.release()
        wait_title(app, "Microsoft Excel - Sheet1.xls", what)
        covered = panel.changed("tempolabel", plain)
        assert covered is not None, what + ": the spreadsheet does not cover the panel"
        assert sheet is None or covered == sheet, what + ": another spreadsheet"
        sheet = covered
        frames = app.captured_frames()
        time.sleep(0.5)
        assert app.captured_frames() - frames <= 512, what + ": the sound goes on"
        panel.click("excel")
        wait_title(app, "Tamboro  -  Quorvane", what)
        assert panel.reaches("tempolabel", plain), what + ": the panel did not come back"
        assert panel.reaches("bossbutton", rest), what + ": the button did not come back"
        frames = app.captured_frames()
        time.sleep(0.5)
        assert app.captured_frames() - frames > 0.3 * RATE, what + ": the sound did not return"


def wait_title(app, title, what):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        if app.xdo("getwindowname", app.main).rstrip("\n") == title:
            return
        time.sleep(0.05)
    raise AssertionError("%s: the window is not named %r" % (what, title))


def main(build):
    places = xsession.component_places(build)
    folder = xsession.temp_folder()
    display = xsession.Display()
    app = None
    panel = None
    try:
        app = xsession.App(display, os.path.join(build, "tamboro"), folder)
        check_intro_centred(app)
        app.start_playing()
        panel = Panel(app, places)
        for clicked, shown in TOGGLES:
            check_toggle(panel, clicked, shown)
        for clicked, steps in LABELS:
            check_label(app, panel, clicked, steps)
        for button, key in EFFECTS:
            check_effect_button(app, panel, button, key)
        # Only the recorded hits sound: metronome and delay off, tempo 200.
        flip(panel, "metro_label", "metro_on")
        flip(panel, "delay_label", "delay_on")
        panel.keys(["period"] * 100)
        check_clear(app, panel)
        # Only the metronome sounds, at tempo 50.
        flip(panel, "metro_label", "metro_on")
        panel.keys(["comma"] * 150)
        check_sync(app, panel)
        check_boss(app, panel)
        panel.close()
        panel = None
        code = app.terminate()
        assert code == 0, "exit status %d: %s" % (code, app.read_log())
        print("ok: every control answered two clicks in a row")
    finally:
        if panel:
            panel.close()
        if app:
            app.kill()
        display.close()
        xsession.remove_folder(folder)


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]))
